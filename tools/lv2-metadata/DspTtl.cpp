// Mends a generated LV2 dsp.ttl.
//
// - Scale points: JUCE 7's LV2 wrapper writes a choice parameter's scale points at
//   normalised values (0, 0.5, 1) beside its plain minimum and maximum (0 and 2), so
//   a host menu sends the wrong value and the last items can't be reached. The
//   wrapper reads plain values, so the k-th item must carry minimum + k.
// - Classes: the wrapper declares only the generic lv2:Plugin, which hosts file under
//   nothing; the classes given on the command line are added to the plug-in's subject.
// - Contact: an unset e-mail or homepage comes out as the empty URI <>, which
//   resolves to the file itself; such lines are dropped.
// What is already right (as JUCE 8 writes the scale points) is left untouched.

#include "DspTtl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace lv2Metadata
{
namespace
{
bool readNumberAfter (const std::string& block, const std::string& key, double& out)
{
    const auto pos = block.find (key);
    if (pos == std::string::npos)
        return false;
    out = std::strtod (block.c_str() + pos + key.size(), nullptr);
    return true;
}

// Fixes one subject block (text between blank lines); returns true if changed.
bool fixScalePoints (std::string& block)
{
    if (block.find ("lv2:scalePoint") == std::string::npos || block.find ("lv2:toggled") != std::string::npos)
        return false;

    double minimum = 0.0, maximum = 0.0;
    if (! readNumberAfter (block, "lv2:minimum ", minimum) || ! readNumberAfter (block, "lv2:maximum ", maximum))
        return false;

    const std::string key = "rdf:value ";
    std::vector<std::pair<size_t, size_t>> values; // start and length of each number
    for (auto pos = block.find (key); pos != std::string::npos; pos = block.find (key, pos))
    {
        pos += key.size();
        const auto end = block.find (' ', pos);
        if (end == std::string::npos)
            return false;
        values.emplace_back (pos, end - pos);
        pos = end;
    }

    const auto count = (double) values.size();
    if (values.size() < 3 || std::abs ((maximum - minimum) - (count - 1.0)) > 1e-9)
        return false;

    for (auto& [pos, len] : values)
        if (std::strtod (block.substr (pos, len).c_str(), nullptr) > 1.0)
            return false; // already plain

    for (size_t k = values.size(); k-- > 0;)
    {
        std::ostringstream plain;
        plain << (minimum + (double) k);
        block.replace (values[k].first, values[k].second, plain.str());
    }
    return true;
}
// Adds the classes to the plug-in's own subject (the block naming it with doap:name).
bool addClasses (std::string& block, const std::vector<std::string>& classes)
{
    const std::string generic = "\ta lv2:Plugin";
    const auto pos = block.find (generic);
    if (classes.empty() || pos == std::string::npos || block.find ("doap:name") == std::string::npos)
        return false;

    const auto end = block.find ('\n', pos);
    std::string line = block.substr (pos, end - pos);
    bool changed = false;
    for (const auto& c : classes)
    {
        if (line.find (c) != std::string::npos)
            continue;
        line.insert (std::min (line.find (" ;"), line.size()), " , " + c);
        changed = true;
    }
    block.replace (pos, end - pos, line);
    return changed;
}

bool dropEmptyUris (std::string& block)
{
    bool changed = false;
    for (const std::string empty : { "\t\tfoaf:mbox <> ;\n", "\t\tfoaf:homepage <> ;\n" })
        for (auto pos = block.find (empty); pos != std::string::npos; pos = block.find (empty))
        {
            block.erase (pos, empty.size());
            changed = true;
        }
    return changed;
}
} // namespace

bool mendDspBlock (std::string& block, const std::vector<std::string>& classes)
{
    bool changed = fixScalePoints (block);
    changed = addClasses (block, classes) || changed;
    changed = dropEmptyUris (block) || changed;
    return changed;
}
}
