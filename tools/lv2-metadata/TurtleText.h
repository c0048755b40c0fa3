#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lv2Metadata
{
std::optional<std::string> readTextFile (const std::string& path);
bool writeTextFile (const std::string& path, const std::string& text);

// The subject blocks of a Turtle file as the wrapper writes it: text up to and including
// each blank line, so that joining the blocks gives the text back.
std::vector<std::string> splitBlocks (const std::string& text);

// A Turtle string literal, quotes included.
std::string quoted (const std::string& text);
}
