#pragma once

// The data behind the factory presets: the 24 fixed presets (IDs 1 .. 24), and the
// sixteen sound families and eight scenes whose combinations make IDs 25 .. 152.
namespace factory
{
constexpr int numOriginals = 24;
constexpr int numFamilies  = 16;
constexpr int numScenes    = 8;

// Entry i names the preset with item ID i + 1.
extern const char* const originals[numOriginals];

// The values a fixed preset sets; every other parameter takes its default.
// range and effectMode are item indices.
struct Original
{
    float delayTime, range, feedback, overdrive, colour, modFreq, cvLevel,
          width, negative, cross, shape, sync, output, effectMode;
};

// Entry i belongs to originals[i].
extern const Original originalValues[numOriginals];

struct Family
{
    const char* name;
    int mode;                                                     // effectMode item
    float delay, feedback, colour, drive, rate, depth, mix;
    int stage, shape, tubePath;                                   // range item, LFO shape, tube path
};

struct Scene
{
    const char* name;
    float delayScale, feedbackShift, colourShift, rateShift, depthScale, width, bias;
    int sync, target;
    float amount;
};

extern const Family families[numFamilies];
extern const Scene scenes[numScenes];
}
