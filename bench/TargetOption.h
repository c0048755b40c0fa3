#pragma once

// --target=NAME (AVX3, AVX2, SSE4, SSSE3, SCALAR, or whatever else this build and processor
// offer): the engine's dispatch limited to that one vector target, as the tests limit it, so
// that the figures of a processor without the best target can be taken on this one. The
// engine and a loaded bundle share the vector library and so its choice.

#include <hwy/targets.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace orvo::bench
{
// Takes --target=NAME out of the arguments and limits the dispatch to it. Gives the name of
// the target the engine now runs on (the best one when no --target was given), or an empty
// string after printing why NAME can't run here.
inline std::string applyTargetOption (int& argc, char** argv)
{
    const auto available = hwy::SupportedAndGeneratedTargets();
    if (available.empty())
        return "none";

    constexpr const char* prefix = "--target=";
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp (argv[i], prefix, std::strlen (prefix)) != 0)
            continue;
        const std::string wanted = argv[i] + std::strlen (prefix);
        for (int j = i + 1; j <= argc; ++j)   // argv[argc] is the null pointer
            argv[j - 1] = argv[j];
        --argc;

        for (const auto target : available)
            if (wanted == hwy::TargetName (target))
            {
                hwy::SetSupportedTargetsForTest (target);
                return hwy::TargetName (target);
            }
        std::string names;
        for (const auto target : available)
            names += std::string (" ") + hwy::TargetName (target);
        std::fprintf (stderr, "--target=%s: not a target of this build on this processor; these are:%s\n",
                      wanted.c_str(), names.c_str());
        return {};
    }
    return hwy::TargetName (available.front());
}
} // namespace orvo::bench
