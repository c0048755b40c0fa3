// The engine's vector tanh, atan, exp and sin against the double-precision library, over the
// ranges the valves and the line feed them, and its tap bank read in lanes against the
// scalar one, on every SIMD target this machine runs.
#include <gtest/gtest.h>

#include "engine/Routing.h"
#include "engine/TwoPi.h"
#include "engine/VectorMath.h"

#include <hwy/targets.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
int64_t orderedBits (float f)
{
    int32_t i;
    std::memcpy (&i, &f, sizeof (i));
    return i < 0 ? (int64_t) std::numeric_limits<int32_t>::min() - i : i;
}

// Every float between from and to, thinned to about count of them.
std::vector<float> sweep (float from, float to, int64_t count = 2000000)
{
    std::vector<float> xs;
    const int64_t a = orderedBits (from), b = orderedBits (to);
    const int64_t step = std::max<int64_t> (1, (b - a) / count);
    for (int64_t k = a; k <= b; k += step)
    {
        const int32_t bits = k < 0 ? (int32_t) ((int64_t) std::numeric_limits<int32_t>::min() - k) : (int32_t) k;
        float x;
        std::memcpy (&x, &bits, sizeof (x));
        xs.push_back (x);
    }
    return xs;
}

TEST (EngineVectorMath, WithinTheStatedUlpsOfTheLibrary)
{
    const struct
    {
        const char* name;
        void (*vector) (const float*, float*, size_t) noexcept;
        double (*library) (double);
        float from, to;
        int64_t maxUlps;
    } cases[] = {
        // The valves' and the line's arguments stay within +-12 (beyond, tanh is 1 in single precision).
        { "tanh", orvo::vectorTanh, [] (double x) { return std::tanh (x); }, -12.0f, 12.0f, 4 },
        // Our own atan, as the valves' shaper takes it: the shaper gain (at most 3) times a
        // difference of two tanh, within +-6; +-40 for margin.
        { "atan", orvo::vectorAtan, [] (double x) { return std::atan (x); }, -40.0f, 40.0f, 3 },
        // The line's input lowpass and clock coefficients, 1 - exp (-2 pi f / rate) with f at
        // most 0.44 of the rate.
        { "exp", orvo::vectorExp, [] (double x) { return std::exp (x); }, -2.8f, 0.0f, 1 },
        // Our own sines: the oscillators' and the tap bank's phases, 2 pi times a phase of up
        // to two cycles; the float-lane one also every float within 1e-5 of each multiple of
        // pi, where the reduction leaves the fewest bits.
        { "sin", orvo::vectorSin, [] (double x) { return std::sin (x); }, 0.0f, 12.6f, 1 },
        { "sin in float lanes", orvo::vectorCloseSin, [] (double x) { return std::sin (x); }, 0.0f, 12.6f, 2 },
        { "sin in float lanes near pi", orvo::vectorCloseSin, [] (double x) { return std::sin (x); }, 3.14158265f, 3.14160265f, 2 },
        { "sin in float lanes near 2 pi", orvo::vectorCloseSin, [] (double x) { return std::sin (x); }, 6.28317531f, 6.28319531f, 2 },
        { "sin in float lanes near 3 pi", orvo::vectorCloseSin, [] (double x) { return std::sin (x); }, 9.42476796f, 9.42478796f, 2 },
        { "sin in float lanes near 4 pi", orvo::vectorCloseSin, [] (double x) { return std::sin (x); }, 12.56636061f, 12.56638061f, 2 },
    };

    for (const auto target : hwy::SupportedAndGeneratedTargets())
    {
        hwy::SetSupportedTargetsForTest (target);
        for (const auto& c : cases)
        {
            const auto xs = sweep (c.from, c.to);
            std::vector<float> ys (xs.size());
            c.vector (xs.data(), ys.data(), xs.size());

            int64_t worst = 0;
            float worstAt = 0.0f;
            for (size_t i = 0; i < xs.size(); ++i)
            {
                const int64_t ulps = std::abs (orderedBits (ys[i]) - orderedBits ((float) c.library ((double) xs[i])));
                if (ulps > worst)
                {
                    worst = ulps;
                    worstAt = xs[i];
                }
            }
            EXPECT_LE (worst, c.maxUlps) << c.name << " on " << hwy::TargetName (target) << " at " << worstAt;
        }
    }
    hwy::SetSupportedTargetsForTest (0);
}

