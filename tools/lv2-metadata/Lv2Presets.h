#pragma once

#include <string>

namespace lv2Metadata
{
// Lists the factory presets in the bundle by name: every preset the wrapper's manifest
// lists (its one unnamed program) gives way to the factory presets, each holding the
// state string the wrapper restores, in presets.ttl. Returns an error message, or
// nothing on success. Running it again on the same bundle gives the same files.
std::string writeLv2Presets (const std::string& bundleDir, const std::string& pluginUri);

// Where a factory preset lives in the bundle's data.
std::string lv2PresetUri (const std::string& pluginUri, int id);
}
