// Whatever a host feeds in, the output stays finite and inside +-1, the published
// values stay finite, the meters fall again, and processBlock allocates nothing.
#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "TestHelpers.h"

#include <cmath>

namespace
{
using namespace orvo::test;

// Returns the sample for index i: two sines whose sum stays within 0.9 in size, broken at every
// multiple of 89 by a special value.
float hostileSample (int i)
{
    // The last two entries lie below the smallest normal float, about 1.18e-38, so denormals are
    // fed in along with NaN, the infinities and huge finite values.
    const float special[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 1e30f, -1e30f, 1e-40f, -1e-42f };
    // Index 0 gives NaN, 89 gives infinity, and 623 = 7 * 89 wraps round to NaN again.
    if (i % 89 == 0)
        return special[(i / 89) % 7];
    return 0.6f * std::sin (0.013f * (float) i) + 0.3f * std::sin (0.0021f * (float) i);
}

void expectPublishedFinite (const OrvoAudioProcessor& p)
{
    const auto& v = p.analysis().published;
    for (float x : { v.tubeGlow.load(), v.modValue.load(), v.inputPeak.load(), v.cvPeak.load(), v.outPeakL.load(),
                     v.outPeakR.load(), v.outLevel.load(), v.correlation.load(), v.sideAmount.load(), v.delayMs.load() })
        ASSERT_TRUE (std::isfinite (x));
}

// One continuous signal fed to a processor. Because position outlives each call to run, the signal
// goes on where it stopped, even after the test has prepared the processor again.
struct Stream
{
    OrvoAudioProcessor& p;
    int blockSize;
    int position = 0;

    // Renders numSamples through blocks of blockSize, cycling mode and range between blocks.
    void run (int numSamples, bool silent, int& blockCount)
    {
        // Holds at least one sample per channel, so a block size of 0 still has real channel
        // pointers to pass on. The third channel carries the CV input.
        auto buffer = makeBuffer (3, std::max (blockSize, 1), [] (int, int) { return 0.0f; });
        juce::MidiBuffer midi;
        // Whole blocks only, so the last one may pass numSamples: 8000 samples in blocks of 512
        // take 16 blocks, 8192 samples. With blockSize 0 the condition stays true and the break
        // below ends the loop.
        for (int done = 0; done < numSamples || blockSize == 0; done += std::max (blockSize, 1))
        {
            // Six blocks in a row meet every pairing of three modes and two ranges; a count of 4
            // gives mode 1 and range 1.
            setPlain (p, "effectMode", (float) (blockCount % 3));
            setPlain (p, "range", (float) ((blockCount / 3) % 2));
            ++blockCount;

            // The offset of 31 per channel keeps the special values apart: from position 0 they
            // first arrive at i = 0, 58 and 27.
            for (int ch = 0; ch < 3; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, silent ? 0.0f : hostileSample (position + i + 31 * ch));
            position += blockSize;

            // A view of buffer's memory, made before the counter starts so that only processBlock
            // is counted.
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 3, 0, blockSize);
            {
                CountAllocations counter;
                p.processBlock (block, midi);
                ASSERT_EQ (counter.count(), 0);
            }
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                {
                    const float y = block.getSample (ch, i);
                    ASSERT_TRUE (std::isfinite (y) && std::abs (y) <= 1.0f) << y << " at " << i;
                }
            expectPublishedFinite (p);
            // The caller keeps blockCount between runs, so the first run sends four empty blocks
            // and the next just one.
            if (blockSize == 0 && blockCount > 3)
                break;
        }
    }
};

TEST (HostileAudio, AnyRateAnyBlockAnyInput)
{
    const double rates[] = { 8000, 22050, 44100, 48000, 96000, 192000, 384000 };
    const int blockSizes[] = { 0, 1, 7, 512, 4097, 65536 };

    // The index is needed for the second rate: three places on, modulo seven, is always a
    // different entry, such as 48000 after 8000 or 22050 after 192000.
    for (size_t r = 0; r < std::size (rates); ++r)
        for (int blockSize : blockSizes)
        {
            SCOPED_TRACE (testing::Message() << rates[r] << " Hz, blocks of " << blockSize);
            OrvoAudioProcessor p;
            ASSERT_TRUE (p.getBus (true, 1)->enable());   // hostile CV too
            setPlain (p, "feedback", 1.0f);
            setPlain (p, "resonance", 1.0f);
            setPlain (p, "overdrive", 1.0f);
            setPlain (p, "inLevel", 1.0f);
            // The processor is told 512 samples, yet blocks of 4097 and 65536 follow and must not
            // allocate either.
            p.prepareToPlay (rates[r], 512);

            Stream stream { p, blockSize };
            int blocks = 0;
            const int length = std::max (3 * blockSize, (int) (rates[r] * 0.15));
            stream.run (length, false, blocks);

            // Another rate mid-stream, as a host does when the project rate changes.
            p.prepareToPlay (rates[(r + 3) % std::size (rates)], 512);
            stream.run (length, false, blocks);

            if (blockSize > 0)
            {
                const float before = p.analysis().published.inputPeak.load();
                const float sampleRate = p.getEngine().sampleRate;
                stream.run ((int) sampleRate, true, blocks);
                const float after = p.analysis().published.inputPeak.load();
                // (The output keeps ringing: feedback at 1 may self-oscillate, as it should.)
                EXPECT_LE (after, before * std::exp (-12.0f * 0.9f)) << "the input meter did not fall";
            }
        }
}
} // namespace

namespace
{
// A host that prepares with no usable rate still gets bounded output.
TEST (HostileAudio, UnusableSampleRateFallsBackToTheDefault)
{
    for (double rate : { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        OrvoAudioProcessor p;
        p.prepareToPlay (rate, 512);
        EXPECT_EQ (p.getEngine().sampleRate, 48000.0f) << rate;
        // 512 samples reach the multiples 0 to 445 of 89, so both channels meet the first six
        // special values.
        auto b = orvo::test::makeBuffer (2, 512, [] (int, int i) { return hostileSample (i); });
        orvo::test::processInBlocks (p, b, 512);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (b.getSample (ch, i)) && std::abs (b.getSample (ch, i)) <= 1.0f) << rate;
    }
}
} // namespace
