#pragma once

#include "BbdLine.h"
#include "Modulation.h"
#include "Step.h"

namespace orvo
{

// Loop gain for one channel: the feedback amount, compensated for a valve in the
// loop, and in "Flanger" scaled by the resonance factor and optionally negated.
float feedbackGain (float feedbackAmount, float drive, const Controls& snap, const Controls& smoothed,
                    float resonanceFactor) noexcept;

// "Ensemble": six taps 0.65 ms apart behind the channel's delay, each modulated
// with its own phase offset (or all by the CV input), averaged. In two steps: the six
// read distances, given the main waveform at each tap's phase (lfoShape of
// frac (phase + offset_i)) and, in b, the fast oscillator's sines at the six offsets;
// then their average, read as if the line's write position were at.
void tapDelays (const BbdLine& line, const float (&shapes)[6], const ModulationBlock& b,
                const Controls& smoothed, float sampleRate, float (&delays)[6]) noexcept;
float tapBankAt (const BbdLine& line, const float (&delays)[6], int at) noexcept;

// Which of a line's valves the tube path puts to work.
inline bool returnValveRuns (const Controls& snap) noexcept   { return ! isStep (snap.tubePath, 1.0f); }
inline bool outputValveRuns (const Controls& snap) noexcept   { return ! isStep (snap.tubePath, 2.0f); }

// Tone filter on the return and output paths, given what the return and output
// valves made of the line's output (or the line's output where a valve is not in use).
// Sets the line's feedbackSample and returns the channel's wet output.
float tonePaths (BbdLine& line, float returned, float output, float colour,
                 const Controls& snap, float sampleRate) noexcept;

// Valves and tone filter for one channel: the valves of the path, then tonePaths.
float paths (BbdLine& line, float wet, float drive, float colour,
             const Controls& snap, const Controls& smoothed, float sampleRate) noexcept;

struct StereoPair { float left, right; };

// Width, dry/wet with the per-channel mix offsets, output gain and the soft limit.
StereoPair stereoOut (StereoPair wet, StereoPair dry, StereoPair mixOffsets, const Controls& smoothed) noexcept;
StereoPair stereoOut (StereoPair wet, StereoPair dry, StereoPair mixOffsets, float width, float dryWet, float output) noexcept;

// Passes |y| < 0.9 unchanged and bends the rest so it never reaches 1.
float softLimit (float y) noexcept;

} // namespace orvo
