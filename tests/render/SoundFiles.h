#pragma once

#include "RenderTestSupport.h"

#include <sndfile.h>

#include <vector>

// Files read and written through libsndfile, as the tool reads and writes them.
namespace renderTest
{
struct SoundFile
{
    juce::AudioBuffer<float> samples;
    int sampleRate = 0, format = 0;
    bool opened = false;
};

inline SoundFile readSound (const juce::File& file)
{
    SoundFile out;
    SF_INFO info {};
    SNDFILE* f = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
    if (f == nullptr)
        return out;

    std::vector<float> interleaved;
    float chunk[4096];
    for (sf_count_t n; (n = sf_readf_float (f, chunk, 4096 / info.channels)) > 0;)
        interleaved.insert (interleaved.end(), chunk, chunk + n * info.channels);
    sf_close (f);

    const int frames = (int) interleaved.size() / info.channels;
    out.samples.setSize (info.channels, frames);
    for (int ch = 0; ch < info.channels; ++ch)
        for (int i = 0; i < frames; ++i)
            out.samples.setSample (ch, i, interleaved[(size_t) (i * info.channels + ch)]);
    out.sampleRate = info.samplerate;
    out.format = info.format;
    out.opened = true;
    return out;
}

// format: libsndfile's major format and encoding, e.g. SF_FORMAT_OGG | SF_FORMAT_VORBIS.
inline void writeSound (const juce::File& file, int format, const juce::AudioBuffer<float>& samples, int rate)
{
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = samples.getNumChannels();
    info.format = format;
    SNDFILE* f = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    ASSERT_NE (f, nullptr) << file.getFullPathName() << ": " << sf_strerror (nullptr);

    std::vector<float> interleaved ((size_t) (samples.getNumSamples() * info.channels));
    for (int ch = 0; ch < info.channels; ++ch)
        for (int i = 0; i < samples.getNumSamples(); ++i)
            interleaved[(size_t) (i * info.channels + ch)] = samples.getSample (ch, i);
    EXPECT_EQ (sf_writef_float (f, interleaved.data(), samples.getNumSamples()), samples.getNumSamples());
    sf_close (f);
}

// The first bytes of a file, as a file cut short in a copy or a download.
inline void cutCopy (const juce::File& from, const juce::File& to, double fraction)
{
    juce::MemoryBlock data;
    ASSERT_TRUE (from.loadFileAsData (data));
    ASSERT_TRUE (to.replaceWithData (data.getData(), (size_t) ((double) data.getSize() * fraction)));
}

// Root-mean-square of the difference between two channels, relative to the first's level.
inline double relativeError (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
{
    double error = 0.0, level = 0.0;
    for (int i = 0; i < juce::jmin (a.getNumSamples(), b.getNumSamples()); ++i)
    {
        const double x = a.getSample (channel, i), d = x - b.getSample (channel, i);
        error += d * d;
        level += x * x;
    }
    return level > 0.0 ? std::sqrt (error / level) : 1.0;
}
} // namespace renderTest
