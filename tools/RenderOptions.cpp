/*
 * Turns the argument list into a RenderOptions without opening any file. Parser goes through the
 * list once: plain words are collected as IN and OUT, and names with a dash go to option, which
 * looks them up in its tables. The position in the list and a value attached with = are members,
 * shared by run, option and takeValue, so that taking a value from the next argument also moves
 * the walk on. When the list is done, checkCombination judges the options as a whole.
 */
#include "RenderOptions.h"

#include "PlainNumber.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <functional>
#include <map>

namespace orvoRender
{
namespace
{
// An absolute path comes through unchanged, since getChildFile takes either kind.
juce::File fileArgument (const juce::String& text)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (text);
}

class Parser
{
public:
    Parser (const juce::StringArray& a, RenderOptions& o) : args (a), options (o) {}

    Failure run()
    {
        juce::StringArray positional;

        // index is a member because takeValue moves it past a value it has used; a local counter
        // would read that value again as an argument.
        for (index = 0; index < args.size(); ++index)
        {
            auto arg = args[index];
            // Without this, the value of an earlier --name=value would be handed to the next
            // option.
            inlineValue.reset();

            if (arg == "-h")
                arg = "--help";

            // A bare -- is refused here and does not mark the end of the options.
            if (arg.isEmpty() || arg == "--")
                return Failure::usage ("unexpected argument '" + arg + "'");

            // A lone - counts as a plain word. A negative number standing by itself is treated as
            // an option name.
            if (! arg.startsWith ("-") || arg == "-")
            {
                positional.add (arg);
                continue;
            }

            // Only the first = splits, so --set=ID=0.5 becomes the name --set with the value
            // ID=0.5.
            if (arg.containsChar ('='))
            {
                inlineValue = arg.fromFirstOccurrenceOf ("=", false, false);
                arg = arg.upToFirstOccurrenceOf ("=", false, false);
            }

            if (auto failure = option (arg))
                return failure;
        }

        if (positional.size() > 2)
            return Failure::usage ("too many arguments: '" + positional[2] + "' (expected IN OUT)");
        if (positional.size() == 1)
            return Failure::usage ("missing OUT after '" + positional[0] + "'");
        // IN and OUT are set together or not at all, which is why renders can test the input alone
        // and its callers can still use the output.
        if (positional.size() == 2)
        {
            options.input = fileArgument (positional[0]);
            options.output = fileArgument (positional[1]);
        }

        return checkCombination();
    }

private:
    Failure option (const juce::String& name)
    {
        using Flag = bool RenderOptions::*;
        // The tables map names to members, so a new flag needs only a row here and its field in
        // RenderOptions.
        static const std::map<juce::String, Flag> flags {
            { "--mono-out", &RenderOptions::monoOut },       { "--list-params", &RenderOptions::listParams },
            { "--list-presets", &RenderOptions::listPresets }, { "--quiet", &RenderOptions::quiet },
            { "--stats", &RenderOptions::stats },             { "--help", &RenderOptions::help },
        };

        using FileOption = std::optional<juce::File> RenderOptions::*;
        static const std::map<juce::String, FileOption> files {
            { "--cv", &RenderOptions::cv },                 { "--state", &RenderOptions::state },
            { "--save-state", &RenderOptions::saveState },  { "--preset-file", &RenderOptions::presetFile },
            { "--save-preset", &RenderOptions::savePreset }, { "--json", &RenderOptions::json },
            { "--panel-png", &RenderOptions::panelPng },    { "--demo", &RenderOptions::demoDir },
        };

        if (auto flag = flags.find (name); flag != flags.end())
        {
            // So --quiet=0 is an error and does not quietly turn the flag on.
            if (inlineValue)
                return Failure::usage (name + " takes no value");
            options.*(flag->second) = true;
            return {};
        }

        struct NumberOption
        {
            const char* name;
            double lowest, highest;
            bool whole;
            const char* expected;
            void (*store) (RenderOptions&, double);
        };

        // Both limits are inclusive. The lambdas capture nothing, which lets them convert to the
        // plain function pointer in store.
        static const NumberOption numbers[] = {
            { "--block", 1, 65536, true, "a block size from 1 to 65536", [] (RenderOptions& o, double v) { o.blockSize = (int) v; } },
            { "--tail", 0, 3600, false, "a tail from 0 to 3600 seconds", [] (RenderOptions& o, double v) { o.tailSeconds = v; } },
            { "--bits", 16, 32, true, "16, 24 or 32", [] (RenderOptions& o, double v) { o.bits = (int) v; } },
            { "--tempo", 1, 999, false, "a tempo from 1 to 999 BPM", [] (RenderOptions& o, double v) { o.tempo = v; } },
            { "--scale", 0.1, 8, false, "a scale from 0.1 to 8", [] (RenderOptions& o, double v) { o.scale = (float) v; } },
        };

        // Unknown names must be caught before takeValue runs; otherwise a mistyped option at the
        // end of the line would be reported as lacking a value. A new option with a value has to
        // be covered by this test as well as by a branch below.
        const bool takesValue = files.count (name) != 0 || name == "--set" || name == "--preset"
                                || std::any_of (std::begin (numbers), std::end (numbers), [&name] (auto& n) { return name == n.name; });
        if (! takesValue)
            return Failure::usage ("unknown option '" + name + "' (see --help)");

        juce::String value;
        if (auto failure = takeValue (name, value))
            return failure;

        if (auto file = files.find (name); file != files.end())
        {
            // Given twice, a file option keeps the last path.
            options.*(file->second) = fileArgument (value);
            return {};
        }

        if (name == "--set")
        {
            // The value may itself contain =, since the split is at the first one: ID=a=b gives
            // the value a=b. An empty ID is refused, but an empty value is passed on to be judged
            // when the setting is resolved.
            const auto id = value.upToFirstOccurrenceOf ("=", false, false).trim();
            if (! value.containsChar ('=') || id.isEmpty())
                return Failure::usage ("--set expects ID=VALUE, got '" + value + "'");
            // Order and repeats are kept; the settings are applied in turn, so the last one for an
            // ID wins.
            options.settings.emplace_back (id, value.fromFirstOccurrenceOf ("=", false, false).trim());
            return {};
        }

        if (name == "--preset")
        {
            // Kept as text, because whether it names a preset is looked up later by SettingsPlan.
            options.preset = value;
            return {};
        }

        for (auto& n : numbers)
        {
            if (name != n.name)
                continue;

            const auto number = parsePlainNumber (value);
            // The tests run from left to right, so the number is known to exist, to be in range
            // and to be whole before the cast. For --bits the multiples of 8 from 16 to 32 are
            // just 16, 24 and 32; 20 passes the range but fails here.
            const bool fits = number && *number >= n.lowest && *number <= n.highest
                              && (! n.whole || isWholeNumber (*number))
                              && (name != "--bits" || (int) *number % 8 == 0);
            if (! fits)
                return Failure::usage (name + ": '" + value + "' is not " + n.expected);

            n.store (options, *number);
            return {};
        }

        jassertfalse;   // every name that takes a value is handled above
        return Failure::usage ("unknown option '" + name + "' (see --help)");
    }

