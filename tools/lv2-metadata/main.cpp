// The bundles' data the framework's wrappers don't write, made right after the build.
//
//   orvo-lv2-metadata BUNDLE.lv2 [class ...]   mends dsp.ttl (e.g. lv2:DelayPlugin) and
//                                              lists the factory presets in the bundle
//   orvo-lv2-metadata --vst3-presets FOLDER    writes one .vstpreset per factory preset

#include "DspTtl.h"
#include "Lv2Presets.h"
#include "TurtleText.h"
#include "Vst3Presets.h"

#include <juce_events/juce_events.h>

#include <cstdio>

namespace
{
int fail (const std::string& message)
{
    std::fprintf (stderr, "orvo-lv2-metadata: %s\n", message.c_str());
    return 1;
}

int mendDspTtl (const std::string& path, const std::vector<std::string>& classes)
{
    const auto text = lv2Metadata::readTextFile (path);
    if (! text)
        return fail ("cannot read " + path);

    std::string out;
    bool changed = false;
    for (auto& block : lv2Metadata::splitBlocks (*text))
    {
        changed = lv2Metadata::mendDspBlock (block, classes) || changed;
        out += block;
    }

    if (changed && ! lv2Metadata::writeTextFile (path, out))
        return fail ("cannot write " + path);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2 || (std::string (argv[1]) == "--vst3-presets" && argc != 3))
    {
        std::fprintf (stderr, "usage: %s BUNDLE.lv2 [class ...]\n       %s --vst3-presets FOLDER\n", argv[0], argv[0]);
        return 2;
    }

    // The parameter tree needs the message machinery.
    juce::ScopedJuceInitialiser_GUI framework;

    if (std::string (argv[1]) == "--vst3-presets")
    {
        const auto error = lv2Metadata::writeVst3Presets (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
        return error.isEmpty() ? 0 : fail (error.toStdString());
    }

    const std::string bundle = argv[1];
    if (const auto result = mendDspTtl (bundle + "/dsp.ttl", { argv + 2, argv + argc }); result != 0)
        return result;

    const auto error = lv2Metadata::writeLv2Presets (bundle, ORVO_LV2_URI);
    return error.empty() ? 0 : fail (error);
}
