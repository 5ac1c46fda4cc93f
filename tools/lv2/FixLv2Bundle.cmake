# Mends the TTL files that JUCE 7.0.5's LV2 wrapper writes into the bundle, so that they pass
# sord_validate against the LV2 schemas and tell hosts what the parameters are.
#
# dsp.ttl, each parameter (an lv2:Parameter, set and read through patch messages):
#   - scale points of enumerated parameters carry plain values: JUCE writes the normalised value
#     (0, 1/3, 2/3, 1) while lv2:minimum/lv2:maximum and every value on the wire are plain (0..3
#     for a four-way choice), so a host menu would send 0.333 for the second entry, which the
#     plug-in reads as the first. Our enumerated parameters step by 1 from their minimum;
#   - lv2:portProperty is for ports only, so it goes; what it said is carried by the value type
#     instead, as hosts read it for parameters: on/off switches are atom:Bool, choices and the
#     analog channel atom:Int, everything else stays atom:Float;
#   - units:unit for every parameter with a unit (MIROVEL_LV2_UNITS below).
# dsp.ttl, the plug-in: it is also a doap:Project (the domain of doap:maintainer and
# doap:release), has no empty foaf:mbox (JUCE writes "<>", which resolves to the TTL file
# itself), and lists the read-only meter under patch:readable only.
# ui.ttl: ui:noUserResize is a feature, not extension data; opts:interface is extension data,
# not a feature.
# manifest.ttl: the program key that the preset's state uses is declared, and the preset (JUCE's
# one program, which has no name) gets a label.
#
# Usage: cmake -DBUNDLE_DIR=<path to the .lv2 folder> -P FixLv2Bundle.cmake

cmake_minimum_required(VERSION 3.22)

set(MIROVEL_LV2_UNITS
    inputGain=db outputGain=db lfGain=db mfGain=db hfGain=db compThresh=db compMakeup=db compGrMeter=db
    hpfFreq=hz lpfFreq=hz mfFreq=hz compScHpf=hz monoMakerHz=hz
    compRelease=ms
    bloomAmount=pc stWidth=pc)
set(MIROVEL_LV2_INTEGER_PARAMETERS analogChannel)
set(MIROVEL_LV2_READ_ONLY_PARAMETERS compGrMeter)
set(MIROVEL_LV2_PRESET_LABEL "Program 1")

foreach(file IN ITEMS dsp.ttl ui.ttl manifest.ttl)
    if(NOT EXISTS "${BUNDLE_DIR}/${file}")
        message(FATAL_ERROR "No ${file} in '${BUNDLE_DIR}'")
    endif()
endforeach()

# Removes `item` from the object list that follows `predicate` in `text`: one object per line,
# separated by " ,", the list ending with " ;" or " ." (";" written as "<semicolon>" here).
function(remove_list_item text_var predicate item)
    set(text "${${text_var}}")
    string(FIND "${text}" "${predicate}\n" start)
    if(start EQUAL -1)
        return()
    endif()

    string(SUBSTRING "${text}" ${start} -1 tail)
    string(FIND "${tail}" " <semicolon>\n" listEnd)
    string(FIND "${tail}" " .\n" subjectEnd)
    if(listEnd EQUAL -1 OR (NOT subjectEnd EQUAL -1 AND subjectEnd LESS listEnd))
        set(listEnd ${subjectEnd})
    endif()
    if(listEnd EQUAL -1)
        return()
    endif()

    math(EXPR listLength "${listEnd} + 2")
    string(SUBSTRING "${tail}" 0 ${listLength} list)
    string(SUBSTRING "${tail}" ${listLength} -1 rest)

    string(REGEX REPLACE "(\n[ \t]*)${item} ,\n[ \t]*" "\\1" list "${list}")
    string(REGEX REPLACE " ,\n[ \t]*${item}( <| [.])" "\\1" list "${list}")

    string(SUBSTRING "${text}" 0 ${start} head)
    set(${text_var} "${head}${list}${rest}" PARENT_SCOPE)
endfunction()

# The k-th scale point of an enumerated parameter gets the plain value minimum + k.
function(fix_scale_points block_var)
    set(block "${${block_var}}")
    if(NOT block MATCHES "lv2:enumeration" OR NOT block MATCHES "lv2:minimum ([-0-9]+)[ \t]")
        return()
    endif()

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
    set(${block_var} "${out}" PARENT_SCOPE)
endfunction()

