#pragma once

#include <cstddef>

namespace orvo
{

// The vector tanh and atan the engine's valves and line use, over whole arrays, on the
// machine's SIMD target; for checking them against the library (not for the audio thread).
void vectorTanh (const float* in, float* out, size_t count) noexcept;
void vectorAtan (const float* in, float* out, size_t count) noexcept;

} // namespace orvo
