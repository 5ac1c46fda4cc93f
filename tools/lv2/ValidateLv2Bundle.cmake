# Checks the LV2 bundle's TTL files with sord_validate against the schemas LV2 ships for its own vocabularies
# (the bundles that Debian's lv2-dev installs), and fails on any error or warning it reports.
#
# Usage: cmake -DBUNDLE_DIR=<.lv2 folder> -DSORD_VALIDATE=<sord_validate> -DLV2_SCHEMA_DIR=<lv2 dir>
#              -P ValidateLv2Bundle.cmake

cmake_minimum_required(VERSION 3.22)

# Only LV2's own schema bundles: other plug-ins installed beside them are not ours to judge.
set(schemaBundles
    atom buf-size core data-access dynmanifest event instance-access log midi morph options parameters
    patch port-groups port-props presets resize-port schemas state time ui units uri-map urid worker)

set(schemas "")
foreach(name IN LISTS schemaBundles)
    file(GLOB files "${LV2_SCHEMA_DIR}/${name}.lv2/*.ttl")
    list(APPEND schemas ${files})
endforeach()

file(GLOB bundleFiles "${BUNDLE_DIR}/*.ttl")
if(NOT bundleFiles)
    message(FATAL_ERROR "No TTL files in '${BUNDLE_DIR}'")
endif()

execute_process(COMMAND "${SORD_VALIDATE}" ${schemas} ${bundleFiles}
                RESULT_VARIABLE result
                OUTPUT_VARIABLE report
                ERROR_VARIABLE report)
message("${report}")

if(NOT result EQUAL 0 OR report MATCHES "(error|warning):" OR NOT report MATCHES "Found 0 errors")
    message(FATAL_ERROR "sord_validate rejects the LV2 bundle's metadata")
endif()
