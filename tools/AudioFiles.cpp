#include "AudioFiles.h"

namespace orvoRender
{
Failure openAudio (const juce::File& file, const juce::String& role, std::unique_ptr<juce::AudioFormatReader>& reader)
{
    const auto path = file.getFullPathName();

    if (! file.existsAsFile())
        return Failure::io (role + " " + path + ": no such file");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // Direct initialisation takes both the raw pointer of JUCE 7 and a unique_ptr.
    reader = std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));

    if (reader == nullptr)
        return Failure::io (role + " " + path + ": not a readable WAV, AIFF or FLAC file");

    if (reader->numChannels < 1 || reader->numChannels > 2)
        return Failure::io (role + " " + path + ": has " + juce::String (reader->numChannels)
                            + " channels; mono or stereo only");

    if (! (reader->sampleRate >= 1000.0 && reader->sampleRate <= 768000.0))
        return Failure::io (role + " " + path + ": unusable sample rate " + juce::String (reader->sampleRate));

    return {};
}

Failure createWavWriter (const juce::File& file, double sampleRate, int numChannels, int bits,
                         std::unique_ptr<juce::AudioFormatWriter>& writer)
{
    const auto fail = [&] { return Failure::io ("cannot write " + file.getFullPathName()); };

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream> (file);
    if (! static_cast<juce::FileOutputStream&> (*stream).openedOk())
        return fail();

   #if JUCE_VERSION >= 0x080009
    const auto options = juce::AudioFormatWriterOptions{}
                             .withSampleRate (sampleRate)
                             .withNumChannels (numChannels)
                             .withBitsPerSample (bits)
                             .withSampleFormat (bits == 32 ? juce::AudioFormatWriterOptions::SampleFormat::floatingPoint
                                                           : juce::AudioFormatWriterOptions::SampleFormat::integral);
    writer = wav.createWriterFor (stream, options);
   #else
    // The writer owns the stream only when it succeeds.
    writer.reset (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bits, {}, 0));
    if (writer != nullptr)
        stream.release();
   #endif

    return writer != nullptr ? Failure {} : fail();
}

Failure writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bits)
{
    std::unique_ptr<juce::AudioFormatWriter> writer;
    if (auto failure = createWavWriter (file, sampleRate, buffer.getNumChannels(), bits, writer))
        return failure;

    if (! writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()) || ! writer->flush())
        return Failure::io ("cannot write " + file.getFullPathName());
    return {};
}
} // namespace orvoRender
