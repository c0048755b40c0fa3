/*
 * Renders many inputs with one set of settings: a plan gives each input an output and a format,
 * worker threads render them, and the calling thread prints. Workers claim items through an atomic
 * index, publish their frame counts in the item's atomics, and put results on a board guarded by a
 * mutex. The calling thread sets up the processors, polls the board until no worker is left, then
 * joins the threads. The result is chosen in a fixed order: a set-up failure, an interruption,
 * then the number of failed files.
 */
#include "Batch.h"

#include "FileChecks.h"
#include "Interruption.h"
#include "Progress.h"
#include "Render.h"
#include "RenderCommand.h"
#include "StagedOutputs.h"
#include "StandardOutput.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <thread>

namespace orvoRender
{
namespace
{
// One input's plan and progress. The atomics make it neither copyable nor movable, so items are
// built in place in a deque, whose elements stay put as it grows. A total of 0 means the length is
// not known yet.
struct Item
{
    juce::File input, output;
    OutputFormat format;
    Failure early;                       // found before the render: this file is not rendered
    std::atomic<juce::int64> done { 0 }, total { 0 };
};

// Each input's target in the folder: its name with the extension of the format it gets.
Failure plan (const RenderOptions& options, std::deque<Item>& items)
{
    // Set only by --format. A bad --format stops the whole batch, while a problem with one input's
    // own format is kept in that item's early failure.
    std::optional<OutputFormat> common;
    if (options.format)
    {
        OutputFormat f;
        if (auto failure = outputFormatNamed (*options.format, options.bits, options.quality, f))
            return failure;
        common = f;
    }

    for (auto& input : options.inputs)
    {
        auto& item = items.emplace_back();
        item.input = input;
        auto extension = common ? common->extension() : input.getFileExtension();

        if (common)
            item.format = *common;
        else if (const auto own = formatNameOf (input); own.isEmpty())
            item.early = Failure::io ("input " + input.getFullPathName() + ": orvo-render does not write its format"
                                      " (" + (extension.isEmpty() ? juce::String ("no extension") : extension)
                                      + "); choose one with --format " + formatNames());
        else
            item.early = outputFormatNamed (own, options.bits, options.quality, item.format);

        // Adding the path tells which input is meant. For example, --bits 32 does not suit a FLAC
        // input, so that file fails while WAV inputs beside it are still rendered.
        if (item.early.kind == Failure::Kind::usage)   // bits or quality the input's own format cannot take
            item.early = Failure::io ("input " + input.getFullPathName() + ": " + item.early.message);

        // With --format flac, take.wav becomes take.flac in the folder; without it the input's
        // extension is kept as spelled.
        item.output = options.outDir->getChildFile (input.getFileNameWithoutExtension() + extension);
    }

    // Nothing runs when an output would destroy an input or another output.
    std::map<juce::String, const Item*> byOutput;
    for (auto& item : items)
    {
        const auto destination = orvo::StagedFile::destinationOf (item.output);
        // emplace keeps the first item for a path, so a clash can name both inputs: a/take.wav and
        // b/take.wav would both become take.wav.
        if (auto [at, added] = byOutput.emplace (destination.getFullPathName(), &item); ! added)
            return Failure::usage ("input " + item.input.getFullPathName() + " and input " + at->second->input.getFullPathName()
                                   + " would both be written to " + item.output.getFullPathName());

        const auto destroys = [&] (const juce::File& other)
        {
            return destination == orvo::StagedFile::destinationOf (other) || sameFile (destination, other);
        };
        // The item's own input is compared too, which catches an --out-dir that is the input's own
        // folder when the extension stays the same.
        for (auto& other : items)
            if (destroys (other.input))
                return Failure::usage ("output " + item.output.getFullPathName() + ": the same file as input "
                                       + other.input.getFullPathName() + "; it would be destroyed");

        for (auto& [file, option] : settingsInputs (options))
            if (destroys (file))
                return Failure::usage ("output " + item.output.getFullPathName() + ": the same file as " + option + " "
                                       + file.getFullPathName() + "; it would be destroyed");
    }
    return {};
}

// Renders one item on the worker's own processor. The commit comes last, after the render and
// finish have succeeded; each failure before it returns without committing.
Failure renderOne (OrvoAudioProcessor& processor, Item& item, const RenderOptions& options)
{
    if (item.early)
        return item.early;

    auto settings = renderSettingsFor (options, item.format);
    // The job counts into the item itself, which runBatch keeps alive until the workers are
    // joined.
    settings.framesDone = &item.done;

    RenderJob job;
    if (auto failure = job.open (item.input, options.cv))
        return failure;
    item.total = job.totalFrames (processor, settings);

    StagedOutputs outputs;
    if (auto failure = outputs.check (item.output, "output"))
        return failure;

    auto& staged = outputs.open (item.output);
    RenderStats stats;
    if (auto failure = job.run (processor, settings, staged, stats))
        return failure;
    if (auto failure = outputs.finish (staged))
        return failure;
    return outputs.commit();
}

// What the workers tell the thread that prints.
struct Board
{
    // Guards every other member while workers run; after the join the counts are read without it.
    std::mutex lock;
    std::condition_variable changed;
    std::deque<juce::String> lines;
    int workersLeft = 0, failed = 0, written = 0;
    Failure interrupted;
};
} // namespace

Failure runBatch (const RenderOptions& options)
{
    const auto started = juce::Time::getHighResolutionTicks();

    if (! options.outDir->isDirectory())
        return Failure::io ("--out-dir " + options.outDir->getFullPathName() + ": "
                            + (options.outDir->exists() ? "not a folder" : "no such folder"));

    std::deque<Item> items;
    if (auto failure = plan (options, items))
        return failure;

    // hardware_concurrency may return 0 when it cannot tell, hence the minimum of 1. With 8 cores
    // and 3 inputs, 3 workers are planned.
    const int cores = (int) juce::jmax (1u, std::thread::hardware_concurrency());
    const int workers = juce::jmin (options.jobs.value_or (cores), (int) items.size());

    // The processors are made and set up here, on the thread that runs the framework's
    // messages; each worker starts as soon as its processor is ready.
    std::vector<std::unique_ptr<OrvoAudioProcessor>> processors;
    // The first processor is made ahead of the others because the settings are checked against its
    // parameters. The check runs once, the apply once per processor.
    processors.push_back (std::make_unique<OrvoAudioProcessor>());
    SettingsPlan settings;
    if (auto failure = settings.check (options, processors[0]->apvts))
        return failure;
    if (auto failure = settings.apply (*processors[0]))
        return failure;

    if (options.listParams)
        if (auto failure = printToStandardOutput (parameterTable (*processors[0])))
            return failure;
    if (options.listPresets)
        if (auto failure = printToStandardOutput (presetTable()))
            return failure;

    // The workers hold references to these locals, so nothing may return between starting the
    // first thread and joining them all.
    Board board;
    std::atomic<size_t> next { 0 };
    std::atomic<bool> stop { false };
    std::vector<std::thread> threads;
    Failure setUp;

    const auto work = [&] (OrvoAudioProcessor& processor)
    {
        // The stop conditions are tested before next++, so a worker that quits claims no item.
        // Each index goes to exactly one worker.
        for (size_t i; ! interruption() && ! stop && (i = next++) < items.size();)
        {
            const auto failure = renderOne (processor, items[i], options);
            if (failure)   // counted as done for the progress bar
                items[i].total = items[i].done = 1;
            const std::lock_guard<std::mutex> hold (board.lock);
            // An interruption is tested first because it is a failure as well, yet it must not be
            // counted or printed as a failed file.
            if (failure.kind == Failure::Kind::interrupted)
                board.interrupted = failure;
            else if (failure)
                board.lines.push_back (failure.message), ++board.failed;
            else
                ++board.written;
            board.changed.notify_all();
        }
        const std::lock_guard<std::mutex> hold (board.lock);
        --board.workersLeft;
        board.changed.notify_all();
    };

    for (int w = 0; w < workers && ! interruption(); ++w)
    {
        if (w > 0)
        {
            processors.push_back (std::make_unique<OrvoAudioProcessor>());
            if ((setUp = settings.apply (*processors.back())))
            {
                // Workers already running finish their current file, then take no more.
                stop = true;
                break;
            }
        }
        {
            const std::lock_guard<std::mutex> hold (board.lock);
            // Counted before the thread starts, so the printing loop cannot see 0 while a worker
            // is about to begin, and a quick worker cannot decrement first.
            ++board.workersLeft;
        }
        // The reference stays valid when the vector grows: only the unique_ptr moves, not the
        // processor.
        threads.emplace_back (work, std::ref (*processors.back()));
    }

    ProgressBar progress (! options.quiet && ProgressBar::stderrIsTerminal());
    for (bool running = true; running;)
    {
        std::deque<juce::String> lines;
        {
            std::unique_lock<std::mutex> hold (board.lock);
            // The timeout also serves as the redraw interval, since frame counts change without a
            // notification. An early wake only redraws sooner.
            board.changed.wait_for (hold, std::chrono::milliseconds (100));
            // Lines are taken and the worker count read under one lock. A worker posts its
            // messages before it leaves the count, so the pass that sees 0 also has the last
            // lines.
            std::swap (lines, board.lines);
            running = board.workersLeft > 0;
        }

        if (! lines.empty())
            progress.finish();
        for (auto& line : lines)
            printError (line);

        // The mean of the files' own fractions, whatever their lengths: with four files, two
        // finished, one halfway and one waiting, 2.5 / 4 gives 0.625.
        double fraction = 0.0;
        for (auto& item : items)
            if (const auto total = item.total.load(); total > 0)
                fraction += juce::jmin (1.0, (double) item.done.load() / (double) total);
        progress.update (fraction / (double) items.size());
    }
    progress.finish();

    for (auto& t : threads)
        t.join();

    if (setUp)
        return setUp;

    const auto count = juce::String ((int) items.size());
    // Covers an interruption that came between files, when no render returned it.
    if (! board.interrupted && interruption())
        board.interrupted = interruption();
    // Keeps the message up to its first semicolon, or all of it when there is none, and adds the
    // batch's own count.
    if (board.interrupted)
        return Failure::interrupted (board.interrupted.message.upToFirstOccurrenceOf (";", false, false) + "; "
                                     + juce::String (board.written) + " of " + count
                                     + " files were written, no file was left partly written", board.interrupted.signal);

    if (options.stats)
    {
        juce::int64 frames = 0;
        for (auto& item : items)
            frames += item.done.load();
        printError (juce::String (board.written) + " files, " + juce::String (frames) + " sample frames in "
                    + juce::String (juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - started), 3)
                    + " s with " + juce::String (workers) + " workers");
    }

    // The separate messages were printed as they came, so this is only the summary.
    if (board.failed > 0)
        return Failure::io (juce::String (board.failed) + " of " + count + " files failed");
    return {};
}
} // namespace orvoRender
