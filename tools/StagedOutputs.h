#pragma once

#include "Failure.h"

#include "panel/StagedFile.h"

#include <memory>
#include <vector>

namespace orvoRender
{
// Every file the tool writes goes first to a staged file beside its target and is
// renamed onto it only once the whole run has succeeded, so a failure or an
// interruption leaves neither a partial file nor a clobbered old one. Uncommitted
// files are deleted when this object goes.
class StagedOutputs
{
public:
    // Checks that target can be written later: through symbolic links it is a regular
    // file or none yet, its folder exists and may be written, and no other output of
    // this run is the same file. option names it in messages ("output", "--json").
    Failure check (const juce::File& target, const juce::String& option);

    // A staged file for target (after check), to stream into; end it with finish().
    orvo::StagedFile& open (const juce::File& target);

    // Ends a staged file; a failure names the option, the file and the reason.
    Failure finish (orvo::StagedFile&);

    // Writes a whole file for target into a staged file and ends it.
    Failure write (const juce::File& target, const void* data, size_t numBytes);
    Failure write (const juce::File& target, const juce::String& text);

    // Renames every staged file onto its target; an interruption first cancels them all.
    Failure commit();

private:
    struct Checked
    {
        juce::File target, destination;
        juce::String option;
    };

    juce::String describe (const orvo::StagedFile&) const;

    std::vector<Checked> checked;
    std::vector<std::unique_ptr<orvo::StagedFile>> staged;
};
} // namespace orvoRender
