#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdlib>
#include <optional>

namespace orvoRender
{
// The whole text as a finite number, or nothing: unlike String::getDoubleValue,
// "12abc" and "" are refused.
inline std::optional<double> parsePlainNumber (const juce::String& text)
{
    const auto utf8 = text.trim().toStdString();
    if (utf8.empty())
        return std::nullopt;

    char* end = nullptr;
    const double value = std::strtod (utf8.c_str(), &end);
    if (end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

// True for a finite number without a fractional part.
inline bool isWholeNumber (double value)
{
    return std::isfinite (value) && ! (std::floor (value) < value);
}
} // namespace orvoRender
