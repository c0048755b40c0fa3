/*
 * Takes a snapshot of the analysis values and turns it into JSON text. Each value is an atomic
 * loaded on its own, so the numbers in one text need not belong to the same instant.
 */
#include "AnalysisJson.h"

#include <cmath>

namespace orvoRender
{
namespace
{
juce::var number (float v)
{
    // An empty var is what JUCE's JSON writer prints as null.
    return std::isfinite (v) ? juce::var ((double) v) : juce::var();
}

juce::var tracePoints (const orvo::ScopeTrace& trace)
{
    juce::Array<juce::var> points;
    const int start = trace.writePos.load();

    for (int i = 0; i < orvo::ScopeTrace::numPoints; ++i)
    {
        // Starts at the write position, where the oldest point lies, and wraps by masking, which
        // needs numPoints to be a power of two: with 256 points, start 250 and i 10 read slot 4.
        const auto word = trace.points[(start + i) & (orvo::ScopeTrace::numPoints - 1)].load();
        points.add (juce::Array<juce::var> { orvo::ScopeTrace::minimumOf (word) / 32767.0,
                                             orvo::ScopeTrace::maximumOf (word) / 32767.0 });
    }
    return points;
}
} // namespace

juce::String analysisJson (const orvo::AnalysisFeed& feed)
{
    const auto& v = feed.published;
    auto published = std::make_unique<juce::DynamicObject>();

    const std::pair<const char*, const std::atomic<float>*> values[] = {
        { "tubeGlow", &v.tubeGlow },     { "modValue", &v.modValue },       { "inputPeak", &v.inputPeak },
        { "cvPeak", &v.cvPeak },         { "outPeakL", &v.outPeakL },       { "outPeakR", &v.outPeakR },
        { "outLevel", &v.outLevel },     { "correlation", &v.correlation }, { "sideAmount", &v.sideAmount },
        { "delayMs", &v.delayMs },
    };
    for (auto& [name, value] : values)
        published->setProperty (name, number (value->load()));
    published->setProperty ("cvConnected", v.cvConnected.load());

    auto root = std::make_unique<juce::DynamicObject>();
    root->setProperty ("published", published.release());
    root->setProperty ("outputTrace", tracePoints (feed.outputTrace));
    root->setProperty ("modTrace", tracePoints (feed.modTrace));

    return juce::JSON::toString (juce::var (root.release()));
}
} // namespace orvoRender
