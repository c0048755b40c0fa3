/*
 * Reads, splits, quotes and writes Turtle as plain strings, without parsing it. Files are opened
 * in binary mode, so line ends pass through unchanged.
 */
#include "TurtleText.h"

#include <fstream>
#include <sstream>

namespace lv2Metadata
{
std::optional<std::string> readTextFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
        return std::nullopt;
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

bool writeTextFile (const std::string& path, const std::string& text)
{
    std::ofstream file (path, std::ios::binary | std::ios::trunc);
    file << text;
    // Closing flushes the buffer, so a write that fails only then still shows in the stream's
    // state.
    file.close();
    return static_cast<bool> (file);
}

std::vector<std::string> splitBlocks (const std::string& text)
{
    std::vector<std::string> blocks;
    for (size_t start = 0; start < text.size();)
    {
        auto end = text.find ("\n\n", start);
        // "a\n\nb" gives "a\n\n" and "b": a last block without a blank line runs to the end of the
        // text. Empty text gives no blocks.
        end = end == std::string::npos ? text.size() : end + 2;
        blocks.push_back (text.substr (start, end - start));
        start = end;
    }
    return blocks;
}

std::string quoted (const std::string& text)
{
    std::string out = "\"";
    for (const char c : text)
    {
        switch (c)
        {
            case '"':  out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n";  break;
            case '\r': out += "\\r";  break;
            case '\t': out += "\\t";  break;
            default:   out += c;      break;
        }
    }
    return out + "\"";
}
}
