#pragma once

#include <cstddef>

namespace orvo
{

// The vector tanh, atan and sin the engine's valves, line and tap bank use, over whole
// arrays, on the machine's SIMD target; for checking them against the library.
void vectorTanh (const float* in, float* out, size_t count) noexcept;
void vectorAtan (const float* in, float* out, size_t count) noexcept;
void vectorSin (const float* in, float* out, size_t count) noexcept;

} // namespace orvo
