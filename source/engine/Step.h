#pragma once

namespace orvo
{

// Stepped selectors (modes, paths, shapes, on/off) hold their step index as a float.
// The parameter tree stores those indices exactly, so an exact comparison is the
// intended test here and nowhere else; this is the one place that says so.
#if defined (__GNUC__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wfloat-equal"
#endif
constexpr bool isStep (float value, float step) noexcept { return value == step; }
#if defined (__GNUC__)
 #pragma GCC diagnostic pop
#endif

} // namespace orvo
