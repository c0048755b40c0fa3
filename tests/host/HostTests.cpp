// The built bundles, loaded the way a DAW loads them.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <tuple>
#include <map>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// The build's bundles, unless the environment names others (a package's unpacked tree).
juce::String bundle (const char* variable, const char* built)
{
    const char* named = std::getenv (variable);
    return juce::String (named != nullptr && *named != 0 ? named : built);
}

const juce::String vst3Bundle = bundle ("ORVO_VST3_BUNDLE", ORVO_VST3_BUNDLE);
const juce::String lv2Bundle = bundle ("ORVO_LV2_BUNDLE", ORVO_LV2_BUNDLE);

// Set by --installed: check the system-wide installation too.
bool checkInstalled = false;

struct Format
{
    const char* name;
    std::function<juce::AudioPluginFormat*()> create;
    juce::String location; // what findAllTypesForFile takes
};

juce::AudioPluginFormat* lv2Format()
{
    auto* format = new juce::LV2PluginFormat();
    // The LV2 host ignores LV2_PATH: point it at the bundle's folder.
    format->searchPathsForPlugins (juce::FileSearchPath (juce::File (lv2Bundle).getParentDirectory().getFullPathName()), false);
    return format;
}

const Format formats[] = {
    { "VST3", [] { return new juce::VST3PluginFormat(); }, vst3Bundle },
    { "LV2", lv2Format, ORVO_LV2_URI },
};

// The host-visible parameters, in host order, with their names.
const std::vector<std::pair<juce::String, juce::String>> hostParameters = {
    { "delayTime", "Delay Time" }, { "effectMode", "Effect Mode" }, { "feedback", "Feedback" },
    { "overdrive", "Tube Drive" }, { "colour", "Colour" }, { "inLevel", "Input Level" },
    { "modFreq", "LFO Rate" }, { "cvLevel", "Mod Depth" }, { "dryWet", "Mix" }, { "output", "Output" },
    { "range", "BBD Stage" }, { "cvSource", "CV Source" }, { "phaseInvert", "Out-of-Phase Chorus" },
    { "syncTime", "Delay sync" }, { "imperfection", "Clock noise" }, { "negative", "Negative FB" },
    { "resonance", "Resonance" }, { "width", "Width" }, { "fast", "Fast Hz" },
    { "offset1", "Tap 1" }, { "offset2", "Tap 2" }, { "offset3", "Tap 3" },
    { "offset4", "Tap 4" }, { "offset5", "Tap 5" }, { "offset6", "Tap 6" },
    { "bias", "Bias" }, { "warmth", "Warmth" }, { "tubeMix", "Tube mix" }, { "trim", "Tube level" },
    { "shape", "Waveform" }, { "sync", "LFO sync" }, { "phase", "Phase" }, { "stereo", "Stereo phase" },
    { "target", "Mod target" }, { "amount", "Amount" }, { "tubePath", "Tube path" },
    { "filterPath", "Filter path" }, { "cross", "Cross return" },
};

