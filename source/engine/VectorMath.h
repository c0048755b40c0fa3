#pragma once

#include <cstddef>
#include <cstdint>

namespace orvo
{
struct BbdLine;

// The vector tanh, atan, exp and sin the engine's valves, line, oscillators and tap bank
// use, over whole arrays, on the machine's SIMD target; for checking them against the library.
void vectorTanh (const float* in, float* out, size_t count) noexcept;
void vectorAtan (const float* in, float* out, size_t count) noexcept;
void vectorExp (const float* in, float* out, size_t count) noexcept;
void vectorSin (const float* in, float* out, size_t count) noexcept;
// The ensemble's taps' sin, in float lanes (arguments 0 .. 4 pi).
void vectorCloseSin (const float* in, float* out, size_t count) noexcept;
// sin 2 pi (phases[i] + offset), phases in 0 .. 1, offset in 0 .. 1, as the ensemble's taps
// take it below AVX-512: the phases' and the offset's sines and cosines, then a turn by the
// offset.
void vectorTurnedSin (const float* phases, float offset, float* out, size_t count) noexcept;

// in[i] divided by 6 or by 1000, as the tap bank and its read distances divide them.
void vectorQuotients (int divisor, const float* in, float* out, size_t count) noexcept;

// The block loop's tap bank reads, one sample per vector lane, on the machine's SIMD
// target: sample n as if the write position were at[n], with the six distances delays[n];
// for checking them against tapBankAt.
void vectorTapBanks (const BbdLine& line, const float (*delays)[6], const int* at, float* out, size_t count) noexcept;

// The valves' tanh (x[i] + a[i]) - tanh (a[i]), as their shaping takes it.
void vectorTanhDifference (const float* x, const float* a, float* out, size_t count) noexcept;

// e^(2 a[i]) for the operating point a[i] clamped to +-10, stepped there from the
// exponential at before[i] (clamped too), as the valves on targets without fused steps
// take the later sub-steps' from the first's.
void vectorSteppedOperatingExp (const float* before, const float* a, float* out, size_t count) noexcept;

// The reads' pick of a vector's lanes from a window of twice as many store slots, in both
// forms: the target's one lookup (oneLookup) and a lookup in each half (byHalves). offsets
// holds 16 lanes' picks, each reduced below twice the lane count in place; gives that
// count. A target without vectors picks window[offsets[0]].
size_t vectorWindowLanes (const float* window, int32_t* offsets, float* oneLookup, float* byHalves) noexcept;

} // namespace orvo
