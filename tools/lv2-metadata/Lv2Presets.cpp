/*
 * Spreads the factory presets of an LV2 bundle over two files: the manifest gets a short entry for
 * each, and presets.ttl the same subject with its state. Both take the subject from
 * presetSubject(), so URIs and labels agree, and rdfs:seeAlso leads a host from the entry to the
 * state. Preset ids run from 1 to factory::highestId.
 */
#include "Lv2Presets.h"

#include "FactoryStates.h"
#include "TurtleText.h"
#include "panel/FactoryPresets.h"

namespace lv2Metadata
{
namespace
{
const std::string presetsFile = "presets.ttl";

// Leaves the subject open after a semicolon; the caller adds the last property and the closing
// full stop.
std::string presetSubject (const std::string& pluginUri, int id)
{
    return "<" + lv2PresetUri (pluginUri, id) + ">\n"
           "\ta pset:Preset ;\n"
           "\tlv2:appliesTo <" + pluginUri + "> ;\n"
           "\trdfs:label " + quoted (factory::presetName (id).toStdString()) + " ;\n";
}

// The manifest names each preset and where its state is, so a host can list them
// without reading the states.
std::string manifestWithPresets (const std::string& manifest, const std::string& pluginUri)
{
    std::string kept;
    // The text searched for is also what presetSubject() writes, so a second run removes the first
    // run's entries instead of doubling them.
    for (const auto& block : splitBlocks (manifest))
        if (block.find ("\ta pset:Preset") == std::string::npos)
            kept += block;

    // Trimming the end first keeps blank lines from piling up with each run.
    while (! kept.empty() && (kept.back() == '\n' || kept.back() == ' ' || kept.back() == '\t'))
        kept.pop_back();
    kept += "\n\n";

    for (int id = 1; id <= factory::highestId; ++id)
        kept += presetSubject (pluginUri, id) + "\trdfs:seeAlso <" + presetsFile + "> .\n\n";
    return kept;
}

// The wrapper stores the processor's blob under <plugin>:StateString as the framework's
// own base-64 text, and restores it from there when no program number is given.
std::string presetStates (const std::string& pluginUri)
{
    std::string text = "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                       "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                       "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                       "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n";

    for (int id = 1; id <= factory::highestId; ++id)
    {
        const auto encoded = factoryPresetState (id).toBase64Encoding().toStdString();
        text += presetSubject (pluginUri, id)
              + "\tstate:state [\n"
                "\t\t<" + pluginUri + ":StateString> " + quoted (encoded) + "\n"
                "\t] .\n\n";
    }
    return text;
}
} // namespace

std::string lv2PresetUri (const std::string& pluginUri, int id)
{
    return pluginUri + "/presets/" + std::to_string (id);
}

std::string writeLv2Presets (const std::string& bundleDir, const std::string& pluginUri)
{
    const auto manifestPath = bundleDir + "/manifest.ttl";
    const auto manifest = readTextFile (manifestPath);
    if (! manifest)
        return "cannot read " + manifestPath;

    // The states are written before the manifest that refers to them, so a failure here leaves the
    // manifest untouched.
    if (! writeTextFile (bundleDir + "/" + presetsFile, presetStates (pluginUri)))
        return "cannot write " + bundleDir + "/" + presetsFile;

    if (! writeTextFile (manifestPath, manifestWithPresets (*manifest, pluginUri)))
        return "cannot write " + manifestPath;

    return {};
}
}
