# `cmake --install` puts the plug-ins where Linux hosts look for a user's plug-ins.
set(MIROVEL_VST3_INSTALL_DIR "$ENV{HOME}/.vst3" CACHE PATH "Folder for the VST3 bundle")
set(MIROVEL_LV2_INSTALL_DIR "$ENV{HOME}/.lv2" CACHE PATH "Folder for the LV2 bundle")
set(MIROVEL_APP_INSTALL_DIR "$ENV{HOME}/.local/bin" CACHE PATH "Folder for the Standalone program")

get_target_property(MIROVEL_VST3_ARTEFACT MirovelChannel_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
get_target_property(MIROVEL_LV2_ARTEFACT MirovelChannel_LV2 JUCE_PLUGIN_ARTEFACT_FILE)

install(DIRECTORY "${MIROVEL_VST3_ARTEFACT}" DESTINATION "${MIROVEL_VST3_INSTALL_DIR}"
        USE_SOURCE_PERMISSIONS)
install(DIRECTORY "${MIROVEL_LV2_ARTEFACT}" DESTINATION "${MIROVEL_LV2_INSTALL_DIR}"
        USE_SOURCE_PERMISSIONS)
install(PROGRAMS "$<TARGET_FILE:MirovelChannel_Standalone>" DESTINATION "${MIROVEL_APP_INSTALL_DIR}"
        RENAME "mirovel-channel")

# The embedded fonts are under the SIL Open Font License, whose text goes with every copy.
get_filename_component(MIROVEL_VST3_BUNDLE_NAME "${MIROVEL_VST3_ARTEFACT}" NAME)
get_filename_component(MIROVEL_LV2_BUNDLE_NAME "${MIROVEL_LV2_ARTEFACT}" NAME)
install(FILES "${MIROVEL_FONT_LICENCE}"
        DESTINATION "${MIROVEL_VST3_INSTALL_DIR}/${MIROVEL_VST3_BUNDLE_NAME}/Contents/Resources/fonts")
install(FILES "${MIROVEL_FONT_LICENCE}" DESTINATION "${MIROVEL_LV2_INSTALL_DIR}/${MIROVEL_LV2_BUNDLE_NAME}/fonts")
get_filename_component(MIROVEL_APP_PREFIX "${MIROVEL_APP_INSTALL_DIR}" DIRECTORY)
install(FILES "${MIROVEL_FONT_LICENCE}" DESTINATION "${MIROVEL_APP_PREFIX}/share/doc/mirovel-channel/fonts")

install(CODE "message(STATUS \"Mirovel Channel installed:\")
message(STATUS \"  VST3:       ${MIROVEL_VST3_INSTALL_DIR}/Mirovel Channel.vst3\")
message(STATUS \"  LV2:        ${MIROVEL_LV2_INSTALL_DIR}/Mirovel Channel.lv2\")
message(STATUS \"  Standalone: ${MIROVEL_APP_INSTALL_DIR}/mirovel-channel\")")
