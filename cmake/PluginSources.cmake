# The plug-in's own sources, which the plug-in's shared-code library builds.
#
# No signal chain file lets the compiler contract a multiply and an add into one fused
# instruction, which would change the rounding. The Toy stage's kernel is built once per
# instruction set and chosen at run time by what the processor has. Source properties
# belong to the directory that sets them, so they are set from the caller's directory.
function(plinker_add_plugin_sources target)
    set(source "${PROJECT_SOURCE_DIR}/source")
    set(dsp
        ${source}/dsp/BlockSettings.cpp
        ${source}/dsp/ChannelState.cpp
        ${source}/dsp/SignalChain.cpp
        ${source}/dsp/StateVariableLowPass.cpp
        ${source}/dsp/ToyKernelChoice.cpp
        ${source}/dsp/ToyOversampler.cpp
        ${source}/dsp/isa/ToyKernelBaseline.cpp)
    set_source_files_properties(${dsp} PROPERTIES COMPILE_OPTIONS "-ffp-contract=off")

    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND NOT CMAKE_OSX_ARCHITECTURES MATCHES "arm64")
        set_source_files_properties(${source}/dsp/isa/ToyKernelAvx2.cpp PROPERTIES
            COMPILE_OPTIONS "-ffp-contract=off;-mavx2;-mfma")
        set_source_files_properties(${source}/dsp/isa/ToyKernelAvx512.cpp PROPERTIES
            COMPILE_OPTIONS "-ffp-contract=off;-mavx512f;-mavx512dq;-mavx512bw;-mavx512vl")
        list(APPEND dsp ${source}/dsp/isa/ToyKernelAvx2.cpp ${source}/dsp/isa/ToyKernelAvx512.cpp)
    endif()

    set(own
        ${source}/ParameterTable.cpp
        ${source}/ParameterText.cpp
        ${source}/PluginProcessor.cpp
        # The preset table and the user preset files: the editor uses them, and so do the
        # host-side programs (plinker-render, the VST3 and LV2 preset makers).
        ${source}/presets/FactoryPresets.cpp
        ${source}/presets/PresetValues.cpp
        ${source}/presets/UserPresetFile.cpp
        ${source}/presets/UserPresetFolder.cpp
        ${source}/state/UntrustedText.cpp
        ${source}/state/XmlNestingDepth.cpp
        ${source}/presets/PresetParameters.cpp
        ${dsp}
        # The editor and its looks.
        ${source}/editor/EditorPresets.cpp
        ${source}/editor/EditorValueLabels.cpp
        ${source}/editor/HorizontalSliderLookAndFeel.cpp
        ${source}/editor/LabelFont.cpp
        ${source}/editor/PluginEditor.cpp
        ${source}/editor/PresetMenu.cpp
        ${source}/editor/PresetSavePanel.cpp
        ${source}/editor/SmallKnobLookAndFeel.cpp
        ${source}/editor/ValueLabelText.cpp)
    # Files in the folders of source/ name each other from there. Only our own files get
    # the path, so that JUCE's modules compile with the same command as before.
    set_property(SOURCE ${own} APPEND PROPERTY INCLUDE_DIRECTORIES "${source}")
    target_sources(${target} PRIVATE ${own})
endfunction()