class Host : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        std::unique_ptr<juce::AudioPluginFormat> owned (GetParam().create());
        format = owned.get();
       #if JUCE_VERSION >= 0x08000b   // the owning overload, which deprecates the raw pointer
        manager.addFormat (std::move (owned));
       #else
        manager.addFormat (owned.release());
       #endif
        juce::OwnedArray<juce::PluginDescription> found;
        // The LV2 host has read its default folders already, and of two bundles with one
        // URI it keeps the first: an installed copy would stand in for the bundle under test.
        if (juce::String (GetParam().name) == "LV2")
            for (int i = 0; i < format->getDefaultLocationsToSearch().getNumPaths(); ++i)
            {
                const auto other = format->getDefaultLocationsToSearch()[i].getChildFile ("ORVO.lv2");
                ASSERT_TRUE (! other.exists() || other == juce::File (lv2Bundle))
                    << other.getFullPathName() << " would be loaded in place of " << lv2Bundle;
            }
        format->findAllTypesForFile (found, GetParam().location);
        ASSERT_EQ (found.size(), 1) << "no plug-in at " << GetParam().location;
        description = *found[0];
    }

    std::unique_ptr<juce::AudioPluginInstance> instantiate()
    {
        juce::String error;
        auto instance = manager.createPluginInstance (description, sampleRate, blockSize, error);
        EXPECT_TRUE (instance != nullptr) << error;
        if (instance != nullptr)
        {
            instance->setPlayConfigDetails (2, 2, sampleRate, blockSize);
            instance->prepareToPlay (sampleRate, blockSize);
        }
        return instance;
    }

    // Our own parameters by host name (VST3 adds "Bypass"; LV2 lists them alphabetically).
    static std::map<juce::String, juce::AudioProcessorParameter*> byName (juce::AudioPluginInstance& p)
    {
        std::map<juce::String, juce::AudioProcessorParameter*> result;
        for (auto* param : p.getParameters())
            result[param->getName (100)] = param;
        return result;
    }

    static void setPlain (juce::AudioProcessorParameter& param, float plainValue, float start, float end)
    {
        param.setValueNotifyingHost ((plainValue - start) / (end - start));
    }

    static juce::AudioBuffer<float> render (juce::AudioPluginInstance& p, const juce::AudioBuffer<float>& input)
    {
        juce::AudioBuffer<float> out (input);
        juce::MidiBuffer midi;
        for (int start = 0; start < out.getNumSamples(); start += blockSize)
        {
            const int n = juce::jmin (blockSize, out.getNumSamples() - start);
            juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), out.getNumChannels(), start, n);
            p.processBlock (block, midi);
        }
        return out;
    }

    // The LV2 host passes parameter changes along with a block: one block of silence delivers them.
    static void deliverChanges (juce::AudioPluginInstance& p)
    {
        juce::AudioBuffer<float> silence (2, blockSize);
        silence.clear();
        render (p, silence);
    }

    static juce::AudioBuffer<float> testSignal (int numSamples, float phase = 0.0f)
    {
        juce::AudioBuffer<float> b (2, numSamples);
        for (int i = 0; i < numSamples; ++i)
        {
            b.setSample (0, i, 0.6f * std::sin (0.031f * (float) i + phase));
            b.setSample (1, i, 0.95f * std::sin (0.017f * (float) i + phase));
        }
        return b;
    }

    juce::AudioPluginFormatManager manager;
    juce::AudioPluginFormat* format = nullptr; // owned by the manager
    juce::PluginDescription description;
};

TEST_P (Host, ReportsNameAndParametersInHostOrder)
{
    auto p = instantiate();
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (p->getName(), "ORVO");

    juce::StringArray names;
    for (auto* param : p->getParameters())
        names.add (param->getName (100));

    if (juce::String (GetParam().name) == "VST3")
    {
        ASSERT_EQ (names.size(), 39);
        EXPECT_EQ (names[38], "Bypass");
        for (size_t i = 0; i < hostParameters.size(); ++i)
            EXPECT_EQ (names[(int) i], hostParameters[i].second) << "index " << i;
    }
    else
    {
        // The wrapper's "enabled" port shows up as the host's bypass.
        ASSERT_EQ (names.size(), 39) << names.joinIntoString (", ").toStdString();
        for (auto& [id, name] : hostParameters)
            EXPECT_TRUE (names.contains (name)) << name;
    }
}

// Hosts sort their plug-in lists by these.
TEST_P (Host, FilesItselfAsADelayFromItsMaker)
{
    EXPECT_TRUE (description.category.containsIgnoreCase ("Delay")) << description.category;
    EXPECT_EQ (description.manufacturerName, "Kworbix Audio");
}

TEST_P (Host, DryMixAtUnityOutputReturnsTheInput)
{
    auto p = instantiate();
    ASSERT_NE (p, nullptr);
    auto params = byName (*p);
    setPlain (*params.at ("Mix"), 0.0f, 0.0f, 1.0f);
    setPlain (*params.at ("Output"), 1.0f, 0.0f, 1.0f);

    deliverChanges (*p);

    const auto in = testSignal (4 * blockSize);
    const auto out = render (*p, in);
    int compared = 0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < in.getNumSamples(); ++i)
            if (std::abs (in.getSample (ch, i)) < 0.9f)
            {
                ASSERT_EQ (out.getSample (ch, i), in.getSample (ch, i)) << "channel " << ch << " sample " << i;
                ++compared;
            }
    EXPECT_GT (compared, in.getNumSamples());
}

