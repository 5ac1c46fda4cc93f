# Floating-point rules for the whole project: NaN/infinity checks and exact float rounding are
# relied on (state validation, table row selection, bit-exact delay paths), so no fast-math and
# no FMA contraction anywhere.
add_compile_options(-fno-fast-math -ffp-contract=off)

# Warnings for the project's own code. JUCE's sources (the module library, the plug-in wrappers and
# the hosted tests' own JUCE) keep JUCE's defaults, so the flags go on our targets and sources one
# by one rather than globally. MIROVEL_WARNINGS_AS_ERRORS makes every one of them an error.
add_library(mirovel_warnings INTERFACE)
# JUCE 8's recommended flags add -Wfloat-equal, JUCE 7's do not. Exact float comparisons are
# meant here (a value changed or not, bit-exact paths, NaN checks), so both builds leave it off;
# a library of its own puts the flag after JUCE's on the command line.
add_library(mirovel_exact_float_comparisons INTERFACE)
target_compile_options(mirovel_exact_float_comparisons INTERFACE -Wno-float-equal)
target_link_libraries(mirovel_warnings INTERFACE juce::juce_recommended_warning_flags mirovel_exact_float_comparisons)
if(MIROVEL_WARNINGS_AS_ERRORS)
    target_compile_options(mirovel_warnings INTERFACE -Werror)
endif()

# JUCE settings that every target compiling JUCE code must agree on.
set(MIROVEL_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

# Header-only view of the JUCE modules the signal chain may use (core, audio basics, dsp). The
# module code itself is compiled once, in mirovel_juce_modules (cmake/JuceModules.cmake); the
# signal-chain library only needs the headers with the same settings.
add_library(mirovel_juce_dsp_headers INTERFACE)
target_include_directories(mirovel_juce_dsp_headers SYSTEM INTERFACE "${JUCE_MODULES_DIR}")
target_compile_definitions(mirovel_juce_dsp_headers INTERFACE
    ${MIROVEL_JUCE_DEFINITIONS}
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_MODULE_AVAILABLE_juce_core=1
    JUCE_MODULE_AVAILABLE_juce_audio_basics=1
    JUCE_MODULE_AVAILABLE_juce_audio_formats=1
    JUCE_MODULE_AVAILABLE_juce_dsp=1
    $<IF:$<CONFIG:DEBUG>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>)
