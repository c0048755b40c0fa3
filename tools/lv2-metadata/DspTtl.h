#pragma once

#include <string>
#include <vector>

namespace lv2Metadata
{
// Mends one subject block of a generated dsp.ttl (text between blank lines): choice scale
// points written normalised, the plug-in's classes, and empty contact URIs. Returns true
// if the block changed.
bool mendDspBlock (std::string& block, const std::vector<std::string>& classes);
}
