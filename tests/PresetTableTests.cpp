/*
 * Checks the functions that turn a preset ID into a name and a set of control values, look an ID
 * up from text, and step to the previous or next ID. Expected results are written out as literals,
 * so a change in the tables or the arithmetic behind them fails here. IDs 1 to 24 are compared
 * with complete rows, while the generated IDs from 25 up are split into a family side and a scene
 * side, joined by one worked example. The last tests cover parameter ranges, unknown IDs, lookup
 * and wrapping. The tests share no mutable state and can run in any order.
 */
#include <gtest/gtest.h>

#include "panel/FactoryPresets.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
using orvo::Controls;

// Compares every control, not just those a preset is meant to set, so a stray write to another
// field also fails. The preset ID is passed in only to label the failure message.
void expectControls (const Controls& actual, const Controls& expected, int id)
{
    // The index serves the values and controlIds alike, so both must keep the same order or a
    // failure would name the wrong control. The tolerance absorbs float rounding only:
    // neighbouring floats just below 1 are about 6e-8 apart.
    for (int i = 0; i < Controls::size; ++i)
        EXPECT_NEAR (actual[i], expected[i], 1.0e-6f) << "preset " << id << ", " << orvo::controlIds[i];
}

// Rows are filled by position, and nearly all members are floats, so two swapped values or a
// reordered member would still compile and only show up as a wrong expectation.
struct FixedRow
{
    int id;
    const char* name;
    float delayTime, range, feedback, overdrive, colour, modFreq, cvLevel,
          width, negative, cross, shape, sync, output, effectMode;
};

// Rows come in pairs: an even ID repeats the odd one before it with width 1.5 and cross 1. Where
// effectMode is 1 the wide row also sets negative to 1, as in 14 and 20; in the other wide rows it
// stays 0.
const FixedRow fixedRows[] = {
    {  1, "Tape drift",              0.76f, 1, 0.53f, 0.34f, 0.58f, 0.22f, 0.06f,  1.0f, 0, 0, 0, 0, 0.76f, 0 },
    {  2, "Tape drift / Wide",       0.76f, 1, 0.53f, 0.34f, 0.58f, 0.22f, 0.06f,  1.5f, 0, 1, 0, 0, 0.76f, 0 },
    {  3, "Dark BBD",                0.9f,  1, 0.57f, 0.39f, 0.39f, 0.3f,  0.04f,  1.0f, 0, 0, 0, 0, 0.76f, 0 },
    {  4, "Dark BBD / Wide",         0.9f,  1, 0.57f, 0.39f, 0.39f, 0.3f,  0.04f,  1.5f, 0, 1, 0, 0, 0.76f, 0 },
    {  5, "Dub return",              1.0f,  1, 0.75f, 0.18f, 0.53f, 0.1f,  0.015f, 1.0f, 0, 0, 0, 0, 0.76f, 0 },
    {  6, "Dub return / Wide",       1.0f,  1, 0.75f, 0.18f, 0.53f, 0.1f,  0.015f, 1.5f, 0, 1, 0, 0, 0.76f, 0 },
    {  7, "Sub echo",                0.89f, 1, 0.73f, 0.4f,  0.15f, 0.17f, 0.12f,  1.0f, 0, 0, 0, 0, 0.76f, 0 },
    {  8, "Sub echo / Wide",         0.89f, 1, 0.73f, 0.4f,  0.15f, 0.17f, 0.12f,  1.5f, 0, 1, 0, 0, 0.76f, 0 },
    {  9, "Vintage ensemble",        0.52f, 0, 0.15f, 0.32f, 0.69f, 0.35f, 0.6f,   1.0f, 0, 0, 0, 0, 0.76f, 2 },
    { 10, "Vintage ensemble / Wide", 0.52f, 0, 0.15f, 0.32f, 0.69f, 0.35f, 0.6f,   1.5f, 0, 1, 0, 0, 0.76f, 2 },
    { 11, "Warm chorus",             0.7f,  0, 0.21f, 0.5f,  0.6f,  0.22f, 0.5f,   1.0f, 0, 0, 0, 0, 0.76f, 2 },
    { 12, "Warm chorus / Wide",      0.7f,  0, 0.21f, 0.5f,  0.6f,  0.22f, 0.5f,   1.5f, 0, 1, 0, 0, 0.76f, 2 },
    { 13, "Industrial comb",         0.21f, 0, 0.83f, 0.57f, 0.88f, 0.16f, 0.82f,  1.0f, 0, 0, 0, 0, 0.55f, 1 },
    { 14, "Industrial comb / Wide",  0.21f, 0, 0.83f, 0.57f, 0.88f, 0.16f, 0.82f,  1.5f, 1, 1, 0, 0, 0.55f, 1 },
    { 15, "Valve bus",               0.0f,  0, 0.0f,  0.92f, 1.0f,  0.0f,  0.0f,   1.0f, 0, 0, 0, 0, 0.76f, 0 },
    { 16, "Valve bus / Wide",        0.0f,  0, 0.0f,  0.92f, 1.0f,  0.0f,  0.0f,   1.5f, 0, 1, 0, 0, 0.76f, 0 },
    { 17, "Regeneration",            0.74f, 1, 0.98f, 0.39f, 0.85f, 0.28f, 0.08f,  1.0f, 0, 0, 0, 0, 0.55f, 0 },
    { 18, "Regeneration / Wide",     0.74f, 1, 0.98f, 0.39f, 0.85f, 0.28f, 0.08f,  1.5f, 0, 1, 0, 0, 0.55f, 0 },
    { 19, "Broken clock",            0.35f, 0, 0.55f, 0.24f, 0.72f, 0.64f, 0.71f,  1.0f, 0, 0, 5, 0, 0.76f, 1 },
    { 20, "Broken clock / Wide",     0.35f, 0, 0.55f, 0.24f, 0.72f, 0.64f, 0.71f,  1.5f, 1, 1, 5, 0, 0.76f, 1 },
    { 21, "Hypnotic pulse",          0.77f, 1, 0.62f, 0.21f, 0.48f, 0.28f, 0.44f,  1.0f, 0, 0, 0, 4, 0.76f, 0 },
    { 22, "Hypnotic pulse / Wide",   0.77f, 1, 0.62f, 0.21f, 0.48f, 0.28f, 0.44f,  1.5f, 0, 1, 0, 4, 0.76f, 0 },
    { 23, "Fog",                     0.61f, 0, 0.41f, 0.45f, 0.42f, 0.11f, 0.44f,  1.0f, 0, 0, 0, 0, 0.76f, 2 },
    { 24, "Fog / Wide",              0.61f, 0, 0.41f, 0.45f, 0.42f, 0.11f, 0.44f,  1.5f, 0, 1, 0, 0, 0.76f, 2 },
};
} // namespace

