/*
 * Turns the argument list into filled RenderOptions or a one-line Failure, and builds the help and
 * version texts. Parser's constructor tells CLI11 where each value goes: straight into the
 * RenderOptions, or into a member of Parser when it must be converted or when "not given" has to
 * stay visible. After CLI11 has parsed, store() moves those members over and positionals() hands
 * out the file names. checkCombination comes last because it judges the options by which of them
 * ended up set. The help text is made from the same Parser, so an option added there also appears
 * in the help.
 */
#include "RenderOptions.h"

#include "AudioFiles.h"
#include "PlainNumber.h"
#include "processor/LicenceNotice.h"

#include <CLI/CLI.hpp>

#include <string>

namespace orvoRender
{
namespace
{
// A relative name is resolved against the working directory, as juce::File wants an absolute path;
// getChildFile returns an absolute name unchanged.
juce::File fileArgument (const std::string& text)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (text.c_str()));
}

const char* const description =
    "Renders IN through ORVO into OUT, whose extension chooses its format. IN is any\n"
    "file libsndfile reads (WAV, RF64, W64, AIFF, CAF, FLAC, Ogg Vorbis, Opus, MP3 and\n"
    "more), mono or stereo. With --out-dir, every IN is rendered with the same\n"
    "settings into DIR/<IN's name>.<extension>, several at once.";

// The usage lines first, in the shape GNU tools print (and help2man reads), then what the
// tool does; the options follow in their groups.
class HelpFormatter : public CLI::Formatter
{
public:
    // Empty, because make_usage already prints the description and its usage lines already show IN
    // and OUT; the base class would print both again.
    std::string make_description (const CLI::App*) const override   { return {}; }
    std::string make_positionals (const CLI::App*) const override   { return {}; }

    std::string make_group (std::string group, bool positional, std::vector<const CLI::Option*> options) const override
    {
        // The base class starts a group with a newline. Dropping that first character leaves a
        // single blank line between groups.
        return CLI::Formatter::make_group (group, positional, options).substr (1);   // one blank line between groups
    }

    std::string make_usage (const CLI::App*, std::string) const override
    {
        return "Usage: orvo-render IN OUT [options]\n"
               "  or:  orvo-render IN... --out-dir DIR [--format FORMAT] [-j N] [options]\n"
               "  or:  orvo-render --demo DIR\n"
               "  or:  orvo-render --list-params | --list-presets [settings]\n\n"
               + std::string (description) + "\n\n";
    }

    std::string make_footer (const CLI::App*) const override
    {
        return "Output extensions: " + writableExtensions().toStdString() + ".\n";
    }
};

// A number from lowest to highest (a whole one where whole is set). The help prints no
// bounds for it: each option's text says them.
CLI::Validator within (double lowest, double highest, bool whole = false)
{
    // Zeros go first and the point second, so zeros before the point survive: 3600 becomes
    // "3600.000", then "3600.", then "3600", while 0.1 becomes "0.100", then "0.1".
    const auto text = [] (double v) { return juce::String (v, 3).trimCharactersAtEnd ("0").trimCharactersAtEnd (".").toStdString(); };
    const auto expected = std::string (whole ? "a whole number" : "a number") + " from " + text (lowest) + " to " + text (highest);

    // The lambda copies the bounds and the text because CLI11 calls it long after within() has
    // returned. An empty result accepts the value; any other text is the error CLI11 reports.
    return CLI::Validator ([=] (std::string& value) -> std::string
    {
        const auto number = parsePlainNumber (juce::String::fromUTF8 (value.c_str()));
        if (! number || *number < lowest || *number > highest || (whole && ! isWholeNumber (*number)))
            return "'" + value + "' is not " + expected;
        return {};
    }, "");
}

