#pragma once

#include <juce_core/juce_core.h>

namespace orvoRender
{
// What went wrong, as the one line the user sees, and the exit code it maps to:
// 2 for a bad command line, 1 for a file that can't be read, written or understood.
struct Failure
{
    enum class Kind { none, usage, io };

    Kind kind = Kind::none;
    juce::String message;

    static Failure usage (const juce::String& text)   { return { Kind::usage, text }; }
    static Failure io (const juce::String& text)      { return { Kind::io, text }; }

    explicit operator bool() const noexcept           { return kind != Kind::none; }
    int exitCode() const noexcept                     { return kind == Kind::usage ? 2 : kind == Kind::io ? 1 : 0; }
};

} // namespace orvoRender