// The tap bank's read distances follow its sines through several roundings: a sine one ulp
// off now and then moves a distance by a rounding step, which a steep edge in the line turns
// into a measurable difference. So the sine is the correctly rounded one but where the true
// value lies within the polynomial's error of halfway between two floats.
TEST (EngineVectorMath, SineIsCorrectlyRoundedAlmostAlways)
{
    const auto xs = sweep (0.0f, 12.6f);
    for (const auto target : hwy::SupportedAndGeneratedTargets())
    {
        hwy::SetSupportedTargetsForTest (target);
        std::vector<float> ys (xs.size());
        orvo::vectorSin (xs.data(), ys.data(), xs.size());
        size_t otherwise = 0;
        for (size_t i = 0; i < xs.size(); ++i)
            if (orderedBits (ys[i]) != orderedBits ((float) std::sin ((double) xs[i])))
                ++otherwise;
        EXPECT_LE ((double) otherwise, 1.0e-4 * (double) xs.size()) << otherwise << " on " << hwy::TargetName (target);
    }
    hwy::SetSupportedTargetsForTest (0);
}

// The ensemble's tap waves below AVX-512, each channel's sine turned by the tap's offset rather than
// taken anew: within 5e-7 of sin 2 pi (f + o) for every phase f the sweep takes and offsets
// across the control's range (its ends, the defaults' sevenths, one just below a whole turn),
// a sine of the rounded sum f + o being off by up to 7.5e-7 itself.
TEST (EngineVectorMath, TurnedSineWithinTheStatedBound)
{
    const auto phases = sweep (0.0f, 0.99999994f, 500000);
    const float offsets[] = { 0.0f, 1.0f / 7.0f, 3.0f / 7.0f, 6.0f / 7.0f, 0.5f, 0.99999994f, 1.0f };
    const double cycle = (double) orvo::twoPi;
    for (const auto target : hwy::SupportedAndGeneratedTargets())
    {
        hwy::SetSupportedTargetsForTest (target);
        for (const float offset : offsets)
        {
            std::vector<float> ys (phases.size());
            orvo::vectorTurnedSin (phases.data(), offset, ys.data(), phases.size());
            double worst = 0.0;
            float worstAt = 0.0f;
            for (size_t i = 0; i < phases.size(); ++i)
            {
                const double error = std::abs ((double) ys[i] - std::sin (cycle * ((double) phases[i] + (double) offset)));
                if (error > worst)
                {
                    worst = error;
                    worstAt = phases[i];
                }
            }
            EXPECT_LE (worst, 5.0e-7) << "offset " << offset << " on " << hwy::TargetName (target) << " at " << worstAt;
        }
    }
    hwy::SetSupportedTargetsForTest (0);
}

uint32_t bitsOf (float f)
{
    uint32_t u;
    std::memcpy (&u, &f, sizeof (u));
    return u;
}

// The tap bank's divisions by 6 and its distances' by 1000, taken without the divider on
// AVX2: to the bit of the division for every mantissa (one binade
// holds them all, a power of two scales them exactly), in the binades the engine meets, at
// the ends of the normal range and below it (a fading tail's tiny and subnormal quotients), and
// for zeros; in the default floating-point mode and in the processor's, denormals flushed.
TEST (EngineVectorMath, QuotientsByConstantsAreTheDivisionsToTheBit)
{
    std::vector<float> xs;
    for (uint32_t mantissa = 0; mantissa < (1u << 23); ++mantissa)
    {
        float x;
        const uint32_t bits = (127u << 23) | mantissa;
        std::memcpy (&x, &bits, sizeof (x));
        xs.push_back (x);
    }
    const float scales[] = { -1.0f, 0x1.0p-60f, 0x1.0p12f, 0x1.0p-115f, 0x1.0p126f, 0x1.0p-124f, 0x1.0p-130f, -0x1.0p-140f,
                             0x1.0p-97f, 0x1.0p-92f, 0x1.0p-105f };
    for (const float scale : scales)
        for (uint32_t k = 0; k < (1u << 23); k += 997)
            xs.push_back (xs[k] * scale);
    xs.push_back (0.0f);
    xs.push_back (-0.0f);

    const auto check = [&] (const char* mode)
    {
        for (const int divisor : { 6, 1000 })
            for (const auto target : hwy::SupportedAndGeneratedTargets())
            {
                hwy::SetSupportedTargetsForTest (target);
                std::vector<float> qs (xs.size());
                orvo::vectorQuotients (divisor, xs.data(), qs.data(), xs.size());
                size_t wrong = 0;
                float first = 0.0f;
                for (size_t i = 0; i < xs.size(); ++i)
                    if (bitsOf (qs[i]) != bitsOf (xs[i] / (float) divisor) && wrong++ == 0)
                        first = xs[i];
                EXPECT_EQ (wrong, 0u) << "divisor " << divisor << ", first at " << first << " on "
                                      << hwy::TargetName (target) << ", " << mode;
            }
        hwy::SetSupportedTargetsForTest (0);
    };
    check ("denormals kept");
    juce::ScopedNoDenormals noDenormals;
    check ("denormals flushed");
}