// Everything CLI11 is told about the options; the parsed values land in these members.
struct Parser
{
    // CLI11 keeps references to the members and to the fields of o, so o must outlive the Parser.
    explicit Parser (RenderOptions& o) : options (o)
    {
        app.formatter (std::make_shared<HelpFormatter>());
        app.get_formatter()->column_width (24);
        // Removes CLI11's own help flag, which would end the parse with an exception. The
        // -h,--help added below only sets options.help.
        app.set_help_flag();
        // Unknown options are collected in app.remaining() instead of raising CLI11's error, so
        // parse() can word the message itself.
        app.allow_extras();
        // A repeated option takes its last value: "--tempo 90 --tempo 120" gives 120. This reaches
        // only options added after this line, and --set overrides it.
        app.option_defaults()->multi_option_policy (CLI::MultiOptionPolicy::TakeLast);

        // Any number of names is accepted, even none, since the right count depends on other
        // options; positionals() checks it.
        app.add_option ("IN", files)->expected (0, -1);

        const auto render = "Render";
        app.add_option ("--block", options.blockSize, "block size handed to the processor, 1 to 65536 (512)")
            ->type_name ("N")->check (within (1, 65536, true))->group (render);
        tail = app.add_option ("--tail", tailSeconds, "silence appended so echoes ring out (the tail, 2.5)")
                   ->type_name ("SECONDS")->check (within (0, 3600))->group (render);
        // The empty description keeps CLI11 from adding the set of values to the help, where
        // type_name already shows them.
        bits = app.add_option ("--bits", bitCount, "16, 24, or 32 float (WAV, W64, CAF only: their default)")
                   ->type_name ("16|24|32")->check (CLI::IsMember ({ 16, 24, 32 }).description (""))->group (render);
        quality = app.add_option ("--quality", qualityLevel, "Ogg Vorbis, Opus, MP3: 0 (smallest) to 10 (best)")
                      ->type_name ("Q")->check (within (0, 10))->group (render);
        tempo = app.add_option ("--tempo", bpm, "host tempo seen by the processor, 1 to 999 (120)")
                    ->type_name ("BPM")->check (within (1, 999))->group (render);
        app.add_option ("--cv", cv, "feed the \"CV In\" bus the file's first channel")->type_name ("FILE")->group (render);
        app.add_flag ("--mono-out", options.monoOut, "render to a mono main output")->group (render);
        app.add_flag ("--quiet", options.quiet, "no progress bar")->group (render);
        app.add_flag ("--stats", options.stats, "print the render's timing on stderr")->group (render);

        const auto batch = "Many files";
        app.add_option ("--out-dir", outDir, "render every IN into DIR/<IN's name>.<extension>")->type_name ("DIR")->group (batch);
        app.add_option ("--format", format, "the outputs' format (each input's own): " + formatNames().toStdString())
            ->type_name ("FORMAT")->group (batch);
        jobs = app.add_option ("-j,--jobs", jobCount, "files rendered at once (one per core)")
                   ->type_name ("N")->check (within (1, 1024, true))->group (batch);

        // Each kind of setting is stored apart, so its place on the command line relative to the
        // others is lost; only the --set entries keep their order among themselves.
        const auto settings = "Settings, applied in this order";
        app.add_option ("--state", state, "a state blob, as the host saves it")->type_name ("FILE")->group (settings);
        app.add_option ("--preset", preset, "a factory preset")->type_name ("ID|NAME")->group (settings);
        app.add_option ("--preset-file", presetFile, "a preset file, as the panel saves it")->type_name ("FILE")->group (settings);
        // TakeAll keeps every --set. Without allow_extra_args (false), an option bound to a vector
        // would also swallow the words after its value, so "--set a=1 in.wav out.wav" would lose
        // both file names.
        app.add_option ("--set", sets, "a parameter as a plain value (repeatable)")
            ->type_name ("ID=VALUE")->multi_option_policy (CLI::MultiOptionPolicy::TakeAll)->allow_extra_args (false)->group (settings);

        const auto after = "Written after the render";
        app.add_option ("--save-state", saveState, "the state blob")->type_name ("FILE")->group (after);
        app.add_option ("--save-preset", savePreset, "a preset file (.xml appended)")->type_name ("NAME")->group (after);
        app.add_option ("--json", json, "the analysis values and both scope traces")->type_name ("FILE")->group (after);
        app.add_option ("--panel-png", panelPng, "a picture of the panel")->type_name ("FILE")->group (after);
        app.add_option ("--scale", options.scale, "the picture's scale, 0.1 to 8 (1)")->type_name ("S")->check (within (0.1, 8))->group (after);

        const auto information = "Information";
        app.add_flag ("--list-params", options.listParams, "the 38 parameters: ID, name, range, default, value")->group (information);
        app.add_flag ("--list-presets", options.listPresets, "the factory presets with their IDs")->group (information);
        app.add_option ("--demo", demo, "a dry phrase and a render per mode into DIR")->type_name ("DIR")->group (information);
        app.add_flag ("-h,--help", options.help, "print this help and exit")->group (information);
        app.add_flag ("--version", options.version, "print the version and exit")->group (information);
    }

