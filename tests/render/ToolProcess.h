#pragma once

#include "RenderTestSupport.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace renderTest
{
// What a child of our own can be given that ChildProcess cannot: a file size limit,
// another user, standard output sent to a file, and signals while it runs.
struct ChildSetup
{
    rlim_t fileSizeLimit = RLIM_INFINITY;   // bytes; SIGXFSZ is ignored, so a write fails instead
    bool unprivileged = false;              // run as root, the child becomes "nobody"
    juce::String standardOutput;            // a path; empty: captured together with stderr

    static ChildSetup limitedTo (rlim_t bytes)        { ChildSetup s; s.fileSizeLimit = bytes; return s; }
    static ChildSetup asNobody()                      { ChildSetup s; s.unprivileged = true; return s; }
    static ChildSetup printingTo (const char* file)   { ChildSetup s; s.standardOutput = file; return s; }
};

// The built orvo-render started in folder with args. Output is read by finish().
class ToolProcess
{
public:
    ToolProcess (const juce::StringArray& args, const juce::File& folder, const ChildSetup& setup = {})
    {
        // Everything the child needs is made before fork: after it, only system calls.
        std::vector<std::string> strings { ORVO_RENDER_BINARY };
        for (auto& a : args)
            strings.push_back (a.toStdString());
        std::vector<char*> argv;
        for (auto& s : strings)
            argv.push_back (s.data());
        argv.push_back (nullptr);

        const auto dir = folder.getFullPathName().toStdString();
        const auto out = setup.standardOutput.toStdString();

        int fds[2];
        if (::pipe (fds) != 0)
            return;

        pid = ::fork();
        if (pid == 0)
        {
            ::close (fds[0]);
            const int stdoutFd = out.empty() ? fds[1] : ::open (out.c_str(), O_WRONLY);
            if (::chdir (dir.c_str()) != 0 || stdoutFd < 0)
                ::_exit (120);
            ::dup2 (stdoutFd, STDOUT_FILENO);
            ::dup2 (fds[1], STDERR_FILENO);

            const rlimit limit { setup.fileSizeLimit, setup.fileSizeLimit };
            ::setrlimit (RLIMIT_FSIZE, &limit);
            ::signal (SIGXFSZ, SIG_IGN);

            if (setup.unprivileged && ::geteuid() == 0)
                if (::setgroups (0, nullptr) != 0 || ::setgid (65534) != 0 || ::setuid (65534) != 0)
                    ::_exit (121);

            ::execv (argv[0], argv.data());
            ::_exit (122);
        }

        ::close (fds[1]);
        output = fds[0];
    }

    ~ToolProcess()
    {
        if (pid > 0 && ! finished)
        {
            ::kill (pid, SIGKILL);
            finish();
        }
    }

    bool started() const noexcept   { return pid > 0; }
    void signal (int s)             { ::kill (pid, s); }

    Run finish()
    {
        Run run;
        char chunk[4096];
        for (;;)
        {
            const auto n = ::read (output, chunk, sizeof (chunk));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            run.output += juce::String::fromUTF8 (chunk, (int) n);
        }
        ::close (output);

        int status = 0;
        while (::waitpid (pid, &status, 0) < 0 && errno == EINTR) {}
        finished = true;
        run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 1000 + WTERMSIG (status);
        return run;
    }

private:
    pid_t pid = -1;
    int output = -1;
    bool finished = false;
};

inline Run runChild (const juce::StringArray& args, const juce::File& folder, const ChildSetup& setup = {})
{
    ToolProcess child (args, folder, setup);
    EXPECT_TRUE (child.started());
    return child.finish();
}
} // namespace renderTest
