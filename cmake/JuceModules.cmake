# The JUCE modules, compiled once for the whole project in one static library: the signal chain, the
# plug-in's shared code (and through it the VST3, LV2 and Standalone wrappers), the tests, the
# benchmarks and the tools all link this copy. Only the hosted and window tests build a JUCE of
# their own, with plug-in hosting switched on (tests/hosted, tests/gui).
#
# The modules are compiled exactly as inside the plug-in's shared-code target: its settings (the
# plug-in's name, formats and codes, which some module sources read) are copied onto this library
# by mirovel_juce_modules_use_plugin_settings once that target exists, and the symbols stay hidden
# so the plug-in binaries export nothing of JUCE.
add_library(mirovel_juce_modules STATIC)
target_link_libraries(mirovel_juce_modules PRIVATE
    juce::juce_audio_utils
    juce::juce_dsp
    juce::juce_recommended_config_flags)
set_target_properties(mirovel_juce_modules PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# Debian's JUCE decodes images with the system's libpng and libjpeg, which it links to each target
# it creates (juce_add_plugin and the like) rather than to juce_graphics; this library needs them.
if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    target_link_libraries(mirovel_juce_modules PRIVATE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()

# Code that calls JUCE gets the modules' headers and settings but not their sources, which a plain
# link to the module targets would compile again in every consumer.
foreach(requirement IN ITEMS INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS)
    foreach(module IN ITEMS juce_audio_utils juce_dsp)
        set_property(TARGET mirovel_juce_modules APPEND PROPERTY INTERFACE_${requirement}
            "$<TARGET_PROPERTY:${module},INTERFACE_${requirement}>")
    endforeach()
endforeach()

# Gives the module sources the plug-in target's own compile definitions (the public and the
# private ones, as JUCE set them when it created the target). Call it after the last
# target_compile_definitions on that target.
function(mirovel_juce_modules_use_plugin_settings plugin_target)
    get_target_property(plugin_definitions ${plugin_target} COMPILE_DEFINITIONS)
    target_compile_definitions(mirovel_juce_modules PRIVATE ${plugin_definitions})
endfunction()
