# A host loads plug-ins into its own process, where an older libstdc++ (or another build of
# it) may already be loaded: the plug-in would then bind to that one, or fail to load when
# it lacks a symbol version the plug-in needs. Linux plug-in vendors therefore link the C++
# runtime into the plug-in and keep every symbol from static libraries out of its dynamic
# symbol table, so that the plug-in neither lends its copy to others nor borrows theirs.
#
# plinker_link_runtime_statically(<target>) does that for one plug-in binary (a MODULE or
# SHARED target). Programs (the Standalone app, the tools) keep the system's libstdc++.
# Sanitizer builds keep it too: their runtimes expect the shared one.
function(plinker_link_runtime_statically target)
    if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR PLINKER_SANITIZER)
        return()
    endif()
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc "LINKER:--exclude-libs,ALL")
endfunction()
