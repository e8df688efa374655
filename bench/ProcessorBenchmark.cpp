// Cost of the signal chain per stereo sample at 48 kHz in blocks of 512, on every
// instruction-set path this processor has, against JUCE's bare 16x oversampler (the one
// the Toy stage was first built on) and the chain as first written.
#include "PluginProcessor.h"
#include "ReferenceChain.h"
#include "dsp/ToyKernelChoice.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace
{
// Each timed sample index covers both channels, so the counters are per stereo sample at this
// rate.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int channels = 2;

juce::AudioBuffer<float> makeNoise()
{
    // One second of stereo noise at up to ±0.5. The fixed seed 42 gives every run and every
    // configuration the same input.
    juce::AudioBuffer<float> noise (channels, 48000);
    juce::Random random (42);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (c, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
    return noise;
}

const juce::AudioBuffer<float>& noise()
{
    // Built once on the first call, then shared by every benchmark.
    static const auto buffer = makeNoise();
    return buffer;
}

// Copies the next block of the noise into the working buffer, wrapping around.
void nextBlock (juce::AudioBuffer<float>& block, int& position)
{
    // 48000 is not a multiple of 512. After 93 blocks (47616 samples) the next block would end at
    // 48128, so reading restarts at 0 and the last 384 samples are never played.
    if (position + blockSize > noise().getNumSamples())
        position = 0;
    for (int c = 0; c < channels; ++c)
        block.copyFrom (c, 0, noise(), c, position, blockSize);
    position += blockSize;
}

void reportSpeed (benchmark::State& state)
{
    // Every benchmark copies its block from the noise inside the timed loop, so that copy is in
    // each figure and the ratios compare like with like.
    const auto samples = static_cast<double> (state.iterations()) * blockSize;
    // kIsRate divides samples × 1e-9 by elapsed seconds and kInvert flips it, giving nanoseconds
    // per sample. For example, 10000 samples in 1 ms give 100.
    state.counters["ns_per_sample"] = benchmark::Counter (samples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Seconds of audio processed per second of wall time. One 512-sample block is about 10.7 ms of
    // audio at 48 kHz.
    state.counters["x_realtime"] = benchmark::Counter (samples / sampleRate, benchmark::Counter::kIsRate);
}

using Settings = std::map<juce::String, float>;

void processorWith (benchmark::State& state, const std::string& path, const Settings& settings)
{
    // Selects the instruction-set path by name, then builds a fresh processor, so each
    // configuration starts from the parameter defaults.
    plinker::chooseToyKernelPath (path.c_str());
    KRPlinkerToyEffectAudioProcessor processor;
    for (const auto& [id, value] : settings)
    {
        auto* p = processor.parameterState.getParameter (id);
        // Settings are in parameter units, such as 2000 Hz for Filter, and are mapped through each
        // parameter's range to the 0 to 1 value the host call takes.
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }
    // Prepared after the settings are applied, and prepareToPlay re-reads every parameter and
    // retunes, so the first timed block already runs with them.
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    int position = 0;

    for (auto _ : state)
    {
        nextBlock (block, position);
        processor.processBlock (block, midi);
        // Keeps the processed output observable, so the work is not optimised away.
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    reportSpeed (state);
}

void referenceChain (benchmark::State& state, const Settings& settings)
{
    ReferenceChain::Values values;
    // at() throws if a key is missing, so this chain needs all six settings. Only the full
    // configuration is registered for it.
    values.toy = settings.at ("param_toy");
    values.bit = settings.at ("param_bit");
    values.filter = settings.at ("param_filter");
    values.input = settings.at ("input");
    values.mix = settings.at ("mix");
    values.output = settings.at ("output");

    ReferenceChain chain;
    chain.prepare (sampleRate, blockSize, channels, values);

    juce::AudioBuffer<float> block (channels, blockSize);
    int position = 0;

    for (auto _ : state)
    {
        nextBlock (block, position);
        chain.process (block);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    reportSpeed (state);
}

void bareOversampler (benchmark::State& state)
{
    std::vector<std::unique_ptr<juce::dsp::Oversampling<float>>> oversamplers;
    for (int c = 0; c < channels; ++c)
    {
        // One mono oversampler per channel. A factor of 4 means four 2x stages, 16x in all, using
        // half-band equiripple FIR filters.
        oversamplers.push_back (std::make_unique<juce::dsp::Oversampling<float>> (1, 4, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, false));
        oversamplers.back()->initProcessing (blockSize);
    }

    juce::AudioBuffer<float> block (channels, blockSize);
    int position = 0;

    for (auto _ : state)
    {
        nextBlock (block, position);
        for (int c = 0; c < channels; ++c)
        {
            float* channel[] = { block.getWritePointer (c) };
            juce::dsp::AudioBlock<float> audio (channel, 1, blockSize);
            // Up then straight back down with nothing in between, which times the oversampler
            // alone.
            benchmark::DoNotOptimize (oversamplers[static_cast<size_t> (c)]->processSamplesUp (audio).getChannelPointer (0));
            oversamplers[static_cast<size_t> (c)]->processSamplesDown (audio);
        }
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    reportSpeed (state);
}

// Prints the console output, then a table of each configuration against the baseline.
class TableReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        // The console output is printed first. Each run's ns_per_sample is then kept for the
        // table, in the order the runs are reported.
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
            nsPerSample.emplace_back (run.benchmark_name(), run.counters.at ("ns_per_sample").value);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // The bare oversampler is the baseline. If it was not run, the baseline stays 0 and the
        // ratio column prints 0.
        double baseline = 0.0;
        for (const auto& [name, ns] : nsPerSample)
            if (name == "bare_16x_oversampler")
                baseline = ns;

        std::printf ("\n| configuration | ns per stereo sample | real-time factor | cost / bare oversampler |\n|---|---|---|---|\n");
        // Real-time factor = 1e9 / (ns × 48000). For example, 20 ns gives 1041.7, printed as
        // "1042x".
        for (const auto& [name, ns] : nsPerSample)
            std::printf ("| %s | %.1f | %.0fx | %.2f |\n", name.c_str(), ns, 1e9 / (ns * sampleRate), baseline > 0.0 ? ns / baseline : 0.0);
    }

private:
    std::vector<std::pair<std::string, double>> nsPerSample;
};

// The keys must match the parameter IDs, since processorWith looks parameters up by them. Values:
// Toy 50 %, Bit 50, Filter 2000 Hz, Mix 70 %, Input +3 dB, Output -3 dB.
const Settings everything { { "param_toy", 50.0f }, { "param_bit", 50.0f }, { "param_filter", 2000.0f }, { "mix", 70.0f }, { "input", 3.0f }, { "output", -3.0f } };

void registerBenchmarks()
{
    // "defaults" leaves Toy at 0 and Bit at 100, the values at which the block settings skip the
    // shaper and the Bit stage.
    const std::pair<const char*, Settings> configurations[] = {
        { "defaults", {} },
        { "toy_50", { { "param_toy", 50.0f } } },
        { "bit_50", { { "param_bit", 50.0f } } },
        { "everything_on", everything },
    };

    for (int i = 0; i < plinker::numAvailableToyKernelPaths(); ++i)
    {
        // Benchmarks are named path/configuration: four per available path, plus the two below.
        const std::string path = plinker::availableToyKernelPath (i).name;
        for (const auto& [name, settings] : configurations)
            benchmark::RegisterBenchmark ((path + "/" + name).c_str(), processorWith, path, settings);
    }

    benchmark::RegisterBenchmark ("first_written_chain/everything_on", referenceChain, everything);
    benchmark::RegisterBenchmark ("bare_16x_oversampler", bareOversampler);
}
} // namespace

int main (int argc, char** argv)
{
    // Kept alive for the whole run, so JUCE is initialised while processors are built.
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    registerBenchmarks();
    TableReporter reporter;
    // The table reporter prints its summary table after all the console output.
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