// The fixed rows list only fourteen controls; the remaining ones must come out at their defaults.
TEST (PresetTables, FixedPresetsSetTheirRowAndDefaultsElsewhere)
{
    for (const auto& row : fixedRows)
    {
        EXPECT_EQ (factory::presetName (row.id), row.name);

        // Starts afresh from the defaults for each row, so nothing carries over from the preset
        // before, and a control without a column in FixedRow is expected at its default.
        auto expected = orvo::defaultControls();
        expected.delayTime = row.delayTime;   expected.range = row.range;
        expected.feedback = row.feedback;     expected.overdrive = row.overdrive;
        expected.colour = row.colour;         expected.modFreq = row.modFreq;
        expected.cvLevel = row.cvLevel;       expected.width = row.width;
        expected.negative = row.negative;     expected.cross = row.cross;
        expected.shape = row.shape;           expected.sync = row.sync;
        expected.output = row.output;         expected.effectMode = row.effectMode;

        expectControls (factory::presetValues (row.id), expected, row.id);
    }
}

// Values worked out by hand from the family and scene tables: one ID per family,
// with scenes chosen so that each clamp, every special case and both ends are met.
TEST (PresetTables, GeneratedFamilySide)
{
    // An ID splits into family and scene as 25 + 8 * family + scene, both counted from 0. ID 35
    // gives 10, so family 1 and scene 2, "Dub Return / Ping Pong"; ID 91 gives 66, so family 8 and
    // again scene 2, "Steel Teeth / Ping Pong".
    struct Row
    {
        int id;
        const char* name;
        float delayTime, range, feedback, overdrive, colour, modFreq, cvLevel, syncTime,
              imperfection, negative, resonance, tubeMix, cvSource, shape, tubePath, dryWet, output, effectMode;
    };

    // Some rows are the only ones to meet an exception, so they can't be swapped for another
    // family's: 35 for syncTime 5, 57 for tubeMix 1.0, 72 for imperfection 0.7 and cvSource 3, 91
    // for resonance 0.66, and 152 for output 0.43.
    const Row rows[] = {
        {  25, "Tape Slap / Close",          0.2508f, 1, 0.19f, 0.38f, 0.74f, 0.22f, 0.0364f, 0, 0.05f, 0, 0.23f, 0.61f, 1, 0, 0, 0.29f, 0.73f, 0 },
        {  35, "Dub Return / Ping Pong",     0.7544f, 1, 0.74f, 0.27f, 0.61f, 0.16f, 0.017f,  5, 0.05f, 0, 0.23f, 0.61f, 1, 0, 1, 0.46f, 0.73f, 0 },
        {  44, "Sub Chamber / Flutter",      0.7968f, 1, 0.54f, 0.39f, 0.31f, 0.57f, 0.0368f, 0, 0.05f, 0, 0.23f, 0.61f, 1, 1, 1, 0.56f, 0.73f, 0 },
        {  55, "Spring Metal / Pressure",    0.6188f, 0, 0.89f, 0.45f, 0.83f, 0.44f, 0.0366f, 0, 0.05f, 0, 0.23f, 0.61f, 1, 0, 0, 0.47f, 0.73f, 0 },
        {  57, "Valve Bus / Close",          0.0114f, 0, 0.0f,  0.73f, 0.96f, 0.11f, 0.0078f, 0, 0.05f, 0, 0.23f, 1.0f,  1, 0, 1, 0.66f, 0.73f, 0 },
        {  72, "Clock Dust / Tide",          0.4422f, 1, 0.38f, 0.45f, 0.7f,  0.44f, 1.0f,    0, 0.7f,  0, 0.23f, 0.61f, 3, 5, 0, 0.5f,  0.73f, 0 },
        {  74, "Reverse Comb / Afterglow",   0.5512f, 0, 0.49f, 0.32f, 0.66f, 0.22f, 0.4543f, 0, 0.05f, 1, 0.23f, 0.61f, 1, 1, 0, 0.49f, 0.73f, 1 },
        {  86, "Jet Sweep / Hollow",         0.3024f, 0, 0.61f, 0.27f, 0.77f, 0.3f,  0.798f,  0, 0.05f, 0, 0.23f, 0.61f, 1, 0, 0, 0.55f, 0.73f, 1 },
        {  91, "Steel Teeth / Ping Pong",    0.0984f, 0, 0.68f, 0.59f, 0.77f, 0.56f, 0.289f,  0, 0.05f, 1, 0.66f, 0.61f, 1, 2, 2, 0.48f, 0.73f, 1 },
        { 101, "Slow Rotor / Pendulum",      0.3478f, 0, 0.3f,  0.19f, 0.64f, 0.0f,  1.0f,    0, 0.05f, 0, 0.23f, 0.61f, 1, 1, 1, 0.53f, 0.73f, 1 },
        { 111, "String Choir / Pressure",    0.5369f, 0, 0.23f, 0.36f, 0.78f, 0.47f, 0.2928f, 0, 0.05f, 0, 0.23f, 0.61f, 0, 0, 0, 0.42f, 0.73f, 2 },
        { 116, "Glass Keys / Flutter",       0.3552f, 0, 0.0f,  0.14f, 0.96f, 0.85f, 0.1334f, 0, 0.05f, 0, 0.23f, 0.61f, 0, 0, 1, 0.44f, 0.73f, 2 },
        { 126, "Velvet Drift / Hollow",      0.9288f, 0, 0.22f, 0.41f, 0.42f, 0.22f, 0.5225f, 0, 0.05f, 0, 0.23f, 0.61f, 0, 1, 0, 0.49f, 0.73f, 2 },
        { 130, "Night Chorus / Afterglow",   0.5616f, 0, 0.43f, 0.34f, 0.48f, 0.21f, 0.5313f, 0, 0.05f, 0, 0.23f, 0.61f, 0, 0, 2, 0.34f, 0.73f, 2 },
        { 141, "Orbit Echo / Pendulum",      0.5476f, 1, 0.63f, 0.25f, 0.6f,  0.24f, 0.3321f, 0, 0.05f, 0, 0.23f, 0.61f, 0, 4, 0, 0.54f, 0.73f, 2 },
        { 152, "Feedback Lab / Tide",        0.3082f, 1, 0.88f, 0.56f, 0.71f, 0.36f, 0.48f,   0, 0.05f, 0, 0.23f, 0.61f, 1, 1, 0, 0.38f, 0.43f, 0 },
    };

    for (const auto& r : rows)
    {
        // The comparisons below report only a field number, so the trace is what ties a failure to
        // its preset.
        SCOPED_TRACE (r.id);
        EXPECT_EQ (factory::presetName (r.id), r.name);

        const auto c = factory::presetValues (r.id);
        // The position in this list is the number printed on failure: field 0 is delayTime and
        // field 18 is trim. The last two pairs have no column in Row because every row expects the
        // same trim and inLevel.
        const std::pair<float, float> pairs[] = {
            { c.delayTime, r.delayTime }, { c.range, r.range }, { c.feedback, r.feedback },
            { c.overdrive, r.overdrive }, { c.colour, r.colour }, { c.modFreq, r.modFreq },
            { c.cvLevel, r.cvLevel }, { c.syncTime, r.syncTime }, { c.imperfection, r.imperfection },
            { c.negative, r.negative }, { c.resonance, r.resonance }, { c.tubeMix, r.tubeMix },
            { c.cvSource, r.cvSource }, { c.shape, r.shape }, { c.tubePath, r.tubePath },
            { c.dryWet, r.dryWet }, { c.output, r.output }, { c.effectMode, r.effectMode },
            { c.trim, 0.78f }, { c.inLevel, 0.68f },
        };

        for (size_t i = 0; i < std::size (pairs); ++i)
            EXPECT_NEAR (pairs[i].first, pairs[i].second, 2.0e-6f) << "field " << i;
    }
}

