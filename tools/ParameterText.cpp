/*
 * Translates between parameter values as text and the normalised 0 .. 1 values the host works
 * with. resolveSetting looks up an ID and converts its text without changing the parameter; apply
 * then sets the value, so a caller can check several settings before applying one. rangeText words
 * the accepted values for both the refusals and the table.
 */
#include "ParameterText.h"

#include "PlainNumber.h"

namespace orvoRender
{
namespace
{
juce::String plain (double v)
{
    // Two trims, in this order: 20.000000 loses its zeros up to the point, then the point, leaving
    // 20. Trimming both characters at once would leave 2.
    return juce::String (v, 6).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

juce::String rangeText (juce::RangedAudioParameter& p)
{
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&p))
    {
        // The number before each item is the index that resolveSetting accepts.
        juce::StringArray items;
        for (int i = 0; i < choice->choices.size(); ++i)
            items.add (juce::String (i) + " " + choice->choices[i]);
        return items.joinIntoString (" | ");
    }

    if (dynamic_cast<juce::AudioParameterBool*> (&p) != nullptr)
        return "off | on";

    const auto& r = p.getNormalisableRange();
    return plain (r.start) + " .. " + plain (r.end) + " step " + plain (r.interval);
}

Failure outside (const juce::String& id, const juce::String& valueText, juce::RangedAudioParameter& p)
{
    return Failure::usage ("--set " + id + ": '" + valueText + "' is outside " + rangeText (p));
}
} // namespace

Failure resolveSetting (juce::AudioProcessorValueTreeState& apvts, const juce::String& id,
                        const juce::String& valueText, ParameterSetting& result)
{
    auto* parameter = apvts.getParameter (id);
    if (parameter == nullptr)
        return Failure::usage ("--set: unknown parameter ID '" + id + "' (see --list-params)");

    // Set before the text is checked, so after a failure result holds a parameter but no new
    // value.
    result.parameter = parameter;
    const auto number = parsePlainNumber (valueText);

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
    {
        // Item text wins over an index: with the items 4, 8 and 16, typing 8 picks index 1. 2.0
        // counts as index 2, while 2.5 leaves -1 and is refused.
        int index = choice->choices.indexOf (valueText.trim(), true);
        if (index < 0 && number && isWholeNumber (*number))
            index = (int) *number;
        if (index < 0 || index >= choice->choices.size())
            return outside (id, valueText, *parameter);
        result.normalised = parameter->convertTo0to1 ((float) index);
        return {};
    }

    if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
    {
        const auto t = valueText.trim().toLowerCase();
        if (t == "1" || t == "on" || t == "true")
            result.normalised = 1.0f;
        else if (t == "0" || t == "off" || t == "false")
            result.normalised = 0.0f;
        else
            return outside (id, valueText, *parameter);
        return {};
    }

    const auto& range = parameter->getNormalisableRange();
    // Tested only now, since choices and bools also accept words.
    if (! number)
        return Failure::usage ("--set " + id + ": '" + valueText + "' is not a number");

    // Typed decimals such as 0.1 land a rounding error away from the float bounds.
    const double slack = 1.0e-6 * (range.end - range.start);
    if (*number < range.start - slack || *number > range.end + slack)
        return outside (id, valueText, *parameter);

    // The clamp pulls a value that passed within the slack back onto the bound. The step isn't
    // applied here.
    result.normalised = range.convertTo0to1 (juce::jlimit (range.start, range.end, (float) *number));
    return {};
}

// Dereferences the parameter unchecked, so pass only a setting that resolveSetting filled in
// without a failure.
void apply (const ParameterSetting& s)
{
    s.parameter->beginChangeGesture();
    s.parameter->setValueNotifyingHost (s.normalised);
    s.parameter->endChangeGesture();
}

juce::String parameterTable (juce::AudioProcessor& processor)
{
    struct Row { juce::String id, name, range, def, current; };
    juce::Array<Row> rows;
    Row widths { "ID", "Name", "Range", "Default", "Current" };

    // Parameters that aren't RangedAudioParameter have no range to show and are left out.
    for (auto* base : processor.getParameters())
        if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (base))
            rows.add ({ p->getParameterID(), p->getName (64), rangeText (*p),
                        p->getText (p->getDefaultValue(), 64), p->getCurrentValueAsText() });

    const auto pad = [] (const juce::String& s, int w) { return s + juce::String::repeatedString (" ", juce::jmax (0, w - s.length())); };

    // The starting widths are the lengths of the headings ID, Name, Range and Default, as the
    // heading row joins the others only after measuring. Change them together.
    int wId = 2, wName = 4, wRange = 5, wDef = 7;
    for (auto& r : rows)
    {
        wId = juce::jmax (wId, r.id.length());
        wName = juce::jmax (wName, r.name.length());
        wRange = juce::jmax (wRange, r.range.length());
        wDef = juce::jmax (wDef, r.def.length());
    }

    juce::String out;
    rows.insert (0, widths);
    // Two spaces separate the columns; the last one needs no padding.
    for (auto& r : rows)
        out << pad (r.id, wId + 2) << pad (r.name, wName + 2) << pad (r.range, wRange + 2)
            << pad (r.def, wDef + 2) << r.current << "\n";
    return out;
}
} // namespace orvoRender
