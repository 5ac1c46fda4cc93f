# Sanitizer builds. MIROVEL_SANITIZERS is the list given to -fsanitize= (for example
# "address,undefined" or "thread"); it applies to every target compiled after this file is
# included, JUCE's module sources in the shared-code target among them, so JUCE and our code are
# instrumented alike. Every report aborts the run (-fno-sanitize-recover=all): a sanitizer build
# never carries on past undefined behaviour.
#
# MIROVEL_BUILD_FUZZERS adds libFuzzer's coverage instrumentation to the same code
# (-fsanitize=fuzzer-no-link), so the fuzz targets, which link -fsanitize=fuzzer, can share the
# build directory with the sanitized test suite.

set(MIROVEL_SANITIZERS "" CACHE STRING
    "Sanitizers for the whole build, as given to -fsanitize= (empty: none)")

if(MIROVEL_BUILD_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "MIROVEL_BUILD_FUZZERS needs clang (libFuzzer)")
    endif()

    if(NOT MIROVEL_SANITIZERS MATCHES "address")
        message(FATAL_ERROR "MIROVEL_BUILD_FUZZERS needs MIROVEL_SANITIZERS to contain address")
    endif()
endif()

if(MIROVEL_SANITIZERS)
    if(MIROVEL_SANITIZERS MATCHES "address" AND MIROVEL_SANITIZERS MATCHES "thread")
        message(FATAL_ERROR "AddressSanitizer and ThreadSanitizer cannot share a build")
    endif()

    set(MIROVEL_SANITIZER_FLAGS
        -fsanitize=${MIROVEL_SANITIZERS}
        -fno-sanitize-recover=all
        -fno-omit-frame-pointer)

    # Line tables are enough for symbolised reports and keep the instrumented build small.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        list(APPEND MIROVEL_SANITIZER_FLAGS -gline-tables-only)
    else()
        list(APPEND MIROVEL_SANITIZER_FLAGS -g1)
    endif()

    if(MIROVEL_BUILD_FUZZERS)
        list(APPEND MIROVEL_SANITIZER_FLAGS -fsanitize=fuzzer-no-link)
    endif()

    # C and C++ only: the assembler sources (embedded data) take no sanitizer flags.
    foreach(flag IN LISTS MIROVEL_SANITIZER_FLAGS)
        add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:${flag}>")
    endforeach()

    add_link_options(-fsanitize=${MIROVEL_SANITIZERS})

    message(STATUS "Mirovel: sanitizers ${MIROVEL_SANITIZERS}")
endif()
