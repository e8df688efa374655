# Corrects two values in the LV2 bundle's dsp.ttl after JUCE's helper has written it.
# Run as: cmake -DTTL=<dsp.ttl> -DEMAIL=<address> -DVERSION=<a.b.c> -P Lv2Metadata.cmake
#
# - JUCE writes the vendor e-mail as a bare address, which RDF reads as a file path
#   relative to the bundle; LV2 tools need a mailto: URI.
# - JUCE takes the last two parts of the version as LV2's minor and micro version, and
#   LV2 marks an odd minor or micro version as a development build (2.1.2 would be one).
#   The release's LV2 version is minor = 1000 * major + 10 * minor, micro = 10 * patch:
#   always even, and it only grows from release to release.
file(READ "${TTL}" ttl)

string(REPLACE "." ";" parts "${VERSION}")
list(GET parts 0 major)
list(GET parts 1 minor)
list(GET parts 2 patch)
math(EXPR lv2Minor "1000 * ${major} + 10 * ${minor}")
math(EXPR lv2Micro "10 * ${patch}")

function(replace_once from to)
    string(FIND "${ttl}" "${from}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${TTL} has no '${from}': JUCE's LV2 text changed, check this script")
    endif()
    string(REPLACE "${from}" "${to}" replaced "${ttl}")
    set(ttl "${replaced}" PARENT_SCOPE)
endfunction()

replace_once("foaf:mbox <${EMAIL}>" "foaf:mbox <mailto:${EMAIL}>")
replace_once("lv2:minorVersion ${minor} " "lv2:minorVersion ${lv2Minor} ")
replace_once("lv2:microVersion ${patch} " "lv2:microVersion ${lv2Micro} ")

file(WRITE "${TTL}" "${ttl}")
