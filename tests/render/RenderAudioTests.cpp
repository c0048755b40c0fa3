/*
 * Runs the render tool on sound files written to a temporary folder and judges it by the file it
 * leaves. In each test a generated signal goes to disk through writeAudio, renderWith passes it to
 * the tool with the options under test, and the samples read back are compared with the input,
 * with another render or with an expected length. Renders in one test share a folder and often an
 * output name, so a result must be in memory before the next run overwrites it; renderWith sees to
 * that by returning the samples themselves.
 */
#include "RenderTestSupport.h"

using namespace renderTest;

namespace
{
juce::String path (const juce::File& f)   { return f.getFullPathName(); }

// A non-zero exit is recorded with the tool's output but does not end the test: gtest's ASSERT_
// macros return void, so they cannot be used in a function that returns a value.
Audio renderWith (const TempFolder& dir, const juce::File& in, const char* outName, juce::StringArray options)
{
    // The paths go in at 0 and then 1, so the command line reads IN OUT followed by the caller's
    // options.
    const auto out = dir / outName;
    options.insert (0, path (in));
    options.insert (1, path (out));
    const auto run = runTool (options, dir.get());
    EXPECT_EQ (run.exitCode, 0) << run.output;
    return readAudio (out);
}
} // namespace

// With the mix fully dry and the output at unity, every mode hands back its input untouched.
TEST (RenderAudio, DryMixReturnsTheInput)
{
    struct Case { int inputChannels; const char* mode; };
    // effectMode is given both as an index and as the choice's text, and with mono as well as
    // stereo input.
    const Case cases[] = { { 2, "0" }, { 2, "Flanger" }, { 2, "Vintage Ensemble" }, { 1, "BBD Delay" }, { 1, "2" } };

    TempFolder dir;
    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.inputChannels) + " channel(s), mode " + c.mode);
        const auto signal = testSignal (c.inputChannels, 48000.0, 0.5);
        writeAudio (dir / "in.wav", signal, 48000.0);

        // A tail of 0 keeps the output as long as the input, which lets the length check below be
        // exact.
        const auto out = renderWith (dir, dir / "in.wav", "out.wav",
                                     { "--set", "dryWet=0", "--set", "output=1", "--set", juce::String ("effectMode=") + c.mode,
                                       "--tail", "0" });

        // These two must stop the test on failure, because the loop below reads channels 0 and 1
        // over the signal's length.
        ASSERT_EQ (out.samples.getNumChannels(), 2);
        ASSERT_EQ (out.samples.getNumSamples(), signal.getNumSamples());
        // A mono input is expected on both output channels: with one input channel jmin (1, 0)
        // picks channel 0 for the right side too, while a stereo input gives jmin (1, 1), its own
        // right channel.
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_LT (maxDifference (out.samples, ch, signal, juce::jmin (ch, c.inputChannels - 1)), 1.0e-6f) << "channel " << ch;
    }
}

// Parameters that stay put give the same samples whatever the host's block size, down to the bit.
TEST (RenderAudio, BlockSizeDoesNotChangeTheOutput)
{
    TempFolder dir;
    writeAudio (dir / "in.wav", testSignal (2, 48000.0, 0.4), 48000.0);

    for (const char* mode : { "0", "1", "2" })
    {
        SCOPED_TRACE (juce::String ("mode ") + mode);
        const juce::StringArray settings { "--set", juce::String ("effectMode=") + mode, "--set", "imperfection=0.5",
                                           "--set", "shape=5", "--tail", "0.3" };
        // The reference leaves --block out, so it also ties the tool's default block size to the
        // explicit ones.
        const auto reference = renderWith (dir, dir / "in.wav", "ref.wav", settings);

        // The render is 33600 frames long (0.4 s plus a 0.3 s tail at 48 kHz). Neither 37 nor 4096
        // divides that, so the end falls inside a block: 4 frames into one of 37, 832 into one of
        // 4096.
        for (const char* block : { "1", "37", "4096" })
        {
            auto options = settings;
            options.addArray ({ "--block", block });
            EXPECT_TRUE (identical (renderWith (dir, dir / "in.wav", "blocks.wav", options).samples, reference.samples))
                << "block " << block;
        }
    }
}

// Formats and rates a user is likely to have: each renders at its own rate with the default tail.
TEST (RenderAudio, ReadsCommonFormatsAndRates)
{
    struct Case { double rate; const char* format; int channels; };
    const Case cases[] = { { 48000.0, "wav", 2 }, { 44100.0, "wav", 2 }, { 44100.0, "aiff", 1 },
                           { 48000.0, "flac", 2 }, { 96000.0, "wav", 1 } };

    TempFolder dir;
    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz " + c.format);
        // toRawUTF8 points into the temporary String, which lives until the end of this statement,
        // long enough for the path to be built.
        const auto in = dir / (juce::String ("in.") + c.format).toRawUTF8();
        const auto signal = testSignal (c.channels, c.rate, 0.3);
        writeAudio (in, signal, c.rate, c.format);

        const auto out = renderWith (dir, in, "out.wav", {});
        EXPECT_EQ (out.sampleRate, c.rate);
        EXPECT_EQ (out.samples.getNumChannels(), 2);
        // The default tail is 2.5 s at the file's own rate: 110250 extra frames at 44.1 kHz,
        // 240000 at 96 kHz.
        EXPECT_EQ (out.samples.getNumSamples(), signal.getNumSamples() + (int) std::lround (2.5 * c.rate));
        EXPECT_TRUE (allFinite (out.samples));
        // A silent render would pass every check above, so some level is required too.
        EXPECT_GT (out.samples.getMagnitude (0, out.samples.getNumSamples()), 0.05f);
    }
}

