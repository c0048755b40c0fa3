// orvo-render on a batch of 64 files of 10 s, on 1, 2, 4 … N workers: the files per second,
// the real-time factor of the whole batch and the speed-up over one worker. The built tool
// runs as a user runs it, reading and writing real files in a temporary folder.

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>
#include <sndfile.h>

#include <cmath>
#include <thread>
#include <vector>

#ifdef ORVO_RENDER_BINARY
namespace
{
// Measures one external process per benchmark run, from launch to exit, so the tool's start-up and
// file handling count towards the time. The inputs are created on first use and shared by later
// runs, while the outputs go to a subfolder removed after each run. The run with one worker leaves
// its time in oneWorkerSeconds for the later runs to divide by, so it has to come first.
constexpr int batchFiles = 64;
constexpr double fileSeconds = 10.0, rate = 48000.0;

// The 64 inputs, written once: stereo float WAV, each at its own pitch.
const juce::File& inputFolder()
{
    static const auto folder = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("orvo-batch-bench", "");
        f.createDirectory();
        const auto frames = (size_t) (rate * fileSeconds);
        std::vector<float> interleaved (frames * 2);
        for (int file = 0; file < batchFiles; ++file)
        {
            for (size_t i = 0; i < frames; ++i)
                for (size_t ch = 0; ch < 2; ++ch)
                {
                    const double t = (double) i / rate;
                    // Left and right lie 50 Hz apart: file 0 has 110 and 160 Hz, file 63 has 551
                    // and 601 Hz. The envelope restarts every half second and falls to about 0.05
                    // before the next pluck.
                    interleaved[i * 2 + ch] = (float) (0.4 * std::sin (6.283185307 * (110.0 + 7.0 * file + 50.0 * (double) ch) * t)
                                                       * std::exp (-std::fmod (t, 0.5) * 6.0));
                }
            SF_INFO info {};
            info.samplerate = (int) rate;
            info.channels = 2;
            info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
            if (auto* sf = sf_open (f.getChildFile ("in-" + juce::String (file) + ".wav").getFullPathName().toRawUTF8(), SFM_WRITE, &info))
            {
                sf_writef_float (sf, interleaved.data(), (sf_count_t) frames);
                sf_close (sf);
            }
        }
        return f;
    }();
    return folder;
}

// Zero means not measured yet, and batch then leaves out the speedup counter.
double oneWorkerSeconds = 0.0;

void batch (benchmark::State& state)
{
    const int workers = (int) state.range (0);
    const auto& folder = inputFolder();
    const auto out = folder.getChildFile ("out");
    out.createDirectory();

    juce::StringArray command { ORVO_RENDER_BINARY };
    for (int file = 0; file < batchFiles; ++file)
        command.add (folder.getChildFile ("in-" + juce::String (file) + ".wav").getFullPathName());
    command.addArray ({ "--out-dir", out.getFullPathName(), "-j", juce::String (workers), "--tail", "0", "--quiet" });

    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        juce::ChildProcess tool;
        // The exit code counts only once the process has ended, hence the order of the tests. The
        // wait is limited to ten minutes.
        if (! tool.start (command, 0) || ! tool.waitForProcessToFinish (600000) || tool.getExitCode() != 0)
            state.SkipWithError ("orvo-render failed");
        seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        state.SetIterationTime (seconds);
    }

    if (workers == 1)
        oneWorkerSeconds = seconds;
    state.counters["files_per_s"] = batchFiles / seconds;
    state.counters["realtime_x"] = batchFiles * fileSeconds / seconds;
    if (oneWorkerSeconds > 0.0)
        state.counters["speedup"] = oneWorkerSeconds / seconds;
    out.deleteRecursively();
}

void workerCounts (benchmark::internal::Benchmark* b)
{
    // hardware_concurrency may return 0 when the count is unknown. With 12 cores the loop adds 1,
    // 2, 4 and 8, then 12 follows; with 8 it stops at 4, so 8 is not added twice.
    const int cores = (int) std::max (1u, std::thread::hardware_concurrency());
    for (int n = 1; n < cores; n *= 2)
        b->Arg (n);
    b->Arg (cores);
}
} // namespace

BENCHMARK (batch)->Name ("Batch/64x10s/workers")->Apply (workerCounts)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);
#endif