TEST_P (Host, StateMovesBetweenInstances)
{
    auto a = instantiate();
    ASSERT_NE (a, nullptr);
    auto pa = byName (*a);
    setPlain (*pa.at ("Feedback"), 0.77f, 0.0f, 1.0f);
    setPlain (*pa.at ("Effect Mode"), 2.0f, 0.0f, 2.0f);
    setPlain (*pa.at ("Width"), 1.5f, 0.0f, 2.0f);
    deliverChanges (*a);

    juce::MemoryBlock state;
    a->getStateInformation (state);

    auto b = instantiate();
    ASSERT_NE (b, nullptr);
    b->setStateInformation (state.getData(), (int) state.getSize());
    deliverChanges (*b);

    auto pb = byName (*b);
    for (auto& [id, name] : hostParameters)
        EXPECT_NEAR (pb.at (name)->getValue(), pa.at (name)->getValue(), 1e-6f) << name;
    EXPECT_NEAR (pb.at ("Feedback")->getValue(), 0.77f, 1e-6f);
}

// The processor's own state blob inside the LV2 host's saved preset.
std::unique_ptr<juce::XmlElement> processorStateInLv2 (juce::AudioPluginInstance& p)
{
    juce::MemoryBlock state;
    p.getStateInformation (state);
    const auto text = state.toString();
    const auto encoded = text.fromFirstOccurrenceOf (":StateString> \"", false, false).upToFirstOccurrenceOf ("\"", false, false);
    juce::MemoryBlock blob;
    if (! blob.fromBase64Encoding (encoded))
        return {};
    return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
}

// Each menu item of a choice parameter, picked by its text in the LV2 host, must
// reach the processor as its own index (the wrapper would otherwise send 0.5 for "Flanger").
TEST_P (Host, ChoiceItemsReachThePlugInByTheirIndex)
{
    if (juce::String (GetParam().name) != "LV2")
        GTEST_SKIP() << "the VST3 host offers no item texts";

    for (auto [name, id] : { std::pair { "Effect Mode", "effectMode" }, std::pair { "CV Source", "cvSource" } })
    {
        auto p = instantiate();
        ASSERT_NE (p, nullptr);
        auto* param = byName (*p).at (name);
        const auto items = param->getAllValueStrings();
        ASSERT_GE (items.size(), 3) << name;

        for (int index = 0; index < items.size(); ++index)
        {
            param->setValueNotifyingHost (param->getValueForText (items[index]));
            deliverChanges (*p);

            auto xml = processorStateInLv2 (*p);
            ASSERT_NE (xml, nullptr);
            auto* child = xml->getChildByAttribute ("id", id);
            ASSERT_NE (child, nullptr);
            EXPECT_EQ (child->getDoubleAttribute ("value"), (double) index) << name << " item " << items[index];
        }
    }
}

// After an install: both hosts find ORVO in the folders they search without being told.
TEST (Installed, HostsFindBothBundlesWhereTheyLook)
{
    if (! checkInstalled)
        GTEST_SKIP() << "run with --installed once ORVO is installed";

    juce::VST3PluginFormat vst3;
    juce::StringArray vst3Found;
    for (auto& path : vst3.searchPathsForPlugins (vst3.getDefaultLocationsToSearch(), true, false))
        if (juce::File (path).getFileName() == "ORVO.vst3")
            vst3Found.add (path);
    ASSERT_FALSE (vst3Found.isEmpty()) << "no ORVO.vst3 in " << vst3.getDefaultLocationsToSearch().toString();

    juce::LV2PluginFormat lv2;
    ASSERT_TRUE (lv2.searchPathsForPlugins (lv2.getDefaultLocationsToSearch(), true, false).contains (ORVO_LV2_URI))
        << "no " << ORVO_LV2_URI << " in " << lv2.getDefaultLocationsToSearch().toString();

    const std::pair<juce::AudioPluginFormat*, juce::String> found[] = { { &vst3, vst3Found[0] }, { &lv2, ORVO_LV2_URI } };
    for (auto [format, location] : found)
    {
        std::cout << format->getName() << ": " << location << std::endl;
        juce::OwnedArray<juce::PluginDescription> types;
        format->findAllTypesForFile (types, location);
        ASSERT_EQ (types.size(), 1) << location;
        EXPECT_EQ (types[0]->name, "ORVO");
        EXPECT_EQ (types[0]->manufacturerName, "Kworbix Audio");
    }
}

