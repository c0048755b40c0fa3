#pragma once

#include <juce_core/juce_core.h>

namespace orvoRender
{
// What went wrong, as the one line the user sees, and the exit code it maps to:
// 2 for a bad command line, 1 for a file that can't be read, written or understood,
// 128 + the signal's number for an interruption.
struct Failure
{
    enum class Kind { none, usage, io, interrupted };

    Kind kind = Kind::none;
    juce::String message;
    int signal = 0;

    static Failure usage (const juce::String& text)   { return { Kind::usage, text }; }
    static Failure io (const juce::String& text)      { return { Kind::io, text }; }
    static Failure interrupted (const juce::String& text, int signalNumber) { return { Kind::interrupted, text, signalNumber }; }

    explicit operator bool() const noexcept           { return kind != Kind::none; }

    int exitCode() const noexcept
    {
        switch (kind)
        {
            case Kind::usage:        return 2;
            case Kind::io:           return 1;
            case Kind::interrupted:  return 128 + signal;
            case Kind::none:         break;
        }
        return 0;
    }
};

} // namespace orvoRender