// A line whose store holds distinct values with full mantissas, so that a wrong index,
// weight or rounding shows in the result.
orvo::BbdLine lineOfLength (int length)
{
    orvo::BbdLine line;
    line.store.resize ((size_t) length);
    std::mt19937 random (7);
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);
    for (auto& x : line.store)
        x = value (random);
    return line;
}

TEST (EngineVectorMath, TapBankInLanesIsTheScalarBankToTheBit)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case { std::string what; int at; float delays[6]; };

    // A short store reaches its end within a few samples; 14408 is the store at 48 kHz.
    for (const int length : { 64, 14408 })
    {
        const auto line = lineOfLength (length);
        const float l = (float) length;
        std::vector<Case> cases = {
            { "below 1", 40, { 0.0f, 0.5f, -3.0f, std::nextafter (1.0f, 0.0f), -inf, -0.0f } },
            { "NaN reads the newest", 40, { nan, 2.5f, -nan, 1.0f, nan, 7.25f } },
            { "beyond L-2", 40, { l - 2.0f, l - 1.5f, l, 1.0e9f, inf, std::nextafter (l - 2.0f, 0.0f) } },
            { "fractional", 40, { 1.25f, 3.7f, 10.01f, 17.5f, 29.999f, 31.0001f } },
            // Before the store's start: wrapped; just before it, so that pos + L rounds to L; on it.
            { "wrapping", 3, { 3.5f, 20.75f, std::nextafter (3.0f, 4.0f), 3.0f, 2.9f, l - 2.0f } },
            { "at 0", 0, { 1.0f, 1.5f, 2.25f, l - 2.0f, 0.25f, nan } },
            // The last slot and the first: i = L - 1, j = 0.
            { "at 1, across the end", 1, { 1.5f, 1.0f, 1.75f, 1.999f, 2.0f, 1.0001f } },
            { "at L-1", length - 1, { 1.0f, 0.5f, l - 2.0f, l - 2.5f, 33.3f, nan } },
        };

        // And the engine's sort of reads: six taps 0.65 ms apart at random delays and positions.
        std::mt19937 random (11);
        std::uniform_real_distribution<float> delay (-2.0f, l + 2.0f), spread (0.0f, 31.2f);
        std::uniform_int_distribution<int> position (0, length - 1);
        for (int n = 0; n < 500; ++n)
        {
            Case c { "random " + std::to_string (n), position (random), {} };
            const float base = delay (random);
            for (int t = 0; t < 6; ++t)
                c.delays[t] = base + (float) t * spread (random);
            cases.push_back (c);
        }

        // Runs of samples as the engine reads them, one write position on from the last, the
        // distance gliding: their slots lie close together, within a window of contiguous
        // loads or just beyond one (a distance falling 1.1 samples a sample spreads sixteen
        // lanes over 32 slots), near the store's end or across it.
        std::uniform_real_distribution<float> start (1.0f, 40.0f);
        for (int n = 0; n < 48; ++n)
        {
            const float slope = -1.2f + 0.05f * (float) n;
            const int first = n % 3 == 0 ? length - 1 - n : position (random);
            const float distance = start (random);
            for (int m = 0; m < 16; ++m)
            {
                Case c { "run " + std::to_string (n) + ", sample " + std::to_string (m), (first + m) % length, {} };
                for (int t = 0; t < 6; ++t)
                    c.delays[t] = distance + (float) t * 3.1f - slope * (float) m;
                cases.insert (cases.begin() + 16 * n + m, c);
            }
        }

        // Side by side in lanes, as the block loop reads a run of samples.
        const auto delays = std::make_unique<float[][6]> (cases.size());
        std::vector<int> positions;
        for (size_t n = 0; n < cases.size(); ++n)
        {
            std::copy (cases[n].delays, cases[n].delays + 6, delays[n]);
            positions.push_back (cases[n].at);
        }
        for (const auto target : hwy::SupportedAndGeneratedTargets())
        {
            hwy::SetSupportedTargetsForTest (target);
            std::vector<float> banks (cases.size());
            orvo::vectorTapBanks (line, delays.get(), positions.data(), banks.data(), banks.size());
            for (size_t n = 0; n < cases.size(); ++n)
                EXPECT_EQ (bitsOf (banks[n]), bitsOf (orvo::tapBankAt (line, cases[n].delays, cases[n].at)))
                    << cases[n].what << ", L " << length << ", on " << hwy::TargetName (target);
        }
        hwy::SetSupportedTargetsForTest (0);
    }
}