// Whatever an instance ran before (the defaults, as a host runs them before it restores a
// state, or another state), a state restored into it renders, once its controls have settled,
// what a fresh instance given the same state renders, bit for bit. The state holds the
// free-running sources (mod depth, clock noise) at zero and a delay below 1024 samples, where
// the bucket clock has an edge every sample. Silence after the restore empties the line and
// the loop, so from then on both hold the same but for their write positions and glides; then
// both hear the same signal. (The valves' followers and DC trackers, like any one-pole filter
// of the audio, stop some 700 dB down at values that depend on what they heard; the signal has
// no exact zero, so that every value it meets rounds those away.)
TEST_P (Host, RestoredStateRendersAsInAFreshInstance)
{
    const auto stateOf = [this] (std::initializer_list<std::tuple<const char*, float, float>> settings)
    {
        auto p = instantiate();
        juce::MemoryBlock state;
        if (p == nullptr)
            return state;
        auto params = byName (*p);
        for (auto& [name, plain, end] : settings)
            setPlain (*params.at (name), plain, 0.0f, end);
        deliverChanges (*p);
        p->getStateInformation (state);
        return state;
    };
    const auto target = stateOf ({ { "Effect Mode", 1.0f, 2.0f }, { "Feedback", 0.6f, 1.0f }, { "Mix", 0.7f, 1.0f },
                                   { "Negative FB", 1.0f, 1.0f }, { "Mod Depth", 0.0f, 1.0f }, { "Clock noise", 0.0f, 1.0f } });
    const auto other = stateOf ({ { "Effect Mode", 2.0f, 2.0f }, { "Feedback", 0.9f, 1.0f }, { "Colour", 0.2f, 1.0f },
                                  { "Tube Drive", 0.8f, 1.0f }, { "Mix", 0.3f, 1.0f }, { "Width", 1.7f, 2.0f } });
    ASSERT_GT (target.getSize(), 0u);
    ASSERT_GT (other.getSize(), 0u);

    const auto restore = [] (juce::AudioPluginInstance& p, const juce::MemoryBlock& state)
    {
        p.setStateInformation (state.getData(), (int) state.getSize());
    };
    const auto silence = [] (int numSamples)
    {
        juce::AudioBuffer<float> b (2, numSamples);
        b.clear();
        return b;
    };
    const auto signal = testSignal (40 * blockSize, 0.5f);

    auto fresh = instantiate();
    ASSERT_NE (fresh, nullptr);
    restore (*fresh, target);
    render (*fresh, silence (3 * blockSize));   // another write position than the others'
    const auto expected = render (*fresh, signal);

    const std::vector<const juce::MemoryBlock*> histories[] = { { nullptr }, { &target, &other } };
    for (auto& history : histories)
    {
        auto p = instantiate();
        ASSERT_NE (p, nullptr);
        for (auto* state : history)
        {
            if (state != nullptr)
                restore (*p, *state);
            render (*p, signal);
        }
        restore (*p, target);
        render (*p, silence ((int) (5.0 * sampleRate)));
        const auto out = render (*p, signal);

        const bool identical = out.getNumSamples() == expected.getNumSamples()
                               && std::memcmp (out.getReadPointer (0), expected.getReadPointer (0), sizeof (float) * (size_t) out.getNumSamples()) == 0
                               && std::memcmp (out.getReadPointer (1), expected.getReadPointer (1), sizeof (float) * (size_t) out.getNumSamples()) == 0;
        EXPECT_TRUE (identical) << (history.size() == 1 ? "after the defaults" : "after the state and another one");
    }
}

INSTANTIATE_TEST_SUITE_P (Bundles, Host, ::testing::ValuesIn (formats),
                          [] (const auto& test) { return std::string (test.param.name); });

} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    for (int i = 1; i < argc; ++i)
        checkInstalled = checkInstalled || juce::String (argv[i]) == "--installed";
    juce::ScopedJuceInitialiser_GUI gui;
    return RUN_ALL_TESTS();
}