// --bits picks the sample format; --mono-out a single channel of (L + R) / 2; --tail the length.
TEST (RenderAudio, OutputFormatOptions)
{
    TempFolder dir;
    const auto signal = testSignal (2, 48000.0, 0.25);
    writeAudio (dir / "in.wav", signal, 48000.0);

    struct Case { juce::StringArray options; int bits; bool floating; int channels; double tail; };
    // Without options the file is 32-bit float stereo with the 2.5 s tail; 16 and 24 bits are
    // integer formats.
    const Case cases[] = {
        { {}, 32, true, 2, 2.5 },
        { { "--bits", "16", "--tail", "0.1" }, 16, false, 2, 0.1 },
        { { "--bits", "24", "--mono-out", "--tail", "0" }, 24, false, 1, 0.0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.options.joinIntoString (" "));
        const auto out = renderWith (dir, dir / "in.wav", "out.wav", c.options);
        EXPECT_EQ (out.bitsPerSample, c.bits);
        EXPECT_EQ (out.floatingPoint, c.floating);
        EXPECT_EQ (out.samples.getNumChannels(), c.channels);
        // Rounding keeps a product that lands just below a whole number from losing a frame; 0.1 s
        // is 4800 frames.
        EXPECT_EQ (out.samples.getNumSamples(), signal.getNumSamples() + (int) std::lround (c.tail * 48000.0));
    }

    // A dry mono render is the average of the two input channels.
    const auto mono = renderWith (dir, dir / "in.wav", "mono.wav",
                                  { "--mono-out", "--set", "dryWet=0", "--set", "output=1", "--tail", "0" });
    // Dry and at unity, the processor leaves the input alone, so only the fold to mono can change
    // the samples.
    juce::AudioBuffer<float> average (1, signal.getNumSamples());
    for (int i = 0; i < signal.getNumSamples(); ++i)
        average.setSample (0, i, (signal.getSample (0, i) + signal.getSample (1, i)) * 0.5f);
    EXPECT_LT (maxDifference (mono.samples, 0, average, 0), 1.0e-6f);
}

// The tempo reaches the processor through its play head: a tempo-locked delay moves with it,
// and 120 BPM is what the processor assumes without one.
TEST (RenderAudio, TempoReachesTheProcessor)
{
    TempFolder dir;
    writeAudio (dir / "in.wav", testSignal (2, 48000.0, 0.3), 48000.0);
    const juce::StringArray locked { "--set", "syncTime=6", "--set", "range=1", "--set", "dryWet=1", "--tail", "0.5" };

    // A null tempo leaves --tempo out altogether.
    auto at = [&] (const char* tempo)
    {
        auto options = locked;
        if (tempo != nullptr)
            options.addArray ({ "--tempo", tempo });
        return renderWith (dir, dir / "in.wav", "tempo.wav", options).samples;
    };

    const auto none = at (nullptr);
    EXPECT_TRUE (identical (at ("120"), none));
    // Without this check a tool that ignored --tempo would pass the one above.
    EXPECT_FALSE (identical (at ("200"), none));
}

// --cv feeds the "CV In" bus: the modulation follows it.
TEST (RenderAudio, CvFileFeedsTheCvBus)
{
    TempFolder dir;
    writeAudio (dir / "in.wav", testSignal (2, 48000.0, 0.3), 48000.0);
    // The CV lasts 0.1 s against 0.3 s of input; the length check at the end shows that a shorter
    // CV file does not shorten the render.
    juce::AudioBuffer<float> cv (2, 4800);   // stereo: only the first channel counts
    for (int i = 0; i < cv.getNumSamples(); ++i)
    {
        cv.setSample (0, i, 0.8f * (float) std::sin (i * 0.01));
        cv.setSample (1, i, 0.0f);
    }
    writeAudio (dir / "cv.wav", cv, 48000.0);

    const auto plain = renderWith (dir, dir / "in.wav", "plain.wav", { "--tail", "0" });
    const auto modulated = renderWith (dir, dir / "in.wav", "cv-out.wav", { "--cv", path (dir / "cv.wav"), "--tail", "0" });
    EXPECT_FALSE (identical (modulated.samples, plain.samples));
    EXPECT_EQ (modulated.samples.getNumSamples(), plain.samples.getNumSamples());
}
