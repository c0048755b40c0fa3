#include "Batch.h"
#include "Demo.h"
#include "Interruption.h"
#include "RenderCommand.h"
#include "StandardOutput.h"

#include <juce_events/juce_events.h>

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
                : options.version ? orvoRender::printToStandardOutput (orvoRender::versionText())
                : options.demoDir ? orvoRender::runDemo (*options.demoDir)
                : options.batch() ? orvoRender::runBatch (options)
                                  : orvoRender::runCommand (options);

    // Every usage error points to the help, unless it names a better place to look.
    if (failure.kind == orvoRender::Failure::Kind::usage && ! failure.message.contains ("(see --"))
        failure.message << " (see --help)";

    if (failure)
    {
        orvoRender::printError (failure.message);
        return failure.exitCode();
    }
    return 0;
}