    Failure takeValue (const juce::String& name, juce::String& value)
    {
        // The next argument is taken whatever it looks like: --tail --quiet uses --quiet as the
        // value, which then fails as a number.
        if (inlineValue)
            value = *inlineValue;
        else if (index + 1 < args.size())
            value = args[++index];
        else
            return Failure::usage (name + " needs a value");

        // Catches --name= as well as an empty argument after the name.
        if (value.isEmpty())
            return Failure::usage (name + " needs a value");
        return {};
    }

    Failure checkCombination() const
    {
        // Help is accepted beside any other options that parsed, even with IN and OUT missing.
        if (options.help)
            return {};

        // Decided before the tests below, which would report --demo as missing IN OUT.
        if (options.demoDir)
            return options.renders() ? Failure::usage ("--demo takes no IN OUT") : Failure {};

        // These can be done from the settings alone, so any one of them makes a command without a
        // render worthwhile.
        const bool standalone = options.listParams || options.listPresets || options.saveState
                                || options.savePreset || options.panelPng;

        if (options.renders())
            return {};
        if (options.json)
            return Failure::usage ("--json needs a render (IN OUT)");
        if (options.cv)
            return Failure::usage ("--cv needs a render (IN OUT)");
        return standalone ? Failure {} : Failure::usage ("missing IN OUT (see --help)");
    }

    const juce::StringArray& args;
    RenderOptions& options;
    int index = 0;
    std::optional<juce::String> inlineValue;
};
} // namespace

Failure parseOptions (const juce::StringArray& args, RenderOptions& options)
{
    return Parser (args, options).run();
}

juce::String usageText()
{
    // A raw string is printed just as it stands, so its spaces and line breaks are part of the
    // output. Nothing ties it to the tables in option: a changed name or range has to be changed
    // here too.
    return R"(usage: orvo-render IN OUT [options]
       orvo-render --demo DIR
       orvo-render --list-params | --list-presets [settings]

Renders IN (WAV, AIFF or FLAC, mono or stereo) through ORVO into OUT, whose
extension chooses its format: .wav, .aif/.aiff or .flac.

Render
  --block N            block size handed to the processor (default 512)
  --tail SECONDS       silence appended so echoes ring out (default: the plug-in's tail, 2.5)
  --bits 16|24|32      output sample format (WAV default 32, floating point;
                       AIFF and FLAC 16 or 24, default 24)
  --tempo BPM          host tempo seen by the processor (default 120)
  --cv FILE            enable the "CV In" bus and feed it the file's first channel
  --mono-out           render to a mono main output
  --quiet              no progress bar
  --stats              print the render's timing on stderr

Settings, applied in this order
  --state FILE         a state blob, as the host saves it
  --preset ID|NAME     a factory preset
  --preset-file FILE   a preset file, as the panel saves it
  --set ID=VALUE       a parameter as a plain value (repeatable); choices by index
                       or item text, the bool as 0/1/on/off

Written after the render
  --save-state FILE    the state blob
  --save-preset FILE   a preset file (.xml)
  --json FILE          the published analysis values and both scope traces
  --panel-png FILE     a picture of the panel (--scale S, default 1)

Information
  --list-params        the 38 parameters: ID, name, range, default, current value
  --list-presets       the factory presets with their IDs
  --demo DIR           synthesize a dry phrase and render it in every mode into DIR
)";
}
} // namespace orvoRender
