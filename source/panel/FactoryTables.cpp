/*
 * Holds the constant data behind the factory presets, with no logic of its own. The fixed presets
 * lie in two parallel arrays, names and values, joined by position alone; the generated ones pair
 * a family's base sound with a scene's changes to it. 24 fixed presets and 16 × 8 = 128 pairs end
 * at ID 152, so a table's length and factory::highestId must change together. Including the header
 * also gives these const arrays external linkage, which they would otherwise lack.
 */
#include "FactoryTables.h"

namespace factory
{

// Plain and "/ Wide" entries alternate, so index 2 is "Dark BBD" with ID 3 and index 3 its wide
// twin with ID 4. Reordering gives a stored ID another name.
const char* const originals[numOriginals] = {
    "Tape drift",       "Tape drift / Wide",
    "Dark BBD",         "Dark BBD / Wide",
    "Dub return",       "Dub return / Wide",
    "Sub echo",         "Sub echo / Wide",
    "Vintage ensemble", "Vintage ensemble / Wide",
    "Warm chorus",      "Warm chorus / Wide",
    "Industrial comb",  "Industrial comb / Wide",
    "Valve bus",        "Valve bus / Wide",
    "Regeneration",     "Regeneration / Wide",
    "Broken clock",     "Broken clock / Wide",
    "Hypnotic pulse",   "Hypnotic pulse / Wide",
    "Fog",              "Fog / Wide"
};

// Each odd row repeats the row above it with width 1.5 instead of 1.0 and cross on; for Industrial
// comb and Broken clock, negative is switched on as well. A change to a plain row therefore has to
// be made in its twin too. Whole numbers are item indices: shape 5 is "S & H", sync 4 is "1 beat"
// and mode 2 is "Ensemble" in the panel's step names. A row left out would compile and leave zeros
// at the end.
const Original originalValues[numOriginals] = {
    // delay range  fb    drive colour rate  depth  width neg cross shape sync output mode
    { 0.76f, 1, 0.53f, 0.34f, 0.58f, 0.22f, 0.06f,  1.0f, 0, 0, 0, 0, 0.76f, 0 },
    { 0.76f, 1, 0.53f, 0.34f, 0.58f, 0.22f, 0.06f,  1.5f, 0, 1, 0, 0, 0.76f, 0 },
    { 0.90f, 1, 0.57f, 0.39f, 0.39f, 0.30f, 0.04f,  1.0f, 0, 0, 0, 0, 0.76f, 0 },
    { 0.90f, 1, 0.57f, 0.39f, 0.39f, 0.30f, 0.04f,  1.5f, 0, 1, 0, 0, 0.76f, 0 },
    { 1.00f, 1, 0.75f, 0.18f, 0.53f, 0.10f, 0.015f, 1.0f, 0, 0, 0, 0, 0.76f, 0 },
    { 1.00f, 1, 0.75f, 0.18f, 0.53f, 0.10f, 0.015f, 1.5f, 0, 1, 0, 0, 0.76f, 0 },
    { 0.89f, 1, 0.73f, 0.40f, 0.15f, 0.17f, 0.12f,  1.0f, 0, 0, 0, 0, 0.76f, 0 },
    { 0.89f, 1, 0.73f, 0.40f, 0.15f, 0.17f, 0.12f,  1.5f, 0, 1, 0, 0, 0.76f, 0 },
    { 0.52f, 0, 0.15f, 0.32f, 0.69f, 0.35f, 0.60f,  1.0f, 0, 0, 0, 0, 0.76f, 2 },
    { 0.52f, 0, 0.15f, 0.32f, 0.69f, 0.35f, 0.60f,  1.5f, 0, 1, 0, 0, 0.76f, 2 },
    { 0.70f, 0, 0.21f, 0.50f, 0.60f, 0.22f, 0.50f,  1.0f, 0, 0, 0, 0, 0.76f, 2 },
    { 0.70f, 0, 0.21f, 0.50f, 0.60f, 0.22f, 0.50f,  1.5f, 0, 1, 0, 0, 0.76f, 2 },
    { 0.21f, 0, 0.83f, 0.57f, 0.88f, 0.16f, 0.82f,  1.0f, 0, 0, 0, 0, 0.55f, 1 },
    { 0.21f, 0, 0.83f, 0.57f, 0.88f, 0.16f, 0.82f,  1.5f, 1, 1, 0, 0, 0.55f, 1 },
    { 0.00f, 0, 0.00f, 0.92f, 1.00f, 0.00f, 0.00f,  1.0f, 0, 0, 0, 0, 0.76f, 0 },
    { 0.00f, 0, 0.00f, 0.92f, 1.00f, 0.00f, 0.00f,  1.5f, 0, 1, 0, 0, 0.76f, 0 },
    { 0.74f, 1, 0.98f, 0.39f, 0.85f, 0.28f, 0.08f,  1.0f, 0, 0, 0, 0, 0.55f, 0 },
    { 0.74f, 1, 0.98f, 0.39f, 0.85f, 0.28f, 0.08f,  1.5f, 0, 1, 0, 0, 0.55f, 0 },
    { 0.35f, 0, 0.55f, 0.24f, 0.72f, 0.64f, 0.71f,  1.0f, 0, 0, 5, 0, 0.76f, 1 },
    { 0.35f, 0, 0.55f, 0.24f, 0.72f, 0.64f, 0.71f,  1.5f, 1, 1, 5, 0, 0.76f, 1 },
    { 0.77f, 1, 0.62f, 0.21f, 0.48f, 0.28f, 0.44f,  1.0f, 0, 0, 0, 4, 0.76f, 0 },
    { 0.77f, 1, 0.62f, 0.21f, 0.48f, 0.28f, 0.44f,  1.5f, 0, 1, 0, 4, 0.76f, 0 },
    { 0.61f, 0, 0.41f, 0.45f, 0.42f, 0.11f, 0.44f,  1.0f, 0, 0, 0, 0, 0.76f, 2 },
    { 0.61f, 0, 0.41f, 0.45f, 0.42f, 0.11f, 0.44f,  1.5f, 0, 1, 0, 0, 0.76f, 2 },
};

// Rows are grouped by mode, except that the last one returns to mode 0. The values are base
// settings that a scene then shifts or scales, not finished presets; stage 1 is the "4096" item of
// range.
const Family families[numFamilies] = {
    // name            mode delay  fb     colour drive  rate   depth   mix   stage shape tube
    { "Tape Slap",     0, 0.44f, 0.28f, 0.67f, 0.38f, 0.22f, 0.07f,  0.29f, 1, 0, 0 },
    { "Dub Return",    0, 0.92f, 0.78f, 0.56f, 0.27f, 0.12f, 0.02f,  0.46f, 1, 0, 1 },
    { "Sub Chamber",   0, 0.83f, 0.66f, 0.23f, 0.39f, 0.20f, 0.08f,  0.56f, 1, 1, 1 },
    { "Spring Metal",  0, 0.68f, 0.82f, 0.80f, 0.28f, 0.31f, 0.06f,  0.47f, 0, 0, 0 },
    { "Valve Bus",     0, 0.02f, 0.04f, 0.89f, 0.73f, 0.11f, 0.015f, 0.66f, 0, 0, 1 },
    { "Clock Dust",    0, 0.66f, 0.41f, 0.69f, 0.45f, 0.53f, 0.74f,  0.50f, 1, 5, 0 },
    { "Reverse Comb",  1, 0.53f, 0.45f, 0.77f, 0.32f, 0.28f, 0.59f,  0.49f, 0, 1, 0 },
    { "Jet Sweep",     1, 0.28f, 0.66f, 0.86f, 0.27f, 0.22f, 0.84f,  0.55f, 0, 0, 0 },
    { "Steel Teeth",   1, 0.12f, 0.72f, 0.72f, 0.59f, 0.52f, 0.34f,  0.48f, 0, 2, 2 },
    { "Slow Rotor",    1, 0.47f, 0.29f, 0.69f, 0.19f, 0.04f, 0.87f,  0.53f, 0, 1, 1 },
    { "String Choir",  2, 0.59f, 0.16f, 0.75f, 0.19f, 0.34f, 0.48f,  0.42f, 0, 0, 0 },
    { "Glass Keys",    2, 0.37f, 0.11f, 0.88f, 0.14f, 0.48f, 0.29f,  0.44f, 0, 0, 1 },
    { "Velvet Drift",  2, 0.86f, 0.27f, 0.51f, 0.41f, 0.14f, 0.55f,  0.49f, 0, 1, 0 },
    { "Night Chorus",  2, 0.54f, 0.39f, 0.59f, 0.34f, 0.27f, 0.69f,  0.34f, 0, 0, 2 },
    { "Orbit Echo",    2, 0.74f, 0.62f, 0.65f, 0.25f, 0.32f, 0.27f,  0.54f, 1, 4, 0 },
    { "Feedback Lab",  0, 0.46f, 0.91f, 0.70f, 0.56f, 0.45f, 0.32f,  0.38f, 1, 1, 0 },
};

// By the column heads, × values multiply the family's value and + values are added to it: Tape
// Slap with Close gives delay 0.44 × 0.57 = 0.2508 and feedback 0.28 - 0.09 = 0.19. Raw results
// can leave 0 .. 1, as Slow Rotor with Tide shows: depth 0.87 × 1.50 = 1.305.
const Scene scenes[numScenes] = {
    // name          dly×   fb+     col+    rate+   depth× width  bias   sync target amount
    { "Close",     0.57f, -0.09f,  0.07f,  0.00f, 0.52f, 0.58f,  0.03f, 0, 0,  0.0f   },
    { "Afterglow", 1.04f,  0.04f, -0.11f, -0.06f, 0.77f, 1.08f,  0.24f, 0, 2,  0.07f  },
    { "Ping Pong", 0.82f, -0.04f,  0.05f,  0.04f, 0.85f, 1.48f, -0.14f, 3, 1,  0.08f  },
    { "Flutter",   0.96f, -0.12f,  0.08f,  0.37f, 0.46f, 0.89f,  0.31f, 0, 3, -0.17f  },
    { "Pendulum",  0.74f,  0.01f, -0.05f, -0.08f, 1.23f, 1.21f,  0.09f, 2, 4,  0.024f },
    { "Hollow",    1.08f, -0.05f, -0.09f,  0.08f, 0.95f, 1.66f, -0.28f, 0, 2, -0.12f  },
    { "Pressure",  0.91f,  0.07f,  0.03f,  0.13f, 0.61f, 1.04f,  0.19f, 4, 3,  0.15f  },
    { "Tide",      0.67f, -0.03f,  0.01f, -0.09f, 1.50f, 1.34f,  0.04f, 0, 5,  0.19f  },
};

} // namespace factory
