/*
 * Renders one input of a job on each call to renderTask, as a worker runs it. The task opens its
 * input and output, or takes the job's single ones, then picks the output rate and makes a
 * resampler where that rate differs from the input's. The plug-in is prepared on the message
 * thread. The input is then read in chunks, cleaned of non-finite samples and processed block by
 * block. Each chunk is fed to the shared plot when there is one, then resampled or written
 * directly. The output is finished before it is reported.
 */
#include "run/RenderTask.h"

#include "ParameterIDs.h"
#include "input/NonFiniteInput.h"
#include "output/Resampler.h"
#include "run/RenderReport.h"
#include "run/WorkerPool.h"

#include <optional>

namespace
{
// Chunks are this many samples rounded down to whole blocks, but never less than one block: a
// block size of 512 gives 16384, 5000 gives 15000 and 20000 gives 20000.
constexpr int samplesPerRead = 16384;

// One input's render, from opening it to reporting it.
struct TaskState
{
    std::unique_ptr<InputAudio> opened; // the input, unless it is the job's single one
    // Points at `opened` or at the job's single input, and owns neither.
    InputAudio* input = nullptr;
    std::unique_ptr<AudioFileWriter> output;
    int rate = 0; // the output's
    std::optional<Resampler> resampler;
    NonFiniteInput nonFinite;
    juce::int64 length = 0; // samples rendered
};

int rateOf (const InputAudio& input)
{
    return static_cast<int> (std::lround (input.getSampleRate()));
}

int outputRate (const RenderOptions& options, const OutputSettings& settings, const InputAudio& input)
{
    return options.sampleRate != 0 ? options.sampleRate : settings.format->nearestRate (rateOf (input));
}

void openTask (TaskState& state, RenderJobState& job, int task)
{
    // A job with one input opened it ahead of time; the task borrows it, so the job must outlive
    // the task.
    if (job.singleInput != nullptr)
        state.input = job.singleInput.get();
    else
        state.input = (state.opened = InputAudio::openFile (job.inputs.getReference (task), job.options.inputName (task))).get();

    // Moving singleOutput out leaves the job's pointer null, so the writer made for the single
    // input is taken only once. Every other task makes its own writer, using the same rate rule
    // that makeResampler applies.
    state.output = job.singleOutput != nullptr ? std::move (job.singleOutput) : makeWriter (job.options, task, job.outputSettings, *state.input);
}

// The plug-in runs at the input's rate; the output may need another.
void makeResampler (TaskState& state, const RenderJobState& job, int task, ProgressBar& progress)
{
    const auto& input = *state.input;
    state.rate = outputRate (job.options, job.outputSettings, input);

    // Rounded rates are compared, so an input at 44100.4 Hz written at 44100 Hz gets no resampler.
    if (state.rate != rateOf (input))
        state.resampler.emplace (input.getSampleRate(), state.rate, input.getNumChannels());

    // The note is only for a rate the format forced; a rate asked for with --rate is not
    // announced.
    if (state.resampler && job.options.sampleRate == 0)
        progress.printLine ("plinker-render: note: " + std::string (job.outputSettings.format->name) + " output cannot hold "
                            + juce::String (input.getSampleRate(), 0).toStdString() + " Hz: '" + job.options.inputName (task).toStdString()
                            + "' is resampled to " + std::to_string (state.rate) + " Hz (--rate sets another rate)");
}

// The plug-in over the first numSamples of `chunk`, block by block; the plot takes the
// chunk before and after.
void process (HostedPlugin& plugin, int blockSize, juce::AudioBuffer<float>& chunk, int numSamples, Plot* plot)
{
    if (plot != nullptr)
        plot->input.add (chunk, numSamples);

    for (int start = 0; start < numSamples; start += blockSize)
    {
        // Each block refers to the chunk's own memory from `start`, so the plug-in processes in
        // place. The last block is shorter: 1000 samples in blocks of 512 go as 512 and then 488.
        juce::AudioBuffer<float> block (chunk.getArrayOfWritePointers(), chunk.getNumChannels(), start, std::min (blockSize, numSamples - start));
        plugin.process (block);
    }

    if (plot != nullptr)
        plot->output.add (chunk, numSamples);
}

// One input rendered into its output: read in chunks, processed in blocks, resampled
// where the output's rate differs, written. Returns the number of samples rendered.
juce::int64 render (InputAudio& input, HostedPlugin& plugin, int blockSize, AudioFileWriter& output, Resampler* resampler, Plot* plot,
                    ProgressBar& progress, NonFiniteInput& nonFinite)
{
    const Resampler::Sink write = [&output] (const juce::AudioBuffer<float>& audio, int numSamples) { output.write (audio, numSamples); };
    const auto chunkSize = blockSize * std::max (1, samplesPerRead / blockSize);
    juce::AudioBuffer<float> chunk (input.getNumChannels(), chunkSize);
    juce::int64 done = 0, progressShown = 0;

    while (true)
    {
        const auto numSamples = input.readNext (chunk, chunkSize);

        if (numSamples == 0)
            break;

        // Non-finite samples are cleaned before the plug-in and the plot see them; `done` gives
        // the chunk's position in the input.
        nonFinite.clean (chunk, numSamples, done);
        process (plugin, blockSize, chunk, numSamples, plot);

        if (resampler != nullptr)
            resampler->process (chunk, numSamples, write);
        else
            output.write (chunk, numSamples);

        done += numSamples;

        // Progress counts thousandths of the file, and only the growth is added: 24000 of 48000
        // samples done shows 500.
        const auto progressNow = done * progressPerFile / input.getLength();
        progress.add (progressNow - progressShown);
        progressShown = progressNow;
    }

    // Lets the resampler pass its last samples to the output through the same sink.
    if (resampler != nullptr)
        resampler->finish (write);

    // Tops this file's share up to exactly progressPerFile, as when reading stopped short of the
    // expected length.
    progress.add (progressPerFile - progressShown);
    return done;
}

// The output's line on the report, after its notes and warnings on stderr.
void reportTask (const TaskState& state, const RenderJobState& job, int task, ProgressBar& progress)
{
    const auto& options = job.options;
    const auto& settings = job.outputSettings;
    const auto& output = *state.output;
    auto line = "wrote " + options.outputName (task) + " (" + RenderReport::describeAudio (*state.input, state.length, state.resampler ? state.rate : 0)
        + ", " + RenderReport::describeSampleFormat (settings) + ")";

    if (! output.getKeptMetadata().empty())
        line += " with its " + juce::String (RenderReport::joined (output.getKeptMetadata()));

    // Metadata the format cannot hold becomes a note on stderr; the metadata it kept goes on the
    // report line.
    if (! output.getDroppedMetadata().empty())
        progress.printLine ("plinker-render: note: " + std::string (settings.format->name) + " output cannot hold the "
                            + RenderReport::joined (output.getDroppedMetadata()) + " of '" + options.inputName (task).toStdString() + "'");

    const auto inputShown = "'" + options.inputName (task).toStdString() + "'";
    const auto outputShown = "'" + options.outputName (task).toStdString() + "'";

    // Each warning text is empty when there is nothing to warn about, and an empty one is skipped.
    for (const auto& warning : { state.input->describeShortfall (inputShown, state.length),
                                 state.nonFinite.describe (inputShown, state.input->getSampleRate()),
                                 output.getClipping().describe (outputShown, settings.bitsPerSample, job.outputDecibels,
                                                                ParameterTable::withID (outputID).minimum, settings.format->takesBits (32)) })
        if (! warning.empty())
            progress.printLine ("plinker-render: warning: " + warning);

    progress.printLine (line.toStdString(), job.report);
}
} // namespace

