#pragma once

// The 38 control values of one block, as plain (denormalised) floats.
// Choice, bool and stepped parameters hold their index as a float.
// The field order is the engine's fixed order; the host sees another one.

namespace orvo
{

struct Controls
{
    float delayTime, range, feedback, overdrive, colour, modFreq, cvLevel, syncTime,
          imperfection, negative, resonance, phaseInvert, width, fast,
          offset1, offset2, offset3, offset4, offset5, offset6,
          bias, warmth, tubeMix, trim, cvSource, shape, sync, phase, stereo, target,
          amount, tubePath, filterPath, cross, inLevel, dryWet, output, effectMode;

    static constexpr int size = 38;

    // Fields by position; the record is 38 contiguous floats.
    float& operator[] (int i) noexcept             { return (&delayTime)[i]; }
    float operator[] (int i) const noexcept        { return (&delayTime)[i]; }
};

static_assert (sizeof (Controls) == Controls::size * sizeof (float), "Controls must stay 38 packed floats");

// Parameter IDs in field order.
extern const char* const controlIds[Controls::size];

// The parameter defaults, in field order.
Controls defaultControls() noexcept;

} // namespace orvo