// The eight scenes of family 0 (IDs 25 .. 32): everything that depends on the scene alone.
TEST (PresetTables, GeneratedSceneSide)
{
    // With the family held at 0, differences between these rows come from the scene alone.
    struct Row
    {
        int id;
        float phaseInvert, width, fast, bias, warmth, sync, phase, stereo, target, amount, filterPath, cross;
    };

    // Four columns climb evenly with the scene: fast by 0.52, warmth by 0.06, phase by 1/16 and
    // stereo by 0.1. ID 28 is scene 3, so fast is 3.1 + 3 * 0.52 = 4.66, warmth 0.43, phase 0.1875
    // and stereo 0.3. The other columns follow no even step and have to be listed value by value.
    const Row rows[] = {
        { 25, 0, 0.58f, 3.1f,  0.03f,  0.25f, 0, 0.0f,    0.0f, 0, 0.0f,   0, 0 },
        { 26, 0, 1.08f, 3.62f, 0.24f,  0.31f, 0, 0.0625f, 0.1f, 2, 0.07f,  0, 0 },
        { 27, 1, 1.48f, 4.14f, -0.14f, 0.37f, 3, 0.125f,  0.2f, 1, 0.08f,  0, 1 },
        { 28, 0, 0.89f, 4.66f, 0.31f,  0.43f, 0, 0.1875f, 0.3f, 3, -0.17f, 0, 0 },
        { 29, 0, 1.21f, 5.18f, 0.09f,  0.49f, 2, 0.25f,   0.4f, 4, 0.024f, 0, 0 },
        { 30, 1, 1.66f, 5.7f,  -0.28f, 0.55f, 0, 0.3125f, 0.5f, 2, -0.12f, 2, 0 },
        { 31, 0, 1.04f, 6.22f, 0.19f,  0.61f, 4, 0.375f,  0.6f, 3, 0.15f,  0, 0 },
        { 32, 0, 1.34f, 6.74f, 0.04f,  0.67f, 0, 0.4375f, 0.7f, 5, 0.19f,  0, 1 },
    };

    const auto defaults = orvo::defaultControls();

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.id);
        const auto c = factory::presetValues (r.id);
        const std::pair<float, float> pairs[] = {
            { c.phaseInvert, r.phaseInvert }, { c.width, r.width }, { c.fast, r.fast },
            { c.bias, r.bias }, { c.warmth, r.warmth }, { c.sync, r.sync }, { c.phase, r.phase },
            { c.stereo, r.stereo }, { c.target, r.target }, { c.amount, r.amount },
            { c.filterPath, r.filterPath }, { c.cross, r.cross },
        };

        // The tolerance is wider than for the fixed rows: fast goes up to 6.74, where neighbouring
        // floats are already about 4.8e-7 apart.
        for (size_t i = 0; i < std::size (pairs); ++i)
            EXPECT_NEAR (pairs[i].first, pairs[i].second, 2.0e-6f) << "field " << i;

        // Compared exactly, without a tolerance, because these six values must be the defaults
        // themselves rather than something calculated.
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ ((&c.offset1)[k], (&defaults.offset1)[k]) << "tap " << k + 1;
    }
}

