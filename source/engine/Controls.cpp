/*
 * Holds the text IDs of the controls and their default values, which Engine::prepare also loads as
 * the starting point for smoothing.
 */
#include "Controls.h"

namespace orvo
{

// Entry i must name the field that operator[] (i) returns, so a new field needs its string at the
// same position. One string too few still compiles and leaves a null pointer at the end.
const char* const controlIds[Controls::size] = {
    "delayTime", "range", "feedback", "overdrive", "colour", "modFreq", "cvLevel", "syncTime",
    "imperfection", "negative", "resonance", "phaseInvert", "width", "fast",
    "offset1", "offset2", "offset3", "offset4", "offset5", "offset6",
    "bias", "warmth", "tubeMix", "trim", "cvSource", "shape", "sync", "phase", "stereo", "target",
    "amount", "tubePath", "filterPath", "cross", "inLevel", "dryWet", "output", "effectMode"
};

Controls defaultControls() noexcept
{
    Controls c {};
    c.delayTime = 0.42f;   c.range = 0.0f;        c.feedback = 0.32f;  c.overdrive = 0.34f;
    c.colour = 0.58f;      c.modFreq = 0.28f;     c.cvLevel = 0.62f;   c.syncTime = 0.0f;
    c.imperfection = 0.06f; c.negative = 0.0f;    c.resonance = 0.15f; c.phaseInvert = 1.0f;
    c.width = 1.0f;        c.fast = 5.2f;
    // Sevenths space the six offsets evenly and keep them clear of both 0 and 1.
    c.offset1 = 1.0f / 7.0f; c.offset2 = 2.0f / 7.0f; c.offset3 = 3.0f / 7.0f;
    c.offset4 = 4.0f / 7.0f; c.offset5 = 5.0f / 7.0f; c.offset6 = 6.0f / 7.0f;
    c.bias = 0.12f;        c.warmth = 0.35f;      c.tubeMix = 0.68f;   c.trim = 0.78f;
    c.cvSource = 0.0f;     c.shape = 0.0f;        c.sync = 0.0f;       c.phase = 0.0f;
    c.stereo = 0.25f;      c.target = 0.0f;       c.amount = 0.25f;    c.tubePath = 0.0f;
    c.filterPath = 0.0f;   c.cross = 0.0f;        c.inLevel = 0.68f;   c.dryWet = 0.52f;
    c.output = 0.78f;      c.effectMode = 0.0f;
    return c;
}

} // namespace orvo