// The reads pick a vector's lanes from a window of twice as many store slots, by the
// target's one lookup or by a lookup in each half and a blend: both forms pick the slot each
// offset names, for offsets all in one half, straddling both, at the ends and at random.
TEST (EngineVectorMath, WindowLookupsPickTheNamedSlots)
{
    float window[32];
    for (int i = 0; i < 32; ++i)
        window[i] = 0.5f + (float) i;   // a distinct value in every slot

    std::vector<std::vector<int32_t>> picks;
    for (int32_t from : { 0, 16 })   // reduced below 2N: from the first half and the second
    {
        std::vector<int32_t> run (16);
        for (int i = 0; i < 16; ++i)
            run[(size_t) i] = from + i;
        picks.push_back (run);
    }
    picks.push_back (std::vector<int32_t> (16, 0));
    picks.push_back (std::vector<int32_t> (16, 31));
    std::mt19937 random (5);
    std::uniform_int_distribution<int32_t> offset (0, 31);
    for (int n = 0; n < 200; ++n)
    {
        std::vector<int32_t> p (16);
        for (auto& o : p)
            o = offset (random);
        picks.push_back (p);
    }

    for (const auto target : hwy::SupportedAndGeneratedTargets())
    {
        hwy::SetSupportedTargetsForTest (target);
        for (auto p : picks)
        {
            float oneLookup[16] {}, byHalves[16] {};
            const size_t lanes = orvo::vectorWindowLanes (window, p.data(), oneLookup, byHalves);
            for (size_t i = 0; i < lanes; ++i)
            {
                ASSERT_LT (p[i], (int32_t) (2 * lanes));
                EXPECT_EQ (oneLookup[i], window[p[i]]) << "lane " << i << " on " << hwy::TargetName (target);
                EXPECT_EQ (byHalves[i], window[p[i]]) << "lane " << i << " on " << hwy::TargetName (target);
            }
        }
    }
    hwy::SetSupportedTargetsForTest (0);
}
} // namespace