// Family 0 with scene 1, an ID the family table above leaves out. It checks both sides together:
// cvSource and output match row 25 there, while width, fast and warmth match row 26 of the scene
// table.
TEST (PresetTables, WorkedExampleTapeSlapAfterglow)
{
    const auto c = factory::presetValues (26);
    EXPECT_EQ (factory::presetName (26), "Tape Slap / Afterglow");

    const std::pair<float, float> pairs[] = {
        { c.delayTime, 0.4576f }, { c.feedback, 0.32f }, { c.colour, 0.56f }, { c.modFreq, 0.16f },
        { c.cvLevel, 0.0539f }, { c.width, 1.08f }, { c.fast, 3.62f }, { c.warmth, 0.31f },
        { c.phase, 0.0625f }, { c.stereo, 0.1f }, { c.target, 2 }, { c.amount, 0.07f },
        { c.cvSource, 1 }, { c.output, 0.73f },
    };

    for (size_t i = 0; i < std::size (pairs); ++i)
        EXPECT_NEAR (pairs[i].first, pairs[i].second, 1.0e-6f) << "field " << i;
}

TEST (PresetTables, EveryPresetStaysInsideItsParameterRanges)
{
    // Needed only for its parameter ranges. No preset is applied to it, so one instance serves all
    // IDs.
    OrvoAudioProcessor processor;

    for (int id = 1; id <= factory::highestId; ++id)
    {
        const auto c = factory::presetValues (id);

        for (int i = 0; i < orvo::Controls::size; ++i)
        {
            auto* p = processor.apvts.getParameter (orvo::controlIds[i]);
            // Ends the test at once if a control ID has no parameter, since the next line
            // dereferences the pointer.
            ASSERT_NE (p, nullptr) << orvo::controlIds[i];
            const auto& range = p->getNormalisableRange();

            EXPECT_TRUE (std::isfinite (c[i]));
            EXPECT_GE (c[i], range.start) << "preset " << id << ", " << orvo::controlIds[i];
            EXPECT_LE (c[i], range.end) << "preset " << id << ", " << orvo::controlIds[i];

            // A stepped selector must land on a step, not between two.
            if (range.interval >= 1.0f)
            {
                EXPECT_EQ (c[i], std::round (c[i])) << "preset " << id << ", " << orvo::controlIds[i];
            }
        }
    }
}

