# Rewrites the scale points of enumerated parameters in the LV2 bundle's dsp.ttl.
#
# JUCE 7.0.5's LV2 wrapper writes each scale point's rdf:value as the normalised value (0, 1/3,
# 2/3, 1) while the parameter's lv2:minimum/lv2:maximum and every value on the wire are plain
# (0..3 for a four-way choice). A host that builds a menu from the scale points would then send
# 0.333 for the second entry, which the plug-in reads as the first. Our enumerated parameters
# (bools and choices) step by 1 from their minimum, so the k-th scale point's plain value is
# minimum + k.
#
# Usage: cmake -DTTL_FILE=<path to dsp.ttl> -P FixScalePoints.cmake

if(NOT EXISTS "${TTL_FILE}")
    message(FATAL_ERROR "No TTL file at '${TTL_FILE}'")
endif()

file(READ "${TTL_FILE}" ttl)
string(REPLACE ";" "<semicolon>" ttl "${ttl}")
string(REPLACE "\n\n" ";" blocks "${ttl}")

set(fixed "")
foreach(block IN LISTS blocks)
    if(block MATCHES "lv2:enumeration" AND block MATCHES "lv2:minimum ([-0-9]+)[ \t]")
        set(minimum "${CMAKE_MATCH_1}")
        string(REGEX MATCHALL "rdf:value [-0-9.e+]+" values "${block}")
        set(position 0)
        set(out "")
        set(remaining "${block}")
        foreach(value IN LISTS values)
            string(FIND "${remaining}" "${value}" at)
            string(SUBSTRING "${remaining}" 0 ${at} head)
            string(LENGTH "${value}" valueLength)
            math(EXPR tailStart "${at} + ${valueLength}")
            string(SUBSTRING "${remaining}" ${tailStart} -1 remaining)
            math(EXPR plain "${minimum} + ${position}")
            string(APPEND out "${head}rdf:value ${plain}")
            math(EXPR position "${position} + 1")
        endforeach()
        string(APPEND out "${remaining}")
        set(block "${out}")
    endif()
    list(APPEND fixed "${block}")
endforeach()

string(REPLACE ";" "\n\n" fixed "${fixed}")
string(REPLACE "<semicolon>" ";" fixed "${fixed}")
file(WRITE "${TTL_FILE}" "${fixed}")