namespace
{
// The valves' tanh (x + a) - tanh (a) against the double-precision library. The difference
// is at most 2 in size, so its error is measured in ulps of 1 (2^-23), over a grid of
// drive-scaled inputs x and operating points a; where the difference is not tiny, its
// relative error in ulps of the result is bounded too.
TEST (EngineVectorMath, TanhDifferenceWithinTheStatedBound)
{
    const struct
    {
        const char* name;
        float xFrom, xTo, aFrom, aTo;
        double maxUlpsOfOne, maxRelativeUlps;
    } cases[] = {
        // The shaping's own range: input gain up to 9 on |u| <= 1; bias +-0.5, plus 0.1
        // drive, less 0.08 times a level of up to 1.
        { "operating range", -12.0f, 12.0f, -0.7f, 0.7f, 3.0, 3.0 },
        // Small signals, where the difference is nearly linear in x.
        { "small signals", -1.0e-3f, 1.0e-3f, -0.7f, 0.7f, 1.0, 3.0 },
        // Hostile values far outside: still finite and close, though not in relative terms
        // where both tanh are saturated and their difference is tiny.
        { "far outside", -1.0e6f, 1.0e6f, -200.0f, 200.0f, 3.0, std::numeric_limits<double>::infinity() },
    };

    for (const auto target : hwy::SupportedAndGeneratedTargets())
    {
        hwy::SetSupportedTargetsForTest (target);
        for (const auto& c : cases)
        {
            auto xs = sweep (c.xFrom, c.xTo, 20000);
            xs.push_back (0.0f);

            double worst = 0.0, worstRelative = 0.0;
            float worstX = 0.0f, worstA = 0.0f;
            constexpr int points = 97;
            for (int i = 0; i < points; ++i)
            {
                const float a = c.aFrom + (c.aTo - c.aFrom) * (float) i / (float) (points - 1);
                const std::vector<float> as (xs.size(), a);
                std::vector<float> ys (xs.size());
                orvo::vectorTanhDifference (xs.data(), as.data(), ys.data(), xs.size());
                for (size_t j = 0; j < xs.size(); ++j)
                {
                    // For small x the sum x + a would lose x's low bits even in double.
                    const double x = xs[j], t = std::tanh (x), ca = std::cosh ((double) a);
                    const double expected = std::abs (x) < 1.0 ? t / (ca * ca * (1.0 + t * std::tanh ((double) a)))
                                                               : std::tanh (x + a) - std::tanh ((double) a);
                    ASSERT_TRUE (std::isfinite (ys[j])) << c.name << " at x " << xs[j] << ", a " << a;
                    const double error = std::abs ((double) ys[j] - expected);
                    if (error / std::numeric_limits<float>::epsilon() > worst)
                    {
                        worst = error / std::numeric_limits<float>::epsilon();
                        worstX = xs[j];
                        worstA = a;
                    }
                    if (std::abs (expected) > 1.0e-30)
                        worstRelative = std::max (worstRelative, error / (std::abs (expected) * std::numeric_limits<float>::epsilon()));
                }
                EXPECT_EQ (std::fpclassify (ys.back()), FP_ZERO) << "x = 0 at a " << a;
            }
            EXPECT_LE (worst, c.maxUlpsOfOne) << c.name << " on " << hwy::TargetName (target) << " at x " << worstX << ", a " << worstA;
            EXPECT_LE (worstRelative, c.maxRelativeUlps) << c.name << " on " << hwy::TargetName (target);
        }
    }
    hwy::SetSupportedTargetsForTest (0);
}
} // namespace

namespace
{
// The valves' stepped exponential e^(2 a) from the one at a nearby operating point: over
// the operating points a sample's sub-steps reach, across the clamp at +-10, with steps up
// to the longest the valves take that way, within a few ulps of the direct value.
TEST (EngineVectorMath, SteppedOperatingExpWithinTheStatedBound)
{
    constexpr float longest = 0.5f * 1.0f / 64.0f;   // of a; the exponent moves twice as far
    const struct
    {
        const char* name;
        float from, to;
    } cases[] = {
        { "operating range", -0.8f, 0.8f },
        { "across the lower clamp", -10.05f, -9.95f },
        { "across the upper clamp", 9.95f, 10.05f },
        { "the whole clamped range", -10.5f, 10.5f },
    };
    const float steps[] = { -longest, -0.37f * longest, -1.0e-6f, 0.0f, 1.0e-6f, 0.61f * longest, longest };

    for (const auto target : hwy::SupportedAndGeneratedTargets())
    {
        hwy::SetSupportedTargetsForTest (target);
        for (const auto& c : cases)
            for (const float step : steps)
            {
                const auto before = sweep (c.from, c.to, 20000);
                std::vector<float> after (before.size()), ys (before.size());
                for (size_t i = 0; i < before.size(); ++i)
                    after[i] = before[i] + step;
                orvo::vectorSteppedOperatingExp (before.data(), after.data(), ys.data(), before.size());
                double worst = 0.0;
                float worstA = 0.0f;
                for (size_t i = 0; i < before.size(); ++i)
                {
                    const double expected = std::exp (2.0 * (double) std::clamp (after[i], -10.0f, 10.0f));
                    const double ulps = std::abs ((double) ys[i] - expected) / (expected * std::numeric_limits<float>::epsilon());
                    if (ulps > worst)
                    {
                        worst = ulps;
                        worstA = after[i];
                    }
                }
                EXPECT_LE (worst, 2.0) << c.name << ", step " << step << " on " << hwy::TargetName (target) << " at a " << worstA;
            }
    }
    hwy::SetSupportedTargetsForTest (0);
}
} // namespace
