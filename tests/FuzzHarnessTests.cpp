#include <gtest/gtest.h>

#include "../fuzz/FuzzHarness.h"

#include <functional>

// The fuzzers keep one processor and reset it before each input; these tests show
// that the reset leaves nothing behind: after every input of a sequence the
// persistent processor and a freshly constructed one hold the same values, save
// the same state and render the same block.
namespace
{
using Bytes = juce::MemoryBlock;
using Apply = std::function<void (OrvoAudioProcessor&, const Bytes&)>;

juce::File fuzzFolder()
{
    return juce::File (ORVO_TEST_DATA).getParentDirectory().getSiblingFile ("fuzz");
}

// The committed seeds of one fuzzer, in name order.
std::vector<std::pair<juce::String, Bytes>> seeds (const char* target)
{
    auto files = fuzzFolder().getChildFile ("corpus").getChildFile (target).findChildFiles (juce::File::findFiles, false);
    files.sort();
    std::vector<std::pair<juce::String, Bytes>> out;
    for (const auto& f : files)
    {
        Bytes b;
        f.loadFileAsData (b);
        out.emplace_back (f.getFileName(), b);
    }
    return out;
}

Bytes stateOf (OrvoAudioProcessor& p)
{
    Bytes b;
    p.getStateInformation (b);
    return b;
}

// The saved state as a string, so that a difference prints readably.
std::string savedText (OrvoAudioProcessor& p)
{
    const auto b = stateOf (p);
    return std::string (static_cast<const char*> (b.getData()), b.getSize());
}

Bytes fromText (const juce::String& text)
{
    return Bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// A processor far from its defaults, with a preset choice and foreign content in its tree.
OrvoAudioProcessor& unusual (OrvoAudioProcessor& p)
{
    for (auto* param : p.getParameters())
        param->setValueNotifyingHost (0.77f);
    p.apvts.state.setProperty ("factoryProgram", 9, nullptr);
    p.apvts.state.setProperty ("custom", "kept", nullptr);
    p.apvts.state.appendChild (juce::ValueTree ("NOTE").setProperty ("text", "hello", nullptr), nullptr);
    return p;
}

std::vector<float> normalisedValues (OrvoAudioProcessor& p)
{
    std::vector<float> v;
    for (auto* param : p.getParameters())
        v.push_back (param->getValue());
    return v;
}

std::vector<float> samples (const juce::AudioBuffer<float>& b)
{
    std::vector<float> v;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        v.insert (v.end(), b.getReadPointer (ch), b.getReadPointer (ch) + b.getNumSamples());
    return v;
}

// Runs every input through one harness and through a fresh processor each, comparing
// bit for bit after each input. The sequence runs forwards and backwards so that
// every input follows a different one.
void expectResetIsComplete (const std::vector<std::pair<juce::String, Bytes>>& inputs, const Apply& apply)
{
    orvo::fuzz::Harness harness;

    std::vector<size_t> order;
    for (size_t i = 0; i < inputs.size(); ++i)
        order.push_back (i);
    for (size_t i = inputs.size(); i-- > 0;)
        order.push_back (i);

    for (const auto i : order)
    {
        const auto& bytes = inputs[i].second;
        SCOPED_TRACE (inputs[i].first.toStdString());

        OrvoAudioProcessor fresh;
        fresh.prepareToPlay (orvo::fuzz::sampleRate, orvo::fuzz::blockSize);
        apply (fresh, bytes);

        harness.run ([&] (OrvoAudioProcessor& p) { apply (p, bytes); },
                     [&] (OrvoAudioProcessor& reused)
                     {
                         EXPECT_TRUE (orvo::fuzz::sameBits (harness.values(), orvo::fuzz::valuesOf (fresh)));
                         EXPECT_EQ (normalisedValues (reused), normalisedValues (fresh));
                         EXPECT_EQ (savedText (reused), savedText (fresh));
                         EXPECT_EQ (samples (harness.render()), samples (orvo::fuzz::renderBlock (fresh)));
                     });
    }
}

TEST (FuzzHarness, ResetMatchesAFreshProcessorForHostState)
{
    auto inputs = seeds ("state");
    ASSERT_FALSE (inputs.empty());

    OrvoAudioProcessor source;
    inputs.emplace_back ("unusual", stateOf (unusual (source)));
    inputs.emplace_back ("not a state", fromText ("VC2!nothing here"));
    inputs.emplace_back ("empty", Bytes());

    expectResetIsComplete (inputs, [] (OrvoAudioProcessor& p, const Bytes& b)
                           { orvo::fuzz::applyState (p, static_cast<const uint8_t*> (b.getData()), b.getSize()); });
}

TEST (FuzzHarness, ResetMatchesAFreshProcessorForPresetFiles)
{
    auto inputs = seeds ("preset");
    ASSERT_FALSE (inputs.empty());

    OrvoAudioProcessor source;
    inputs.emplace_back ("unusual", fromText (unusual (source).apvts.copyState().createXml()->toString()));
    inputs.emplace_back ("empty", Bytes());

    const auto file = orvo::fuzz::scratchFile();
    expectResetIsComplete (inputs, [&] (OrvoAudioProcessor& p, const Bytes& b)
                           { orvo::fuzz::applyPresetFile (p, file.getFile(), static_cast<const uint8_t*> (b.getData()), b.getSize()); });
}
} // namespace
