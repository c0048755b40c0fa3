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

// The last result of a costly pure function of one float. It is recomputed only when
// the argument's bits change, so it always returns exactly what the function gives;
// it pays off for values that only move while a control glides.
class FloatMemo
{
public:
    template <typename Function>
    float operator() (float x, Function&& f) noexcept
    {
        const uint32_t bits = bitsOf (x);
        if (! valid || bits != key)
        {
            key = bits;
            value = f (x);
            valid = true;
        }
        return value;
    }

private:
    uint32_t key = 0;
    float value = 0.0f;
    bool valid = false;
};

} // namespace orvo
