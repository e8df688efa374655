# A host loads plug-ins into its own process, where an older libstdc++ (or another build of
# it) may already be loaded: the plug-in would then bind to that one, or fail to load when
# it lacks a symbol version the plug-in needs. Linux plug-in vendors therefore link the C++
# runtime into the plug-in and export nothing but the format's entry points, so that the
# host's symbols cannot stand in for the plug-in's own, nor the plug-in's for the host's.
# (Even with hidden visibility, the standard library's templates would be exported.)
#
# plinker_link_runtime_statically(<target>) does that for one plug-in binary (a MODULE or
# SHARED target); plugin-exports.map names the entry points. Programs (the Standalone app,
# the tools) keep the system's libstdc++. Sanitizer builds do too: their runtimes expect it.
function(plinker_link_runtime_statically target)
    if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR PLINKER_SANITIZER)
        return()
    endif()
    set(exports "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/plugin-exports.map")
    target_link_options(${target} PRIVATE
        -static-libstdc++ -static-libgcc "LINKER:--exclude-libs,ALL" "LINKER:--version-script=${exports}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${exports}")
endfunction()