function(fix_parameter block_var id)
    set(block "${${block_var}}")
    fix_scale_points(block)

    if(block MATCHES "lv2:toggled")
        set(range "atom:Bool")
    elseif(block MATCHES "lv2:enumeration" OR id IN_LIST MIROVEL_LV2_INTEGER_PARAMETERS)
        set(range "atom:Int")
    else()
        set(range "atom:Float")
    endif()

    string(REGEX REPLACE "\n[ \t]*lv2:portProperty[^\n]*" "" block "${block}")
    string(REPLACE "rdfs:range atom:Float <semicolon>" "rdfs:range ${range} <semicolon>" block "${block}")

    if(block MATCHES "units:unit")
        set(${block_var} "${block}" PARENT_SCOPE)
        return()
    endif()

    foreach(entry IN LISTS MIROVEL_LV2_UNITS)
        if(entry MATCHES "^${id}=(.+)$")
            string(REPLACE "rdfs:range ${range} <semicolon>"
                           "rdfs:range ${range} <semicolon>\n\tunits:unit units:${CMAKE_MATCH_1} <semicolon>"
                           block "${block}")
        endif()
    endforeach()

    set(${block_var} "${block}" PARENT_SCOPE)
endfunction()

function(fix_plugin block_var)
    set(block "${${block_var}}")
    string(REPLACE "\ta lv2:Plugin <semicolon>" "\ta lv2:Plugin , doap:Project <semicolon>" block "${block}")
    string(REGEX REPLACE "\n[ \t]*foaf:mbox <> <semicolon>" "" block "${block}")

    foreach(id IN LISTS MIROVEL_LV2_READ_ONLY_PARAMETERS)
        remove_list_item(block "patch:writable" "plug:${id}")
    endforeach()

    set(${block_var} "${block}" PARENT_SCOPE)
endfunction()

# dsp.ttl, block by block (JUCE separates subjects by an empty line).
file(READ "${BUNDLE_DIR}/dsp.ttl" ttl)
string(REPLACE ";" "<semicolon>" ttl "${ttl}")
string(REPLACE "\n\n" ";" blocks "${ttl}")

set(fixed "")
foreach(block IN LISTS blocks)
    if(block MATCHES "^plug:([A-Za-z0-9_]+)\n\ta lv2:Parameter ")
        fix_parameter(block "${CMAKE_MATCH_1}")
    elseif(block MATCHES "\n\ta lv2:Plugin <semicolon>")
        fix_plugin(block)
    endif()
    list(APPEND fixed "${block}")
endforeach()

string(REPLACE ";" "\n\n" fixed "${fixed}")
string(REPLACE "<semicolon>" ";" fixed "${fixed}")
file(WRITE "${BUNDLE_DIR}/dsp.ttl" "${fixed}")

# ui.ttl
file(READ "${BUNDLE_DIR}/ui.ttl" ttl)
string(REPLACE ";" "<semicolon>" ttl "${ttl}")
remove_list_item(ttl "lv2:extensionData" "ui:noUserResize")
remove_list_item(ttl "lv2:extensionData" "ui:fixedSize")
remove_list_item(ttl "lv2:optionalFeature" "opts:interface")
remove_list_item(ttl "lv2:requiredFeature" "opts:interface")
string(REPLACE "<semicolon>" ";" ttl "${ttl}")
file(WRITE "${BUNDLE_DIR}/ui.ttl" "${ttl}")

# manifest.ttl
file(READ "${BUNDLE_DIR}/manifest.ttl" ttl)
string(REPLACE "rdfs:label \"\" ;" "rdfs:label \"${MIROVEL_LV2_PRESET_LABEL}\" ;" ttl "${ttl}")

string(REGEX MATCH "<([^>]+:Program)> \"" programKeyUse "${ttl}")
if(programKeyUse AND NOT ttl MATCHES "a rdf:Property")
    string(REGEX REPLACE "^<([^>]+)>.*" "\\1" programKey "${programKeyUse}")
    foreach(prefix IN ITEMS "owl:   <http://www.w3.org/2002/07/owl#>" "rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#>")
        string(REGEX MATCH "^[a-z]+:" name "${prefix}")
        if(NOT ttl MATCHES "@prefix ${name}")
            string(REGEX REPLACE "(@prefix [^\n]*\n)\n" "\\1@prefix ${prefix} .\n\n" ttl "${ttl}")
        endif()
    endforeach()

    string(APPEND ttl "<${programKey}>\n"
                      "\ta rdf:Property , owl:DatatypeProperty ;\n"
                      "\trdfs:label \"program\" ;\n"
                      "\trdfs:comment \"Index of the plug-in program that a preset selects.\" ;\n"
                      "\trdfs:range xsd:int .\n")
endif()

file(WRITE "${BUNDLE_DIR}/manifest.ttl" "${ttl}")
