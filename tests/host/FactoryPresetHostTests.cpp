// The factory presets where hosts look for them: the LV2 bundle's presets and the
// .vstpreset files, loaded into the built plug-in through the framework's hosting, give
// exactly the state that choosing the preset on the panel gives.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <set>

namespace
{
constexpr int numPresets = 152;

// The build's files, unless the environment names others (a package's unpacked tree).
// An LV2 copy in a default folder would stand in for the bundle: the Host tests refuse that.
juce::String path (const char* variable, const char* built)
{
    const char* named = std::getenv (variable);
    return juce::String (named != nullptr && *named != 0 ? named : built);
}

// What a processor state blob holds: every parameter's stored text and factoryProgram.
struct Settings
{
    std::map<juce::String, juce::String> values;
    juce::String factoryProgram;
};

std::optional<Settings> settingsIn (const juce::MemoryBlock& blob)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    if (xml == nullptr || ! xml->hasTagName ("PARAMETERS"))
        return std::nullopt;

    Settings settings;
    settings.factoryProgram = xml->getStringAttribute ("factoryProgram");
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        settings.values[param->getStringAttribute ("id")] = param->getStringAttribute ("value");
    return settings;
}

::testing::AssertionResult sameSettings (const std::optional<Settings>& actual, const Settings& expected)
{
    if (! actual)
        return ::testing::AssertionFailure() << "no readable processor state";

    juce::StringArray differences;
    if (actual->factoryProgram != expected.factoryProgram)
        differences.add ("factoryProgram " + actual->factoryProgram.quoted() + " instead of " + expected.factoryProgram.quoted());

    for (const auto& [id, value] : expected.values)
    {
        const auto found = actual->values.find (id);
        const auto got = found == actual->values.end() ? juce::String ("nothing") : found->second;
        if (got != value)
            differences.add (id + " " + got + " instead of " + value);
    }
    if (actual->values.size() != expected.values.size())
        differences.add (juce::String ((int) actual->values.size()) + " parameters instead of " + juce::String ((int) expected.values.size()));

    if (differences.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differences.joinIntoString ("; ");
}

struct PanelPreset
{
    int id = 0;
    juce::String name;
    Settings settings;
};

// Every preset as the real panel applies it, from a helper that links the processor.
const std::vector<PanelPreset>& panelPresets()
{
    static const auto presets = []
    {
        std::vector<PanelPreset> result;
        juce::ChildProcess helper;
        if (! helper.start (juce::StringArray { ORVO_PANEL_PRESETS }, juce::ChildProcess::wantStdOut))
            return result;

        for (const auto& line : juce::StringArray::fromLines (helper.readAllProcessOutput()))
        {
            const auto itemText = line.upToFirstOccurrenceOf ("\t", false, false); // "3  Dark BBD"
            juce::MemoryBlock blob;
            if (line.isEmpty() || ! blob.fromBase64Encoding (line.fromFirstOccurrenceOf ("\t", false, false)))
                continue;
            if (auto settings = settingsIn (blob))
                result.push_back ({ itemText.getIntValue(), itemText.fromFirstOccurrenceOf ("  ", false, false), *settings });
        }
        return result;
    }();
    return presets;
}

juce::MemoryBlock hostedState (juce::AudioPluginInstance& p)
{
    juce::MemoryBlock state;
    p.getStateInformation (state);
    return state;
}

// The processor's own blob inside the LV2 host's saved state.
juce::MemoryBlock processorBlobInLv2 (juce::AudioPluginInstance& p)
{
    const auto text = hostedState (p).toString();
    juce::MemoryBlock blob;
    blob.fromBase64Encoding (text.fromFirstOccurrenceOf (":StateString> \"", false, false).upToFirstOccurrenceOf ("\"", false, false));
    return blob;
}

// The component state inside the VST3 host's saved state: the processor's blob, then the
// wrapper's private data, which the blob's own length field lets a reader skip.
juce::MemoryBlock componentStateInVst3 (juce::AudioPluginInstance& p)
{
    const auto state = hostedState (p);
    juce::MemoryBlock component;
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
        if (auto* child = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (child->getAllSubText());
    return component;
}

// A .vstpreset's class ID and the chunk its list names "Comp".
struct Vst3PresetFile
{
    juce::String classId;
    juce::MemoryBlock component;
};

std::optional<Vst3PresetFile> readVst3Preset (const juce::MemoryBlock& data)
{
    const auto* bytes = static_cast<const char*> (data.getData());
    const auto size = (juce::int64) data.getSize();
    if (size < 48 || std::memcmp (bytes, "VST3", 4) != 0)
        return std::nullopt;

    const auto list = (juce::int64) juce::ByteOrder::littleEndianInt64 (bytes + 40);
    if (list < 48 || list + 8 > size || std::memcmp (bytes + list, "List", 4) != 0)
        return std::nullopt;

    const auto entries = (juce::int64) juce::ByteOrder::littleEndianInt (bytes + list + 4);
    for (juce::int64 i = 0; i < entries && list + 8 + 20 * (i + 1) <= size; ++i)
    {
        const auto* entry = bytes + list + 8 + 20 * i;
        const auto offset = (juce::int64) juce::ByteOrder::littleEndianInt64 (entry + 4);
        const auto length = (juce::int64) juce::ByteOrder::littleEndianInt64 (entry + 12);
        if (std::memcmp (entry, "Comp", 4) == 0 && offset >= 0 && length >= 0 && offset + length <= size)
            return Vst3PresetFile { juce::String (bytes + 8, 32), juce::MemoryBlock (bytes + offset, (size_t) length) };
    }
    return std::nullopt;
}

// The framework's VST3 preset helpers, reached through the instance's extensions.
struct Vst3Presets final : juce::ExtensionsVisitor
{
    std::function<void (const VST3Client&)> use;
    void visitVST3Client (const VST3Client& client) override    { use (client); }
};

class FactoryPresetsInHosts : public ::testing::Test
{
protected:
    // The format stays with the fixture: the instance must not outlive it.
    std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormat* newFormat, const juce::String& location)
    {
        format.reset (newFormat);
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, location);
        if (found.size() != 1)
            return nullptr;

        juce::String error;
        auto instance = format->createInstanceFromDescription (*found[0], 48000.0, 512, error);
        if (instance != nullptr)
            instance->prepareToPlay (48000.0, 512);
        return instance;
    }

    void SetUp() override
    {
        ASSERT_EQ ((int) panelPresets().size(), numPresets) << "the panel helper gave no complete list";
    }

    std::unique_ptr<juce::AudioPluginFormat> format;
};