    Failure parse (const juce::StringArray& args)
    {
        // CLI11 takes a vector of arguments from its back, so the last argument must come first:
        // "a.wav b.wav" is passed as "b.wav", "a.wav".
        std::vector<std::string> reversed;
        for (int i = args.size(); --i >= 0;)
            reversed.push_back (args[i].toStdString());

        try
        {
            app.parse (reversed);
        }
        catch (const CLI::ParseError& e)
        {
            return Failure::usage (juce::String::fromUTF8 (e.what()));
        }

        // An option the parser does not know, in any position; "--name=value" is named by its name.
        for (auto& extra : app.remaining())
            return Failure::usage ("unknown option '" + juce::String (extra).upToFirstOccurrenceOf ("=", false, false) + "'");

        return store();
    }

    Failure store()
    {
        for (auto& s : sets)
        {
            const juce::String value (s);
            const auto id = value.upToFirstOccurrenceOf ("=", false, false).trim();
            // The '=' needs its own test, because upToFirstOccurrenceOf returns the whole text
            // when there is none, and "gain" would pass as an ID. "=3" fails for its empty ID,
            // while "gain=" passes with an empty value.
            if (! value.containsChar ('=') || id.isEmpty())
                return Failure::usage ("--set expects ID=VALUE, got '" + value + "'");
            // Only the first '=' separates, so "a = b=c" gives the ID "a" and the value "b=c".
            options.settings.emplace_back (id, value.fromFirstOccurrenceOf ("=", false, false).trim());
        }

        const auto setFile = [] (std::optional<juce::File>& to, const std::string& text)
        {
            // Empty text leaves the optional unset, which is how checkCombination recognises an
            // option that was not given.
            if (! text.empty())
                to = fileArgument (text);
        };
        setFile (options.cv, cv);
        setFile (options.state, state);
        setFile (options.presetFile, presetFile);
        setFile (options.saveState, saveState);
        setFile (options.savePreset, savePreset);
        setFile (options.json, json);
        setFile (options.panelPng, panelPng);
        setFile (options.demoDir, demo);
        setFile (options.outDir, outDir);
        if (! preset.empty())
            options.preset = juce::String::fromUTF8 (preset.c_str());
        if (! format.empty())
            options.format = juce::String::fromUTF8 (format.c_str());

        // The count decides, not the value, because 0 is a valid tail and a valid quality: "--tail
        // 0" must store 0, while no --tail at all must leave the field as it was.
        if (tail->count() > 0)      options.tailSeconds = tailSeconds;
        if (bits->count() > 0)      options.bits = bitCount;
        if (quality->count() > 0)   options.quality = qualityLevel;
        if (tempo->count() > 0)     options.tempo = bpm;
        if (jobs->count() > 0)      options.jobs = jobCount;

        // Comes last because positionals() asks options.batch(), which can answer only from values
        // already stored.
        return positionals();
    }

