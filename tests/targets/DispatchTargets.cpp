// Prints the vector targets the engine is built for and those this processor runs, best
// first: which code the engine tests exercised on a machine (or an emulated CPU).
#include <hwy/targets.h>

#include <cstdio>

int main()
{
    std::printf ("built:");
    for (auto t = (int64_t) 1; t != 0 && t <= (int64_t) HWY_TARGETS; t <<= 1)
        if ((HWY_TARGETS & t) != 0)
            std::printf (" %s", hwy::TargetName (t));
    std::printf ("\nrun here:");
    for (const auto t : hwy::SupportedAndGeneratedTargets())
        std::printf (" %s", hwy::TargetName (t));
    std::printf ("\n");
    return 0;
}
