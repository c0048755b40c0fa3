#pragma once

#include <cstdint>
#include <cstring>

namespace orvo
{

inline uint32_t bitsOf (float x) noexcept
{
    uint32_t u;
    std::memcpy (&u, &x, sizeof (u));
    return u;
}

// The last result of a costly pure function of one or two floats. It is recomputed only
// when the arguments' bits change, so it always returns exactly what the function gives;
// it pays off for values that only move while a control glides, or once per sample rate.
// One memo serves one function, always called with the same number of arguments.
template <typename Value>
class Memo
{
public:
    template <typename Function>
    Value operator() (float x, Function&& f) noexcept
    {
        return lookup (bitsOf (x), [&] { return f (x); });
    }

    template <typename Function>
    Value operator() (float x, float y, Function&& f) noexcept
    {
        return lookup (((uint64_t) bitsOf (x) << 32) | bitsOf (y), [&] { return f (x, y); });
    }

private:
    template <typename Compute>
    Value lookup (uint64_t bits, Compute&& compute) noexcept
    {
        if (! valid || bits != key)
        {
            key = bits;
            value = compute();
            valid = true;
        }
        return value;
    }

    uint64_t key = 0;
    Value value {};
    bool valid = false;
};

using FloatMemo = Memo<float>;

} // namespace orvo
