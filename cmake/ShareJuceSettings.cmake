# A library that compiles JUCE's modules keeps their include directories and settings to
# itself. Whatever links it (tests, tools, the plug-in formats) has to see JUCE's headers
# exactly as the library compiled them, or the two would disagree about the classes.
#
# plinker_share_juce_settings(<target>) passes the target's own include directories and
# compile definitions on to everything that links it, except each plug-in format's
# JucePlugin_Build_* switches and JUCE_SHARED_CODE: every format target sets those for
# itself, and a second, different value would break its build.
function(plinker_share_juce_settings target)
    target_include_directories(${target} INTERFACE
        $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} INTERFACE
        "$<FILTER:$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>,EXCLUDE,^(JucePlugin_Build_|JUCE_SHARED_CODE)>")
endfunction()