TEST (PresetTables, UnknownIdsHaveNoNameAndDefaultValues)
{
    const auto defaults = orvo::defaultControls();

    // Covers both sides of the valid range, including the nearest ID on each: 0 just below and
    // highestId + 1 just above.
    for (int id : { -1, 0, factory::highestId + 1, 1000 })
    {
        EXPECT_TRUE (factory::presetName (id).isEmpty()) << id;
        expectControls (factory::presetValues (id), defaults, id);
    }
}

// A result of 0 means no match. Numbers may have surrounding spaces or leading zeros, but a sign,
// a fraction or a value too large for an int finds nothing. Names match in full regardless of
// case, so the family name "Tape Slap" alone finds nothing.
TEST (PresetTables, FindPresetByNumberOrName)
{
    const std::pair<const char*, int> cases[] = {
        { "3", 3 }, { " 152 ", 152 }, { "0003", 3 }, { "25", 25 },
        { "0", 0 }, { "153", 0 }, { "-3", 0 }, { "3.5", 0 }, { "99999999999999999999", 0 },
        { "dark bbd", 3 }, { "DARK BBD / WIDE", 4 }, { "Fog", 23 }, { "fog / wide", 24 },
        { "tape slap / close", 25 }, { "Feedback Lab / Tide", 152 }, { "Dub Return / Afterglow", 34 },
        { "", 0 }, { "   ", 0 }, { "Tape Slap", 0 }, { "No such preset", 0 },
    };

    // The quotes keep the empty and the blank inputs recognisable in a failure message.
    for (const auto& [text, id] : cases)
        EXPECT_EQ (factory::findPreset (text), id) << '"' << text << '"';
}

TEST (PresetTables, ArrowsStepAndWrap)
{
    // A selection outside 1 to highest counts as none: previous then gives highest and next gives
    // 1, so 200 of 152 yields 152 and 1. Only an empty list returns 0.
    struct Case { int selected, highest, previous, next; };

    const Case cases[] = {
        { 0,   152, 152, 1   },  // nothing selected
        { 1,   152, 152, 2   },
        { 2,   152, 1,   3   },
        { 151, 152, 150, 152 },
        { 152, 152, 151, 1   },
        { 200, 152, 152, 1   },  // not offered: as nothing selected
        { -4,  152, 152, 1   },
        { 24,  24,  23,  1   },  // a list with the originals only
        { 1,   1,   1,   1   },
        { 3,   0,   0,   0   },  // an empty list
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (factory::previousId (c.selected, c.highest), c.previous) << c.selected << " of " << c.highest;
        EXPECT_EQ (factory::nextId (c.selected, c.highest), c.next) << c.selected << " of " << c.highest;
    }
}
