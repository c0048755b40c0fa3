#include "Demo.h"
#include "Interruption.h"
#include "RenderCommand.h"
#include "StandardOutput.h"

#include <juce_events/juce_events.h>

#include <iostream>

// orvo-render IN OUT [options]: the plug-in's processor run offline, as a host runs it.
int main (int argc, char* argv[])
{
    orvoRender::watchForInterruption();

    // The parameter tree, the fonts and the panel picture need the message machinery.
    juce::ScopedJuceInitialiser_GUI gui;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    orvoRender::RenderOptions options;
    auto failure = orvoRender::parseOptions (args, options);

    if (! failure)
        failure = options.help    ? orvoRender::printToStandardOutput (orvoRender::usageText())
                : options.demoDir ? orvoRender::runDemo (*options.demoDir)
                                  : orvoRender::runCommand (options);

    if (failure)
    {
        std::cerr << "orvo-render: " << failure.message << std::endl;
        return failure.exitCode();
    }
    return 0;
}
