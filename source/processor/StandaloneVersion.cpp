// `orvo --version`, answered before the framework's application starts: its standalone
// wrapper reads no options of its own. Built into the standalone program alone.
#include "processor/LicenceNotice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// glibc hands a program's arguments to the functions of its initialisation array.
void answerVersion (int argc, char** argv, char**)
{
    if (argc == 2 && std::strcmp (argv[1], "--version") == 0)
    {
        std::fputs ("orvo (ORVO) " JucePlugin_VersionString "\n", stdout);
        std::fputs (orvo::licenceNotice, stdout);
        std::fflush (stdout);
        std::_Exit (0);
    }
}

[[gnu::used, gnu::section (".init_array")]] void (*const answerVersionAtStart) (int, char**, char**) = answerVersion;
} // namespace