    Failure positionals()
    {
        if (options.batch())
        {
            for (auto& f : files)
                options.inputs.push_back (fileArgument (f));
            return {};
        }

        // The message names the first surplus argument: for "a.wav b.wav c.wav" that is c.wav.
        if (files.size() > 2)
            return Failure::usage ("too many arguments: '" + juce::String (files[2]) + "' (expected IN OUT, or IN... --out-dir DIR)");
        if (files.size() == 1)
            return Failure::usage ("missing OUT after '" + juce::String (files[0]) + "'");
        if (files.size() == 2)
        {
            options.input = fileArgument (files[0]);
            options.output = fileArgument (files[1]);
        }
        // No names at all is no error yet, since --demo and the listings need none;
        // checkCombination decides.
        return {};
    }

    RenderOptions& options;
    CLI::App app { description, "orvo-render" };
    std::vector<std::string> files, sets;
    std::string cv, state, preset, presetFile, saveState, savePreset, json, panelPng, demo, outDir, format;
    double tailSeconds = 0, qualityLevel = 0, bpm = 0;
    int bitCount = 0, jobCount = 0;
    // Owned by app, and kept only so that store() can ask whether the option was given.
    CLI::Option *tail = nullptr, *bits = nullptr, *quality = nullptr, *tempo = nullptr, *jobs = nullptr;
};

// Which options go together, once the values are known.
Failure checkCombination (const RenderOptions& options)
{
    // Help and version need nothing else, so no combination with them is refused here.
    if (options.help || options.version)
        return {};

    if (options.demoDir)
        return options.renders() || options.batch() ? Failure::usage ("--demo takes no IN OUT") : Failure {};

    if (options.batch())
    {
        if (options.inputs.empty())
            return Failure::usage ("--out-dir needs at least one IN");

        // Each of these names a single file, which all the renders of a batch would have to share.
        const std::pair<bool, const char*> perRender[] = {
            { options.json.has_value(), "--json" },                 { options.panelPng.has_value(), "--panel-png" },
            { options.saveState.has_value(), "--save-state" },      { options.savePreset.has_value(), "--save-preset" },
        };
        for (auto& [given, name] : perRender)
            if (given)
                return Failure::usage (juce::String (name) + " describes one render; it cannot be used with --out-dir");
        return {};
    }

    if (options.format)
        return Failure::usage ("--format needs --out-dir (a single OUT's extension chooses its format)");
    if (options.jobs)
        return Failure::usage ("-j needs --out-dir");

    // These need only the settings and no audio, so they may stand without IN OUT.
    const bool standalone = options.listParams || options.listPresets || options.saveState
                            || options.savePreset || options.panelPng;

    if (options.renders())
        return {};
    // --json and --cv are tested before standalone is used, so "--list-params --json FILE" is
    // still refused: a listing does not supply the render they need.
    if (options.json)
        return Failure::usage ("--json needs a render (IN OUT)");
    if (options.cv)
        return Failure::usage ("--cv needs a render (IN OUT)");
    return standalone ? Failure {} : Failure::usage ("missing IN OUT");
}
} // namespace

// On a failure, options may already be partly filled, so the caller should use them only when the
// result is empty.
Failure parseOptions (const juce::StringArray& args, RenderOptions& options)
{
    Parser parser (options);
    auto failure = parser.parse (args);
    if (! failure)
        failure = checkCombination (options);
    return failure;
}

juce::String usageText()
{
    // Nothing is parsed into this; the Parser just needs fields to bind its options to.
    RenderOptions unused;
    Parser parser (unused);
    return juce::String::fromUTF8 (parser.app.help().c_str()).trimEnd() + "\n";
}

juce::String versionText()
{
    // ORVO_VERSION must be a string literal, as it is joined with its neighbours at compile time.
    return juce::String ("orvo-render (ORVO) " ORVO_VERSION "\n") + orvo::licenceNotice;
}
} // namespace orvoRender
