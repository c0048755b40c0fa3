#pragma once

#include "Failure.h"

namespace orvoRender
{
// Every file the tool writes goes first to a temporary file beside its target and
// is renamed over it only once the whole run has succeeded, so a failure leaves
// neither a partial file nor a clobbered old one. Uncommitted files are deleted.
class StagedOutputs
{
public:
    // Checks that target can be written later: its folder exists, it is not a
    // folder itself, and no other output of this run names it.
    Failure check (const juce::File& target, const juce::String& option);

    // The temporary file to write in place of target (after check).
    juce::File stage (const juce::File& target);

    // Renames every staged file over its target.
    Failure commit();

private:
    juce::Array<juce::File> checked;
    juce::OwnedArray<juce::TemporaryFile> staged;
};
} // namespace orvoRender
