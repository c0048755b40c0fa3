#include "StagedOutputs.h"

namespace orvoRender
{
Failure StagedOutputs::check (const juce::File& target, const juce::String& option)
{
    const auto path = target.getFullPathName();

    if (checked.contains (target))
        return Failure::usage (option + " " + path + ": named twice as an output");
    if (target.isDirectory())
        return Failure::io (option + " " + path + ": is a folder");
    if (! target.getParentDirectory().isDirectory())
        return Failure::io (option + " " + path + ": folder " + target.getParentDirectory().getFullPathName()
                            + " does not exist");
    if (! target.getParentDirectory().hasWriteAccess() || (target.existsAsFile() && ! target.hasWriteAccess()))
        return Failure::io (option + " " + path + ": not writable");

    checked.add (target);
    return {};
}

juce::File StagedOutputs::stage (const juce::File& target)
{
    return staged.add (new juce::TemporaryFile (target))->getFile();
}

Failure StagedOutputs::commit()
{
    for (auto* temp : staged)
        if (! temp->overwriteTargetFileWithTemporary())
            return Failure::io ("cannot replace " + temp->getTargetFile().getFullPathName());

    staged.clear();
    return {};
}
} // namespace orvoRender
