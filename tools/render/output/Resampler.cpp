#include "output/Resampler.h"

#include "RenderError.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>

namespace
{
// Samples per channel handed to the sink at most at a time.
constexpr int outputBlock = 8192;
} // namespace

Resampler::Resampler (double inputRate, double outputRate, int numChannels)
    : ratio (outputRate / inputRate),
      output (numChannels, outputBlock),
      inputPointers (static_cast<size_t> (numChannels)),
      outputPointers (output.getArrayOfWritePointers(), output.getArrayOfWritePointers() + numChannels)
{
    const auto io = soxr_io_spec (SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const auto quality = soxr_quality_spec (SOXR_VHQ, SOXR_LINEAR_PHASE);
    // One thread: renders already run side by side, one per core.
    const auto runtime = soxr_runtime_spec (1);
    soxr_error_t error = nullptr;
    state = soxr_create (inputRate, outputRate, static_cast<unsigned> (numChannels), &error, &io, &quality, &runtime);

    if (state == nullptr || error != nullptr)
    {
        soxr_delete (state);
        throw RenderError ("cannot resample from " + std::to_string (std::lround (inputRate)) + " to " + std::to_string (std::lround (outputRate))
                           + " Hz: libsoxr: " + soxr_strerror (error));
    }
}

Resampler::~Resampler()
{
    soxr_delete (state);
}

void Resampler::process (const juce::AudioBuffer<float>& input, int numSamples, const Sink& sink)
{
    inputCount += numSamples;
    run (input.getArrayOfReadPointers(), static_cast<size_t> (numSamples), sink);
}

void Resampler::finish (const Sink& sink)
{
    run (nullptr, 0, sink);

    // libsoxr's own end may fall a sample short of the exact length.
    const auto length = exactLength();

    for (auto* channel : outputPointers)
        juce::FloatVectorOperations::clear (channel, outputBlock);

    while (outputCount < length)
    {
        const auto silence = static_cast<int> (std::min<juce::int64> (outputBlock, length - outputCount));
        sink (output, silence);
        outputCount += silence;
    }
}

juce::int64 Resampler::exactLength() const
{
    return static_cast<juce::int64> (std::llround (static_cast<double> (inputCount) * ratio));
}

// Feeds `numSamples` of each input channel (none, with nullptr: the end) and passes on
// everything that comes out.
void Resampler::run (const float* const* input, size_t numSamples, const Sink& sink)
{
    const auto numChannels = output.getNumChannels();
    const auto ending = input == nullptr;
    const auto length = exactLength();
    size_t offset = 0;

    while (true)
    {
        if (! ending)
            for (int channel = 0; channel < numChannels; ++channel)
                inputPointers[static_cast<size_t> (channel)] = input[channel] + offset;

        size_t used = 0, made = 0;
        const auto error = soxr_process (state, ending ? nullptr : inputPointers.data(), numSamples - offset, &used,
                                         outputPointers.data(), static_cast<size_t> (outputBlock), &made);

        if (error != nullptr)
            throw RenderError (std::string ("libsoxr: ") + error);

        offset += used;

        // At the end the filter's tail may hold more than the exact length.
        const auto kept = ending ? static_cast<int> (std::clamp<juce::int64> (length - outputCount, 0, static_cast<juce::int64> (made)))
                                 : static_cast<int> (made);

        if (kept > 0)
        {
            sink (output, kept);
            outputCount += kept;
        }

        if (ending ? made == 0 : (offset == numSamples && made < static_cast<size_t> (outputBlock)))
            return;
    }
}
