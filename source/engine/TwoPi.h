#pragma once

namespace orvo
{

// 2 pi in single precision, as every oscillator and filter corner of the engine takes it.
inline constexpr float twoPi = 6.283185307179586f;

} // namespace orvo