std::unique_ptr<AudioFileWriter> makeWriter (const RenderOptions& options, int task, const OutputSettings& settings, const InputAudio& input)
{
    const auto rate = outputRate (options, settings, input);
    // The expected length scales with the rate: 441000 samples at 44100 Hz written at 48000 Hz
    // expect 480000. An input of unknown length passes 0.
    const auto ratio = rate / input.getSampleRate();
    const auto length = input.isLengthKnown() ? static_cast<juce::int64> (std::llround (static_cast<double> (input.getLength()) * ratio)) : 0;
    return std::make_unique<AudioFileWriter> (options.outputFile (task), settings, rate, input.getNumChannels(), length,
                                              rate == rateOf (input) ? input.getMetadata() : input.getMetadata().resampled (ratio),
                                              options.writesStandardOutput);
}

void renderTask (RenderJobState& job, HostedPlugin& plugin, int task, ProgressBar& progress)
{
    TaskState state;
    openTask (state, job, task);
    makeResampler (state, job, task, progress);

    auto& input = *state.input;
    const auto blockSize = job.options.blockSize;
    // Only the plug-in's preparation goes to the message thread; the processing after it stays on
    // this worker.
    WorkerPool::onMessageThread ([&] { plugin.prepare (input.getNumChannels(), input.getSampleRate(), blockSize); });
    state.length = render (input, plugin, blockSize, *state.output, state.resampler ? &*state.resampler : nullptr, job.plot ? &*job.plot : nullptr,
                           progress, state.nonFinite);
    // The output is finished before reporting, so a file that fails to finish throws here and gets
    // no "wrote" line.
    state.output->finish();
    reportTask (state, job, task, progress);
}
