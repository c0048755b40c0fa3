#pragma once

#include "AnalysisFeed.h"
#include "BbdLine.h"
#include "Controls.h"
#include "FloatMemo.h"
#include "Modulation.h"
#include "Random.h"

namespace orvo
{

// The block driver and all state that lives on the audio thread. Plain C++:
// the processor adapts the host's buffer to a Block and calls process() once per block.
// Two channels are always computed, whatever the bus widths.
class Engine
{
public:
    // Resets everything but the published values, and allocates the line stores.
    void prepare (float newSampleRate);

    bool isPrepared() const noexcept   { return ! lines[0].store.empty(); }

    struct Block
    {
        const float* inL = nullptr;   // null: silent input
        const float* inR = nullptr;   // the same pointer as inL on a mono input
        const float* cv = nullptr;    // null: no CV channel
        float* outL = nullptr;        // may alias inL/inR/cv; each sample is read before it is written
        float* outR = nullptr;        // null on a mono output, which then gets (yL + yR) / 2
        int numSamples = 0;
    };

    // snap: this block's parameter values; tempo in BPM, taken into 1 .. 999 (not a number: 120).
    void process (const Controls& snap, float tempo, const Block& block) noexcept;

    float sampleRate = 48000.0f;
    Random random;
    BbdLine lines[2];
    Modulation modulation;
    float baseDelayMs = 0.0f;
    Controls smoothed = defaultControls();
    bool smoothedReady = false;
    AnalysisFeed analysis;

    // The main rate's and the delay law's power functions, kept while their controls rest.
    FloatMemo ratePower, lawPower;
};

} // namespace orvo