TEST_F (FactoryPresetsInHosts, Lv2BundleOffersEveryPresetByNameWithThePanelsState)
{
    // The LV2 host ignores LV2_PATH: point it at the bundle's folder.
    auto* lv2 = new juce::LV2PluginFormat();
    lv2->searchPathsForPlugins (juce::FileSearchPath (juce::File (path ("ORVO_LV2_BUNDLE", ORVO_LV2_BUNDLE)).getParentDirectory().getFullPathName()), false);
    auto plugin = load (lv2, ORVO_LV2_URI);
    ASSERT_NE (plugin, nullptr);

    // The host lists the bundle's presets as its programs; the wrapper's unnamed one is gone.
    ASSERT_EQ (plugin->getNumPrograms(), numPresets);
    std::map<juce::String, int> programByName;
    for (int program = 0; program < numPresets; ++program)
        programByName[plugin->getProgramName (program)] = program;

    for (const auto& preset : panelPresets())
    {
        SCOPED_TRACE (preset.name.toStdString());
        const auto found = programByName.find (preset.name);
        ASSERT_NE (found, programByName.end()) << "not offered by the host";

        // One after another on one instance, as a user browses them.
        plugin->setCurrentProgram (found->second);
        EXPECT_TRUE (sameSettings (settingsIn (processorBlobInLv2 (*plugin)), preset.settings));
    }
}

TEST_F (FactoryPresetsInHosts, Vst3PresetFilesLoadThePanelsState)
{
    auto plugin = load (new juce::VST3PluginFormat(), path ("ORVO_VST3_BUNDLE", ORVO_VST3_BUNDLE));
    ASSERT_NE (plugin, nullptr);

    const juce::File folder (path ("ORVO_VST3_PRESETS", ORVO_VST3_PRESETS));
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*.vstpreset"), numPresets);

    for (const auto& preset : panelPresets())
    {
        SCOPED_TRACE (preset.name.toStdString());
        // Named by the preset; a slash can't be in a file name.
        const auto file = folder.getChildFile (preset.name.replace (" / ", " - ") + ".vstpreset");
        juce::MemoryBlock data;
        ASSERT_TRUE (file.loadFileAsData (data)) << file.getFullPathName();

        bool loaded = false;
        juce::MemoryBlock saved;
        Vst3Presets visitor;
        visitor.use = [&] (const juce::ExtensionsVisitor::VST3Client& client)
        {
            loaded = client.setPreset (data);
            saved = client.getPreset();
        };
        plugin->getExtensions (visitor);
        ASSERT_TRUE (loaded) << "the host's preset loader refused the file";

        const auto component = componentStateInVst3 (*plugin);
        EXPECT_TRUE (sameSettings (settingsIn (component), preset.settings));

        // The file is what the host itself writes for that state: the same class ID and
        // the component state byte for byte as the wrapper writes it.
        const auto ours = readVst3Preset (data);
        const auto hosts = readVst3Preset (saved);
        ASSERT_TRUE (ours && hosts);
        EXPECT_EQ (ours->classId, hosts->classId);
        EXPECT_TRUE (ours->component == hosts->component);
        EXPECT_TRUE (ours->component == component);
    }
}
} // namespace
