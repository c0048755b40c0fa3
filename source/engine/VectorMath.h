#pragma once

#include <cstddef>

namespace orvo
{
struct BbdLine;

// The vector tanh, atan, exp and sin the engine's valves, line, oscillators and tap bank
// use, over whole arrays, on the machine's SIMD target; for checking them against the library.
void vectorTanh (const float* in, float* out, size_t count) noexcept;
void vectorAtan (const float* in, float* out, size_t count) noexcept;
void vectorExp (const float* in, float* out, size_t count) noexcept;
void vectorSin (const float* in, float* out, size_t count) noexcept;

// The block loop's tap bank reads, one sample per vector lane, on the machine's SIMD
// target: sample n as if the write position were at[n], with the six distances delays[n];
// for checking them against tapBankAt.
void vectorTapBanks (const BbdLine& line, const float (*delays)[6], const int* at, float* out, size_t count) noexcept;

// The valves' tanh (x[i] + a[i]) - tanh (a[i]), as their shaping takes it.
void vectorTanhDifference (const float* x, const float* a, float* out, size_t count) noexcept;

} // namespace orvo
