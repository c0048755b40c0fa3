/*
 * Takes a run's outputs through three stages: check() vets each target and records it, open() or
 * write() fills a staged file, and commit() renames them all at the end. The records from check()
 * also supply the option name that describe() puts into later messages, so check() has to come
 * first for each target.
 */
#include "StagedOutputs.h"

#include "FileChecks.h"
#include "Interruption.h"

namespace orvoRender
{
Failure StagedOutputs::check (const juce::File& target, const juce::String& option)
{
    const auto path = option + " " + target.getFullPathName();
    const auto destination = orvo::StagedFile::destinationOf (target);

    // A clash is judged by destination, not by the path as given, so two different spellings that
    // lead to one file are refused.
    for (auto& c : checked)
        if (c.destination == destination || sameFile (c.destination, destination))
            return Failure::usage (path + ": the same file as " + c.option + " " + c.target.getFullPathName());

    if (const auto problem = outputProblem (target); problem.isNotEmpty())
        return Failure::io (path + ": " + problem);

    checked.push_back ({ target, destination, option });
    return {};
}

orvo::StagedFile& StagedOutputs::open (const juce::File& target)
{
    // Held by pointer, so the reference handed out stays valid while later calls grow the vector;
    // a successful commit() ends it by clearing the list.
    staged.push_back (std::make_unique<orvo::StagedFile> (target));
    return *staged.back();
}

juce::String StagedOutputs::describe (const orvo::StagedFile& file) const
{
    for (auto& c : checked)
        if (c.destination == file.destination())
            return c.option + " " + c.target.getFullPathName();
    return file.destination().getFullPathName();
}

Failure StagedOutputs::finish (orvo::StagedFile& file)
{
    if (auto stop = interruption())
        return stop;
    if (! file.finish())
        return Failure::io (describe (file) + ": " + file.error());
    return {};
}

Failure StagedOutputs::write (const juce::File& target, const void* data, size_t numBytes)
{
    auto& file = open (target);
    file.write (data, numBytes);
    return finish (file);
}

Failure StagedOutputs::write (const juce::File& target, const juce::String& text)
{
    return write (target, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

Failure StagedOutputs::commit()
{
    if (auto stop = interruption())
        return stop;

    for (auto& file : staged)
        if (! file->commit())
            return Failure::io (describe (*file) + ": cannot replace the old file: " + file->error());

    staged.clear();
    return {};
}
} // namespace orvoRender
