// A value given with --set reads exactly as the same value reached any other way: every
// spelling of a step's value, down to the ulp, renders like the step itself.
#include "RenderTestSupport.h"

using namespace renderTest;

TEST (RenderSetValue, EverySpellingOfADefaultRendersAsTheDefault)
{
    TempFolder dir;
    writeAudio (dir / "in.wav", testSignal (2, 48000.0, 0.4), 48000.0);

    const auto render = [&] (const juce::StringArray& options, const char* outName)
    {
        juce::StringArray args { (dir / "in.wav").getFullPathName(), (dir / outName).getFullPathName(), "--tail", "0.1" };
        args.addArray (options);
        const auto run = runTool (args, dir.get());
        EXPECT_EQ (run.exitCode, 0) << run.output;
        return readAudio (dir / outName).samples;
    };

    // Defaults that fall between two floats of their step (0.78 and 5.2 on a 0.001 step,
    // 1/7 on its snapped step), each in the spellings a user or a script may type.
    const juce::StringArray spellings[] = {
        { "--set", "trim=0.78", "--set", "fast=5.2", "--set", "offset1=0.143", "--set", "output=0.78" },
        { "--set", "trim=0.7799999713897705", "--set", "fast=5.199999809265137", "--set", "offset1=0.14285715",
          "--set", "output=0.7799999713897705" },
        { "--set", "trim=0.7800000309944153", "--set", "fast=5.200000286102295", "--set", "offset1=0.1430000066757202",
          "--set", "output=0.7800000309944153" },
        // Away and back: the value must not depend on where it came from.
        { "--set", "trim=1", "--set", "trim=0.78", "--set", "fast=1", "--set", "fast=5.2",
          "--set", "offset1=0.9", "--set", "offset1=0.143", "--set", "output=0.1", "--set", "output=0.78" },
    };

    const auto reference = render ({}, "defaults.wav");
    for (const auto& options : spellings)
    {
        SCOPED_TRACE (options.joinIntoString (" "));
        EXPECT_TRUE (identical (render (options, "set.wav"), reference));
    }
}
