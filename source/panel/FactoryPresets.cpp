/*
 * Turns a preset ID into a full set of control values, a name and a menu entry, and applies it to
 * the plugin's parameters. The lowest IDs read stored values; those above them are computed from a
 * grid of families and scenes, so no table of finished values is needed for them. Applying a
 * preset also records its ID in the parameter tree's state, from where the menu later restores its
 * selection. Throughout, 0 stands for no preset.
 */
#include "FactoryPresets.h"
#include "FactoryTables.h"
#include "processor/PluginProcessor.h"

namespace factory
{
namespace
{
const juce::Identifier factoryProgramId ("factoryProgram");

constexpr int firstGeneratedId = numOriginals + 1;
// Ties the ID range to the tables: an ID that passes isOffered() is either an original or falls
// inside the family and scene grid.
static_assert (numOriginals + numFamilies * numScenes == highestId, "every preset needs an ID");

bool isOffered (int id) noexcept    { return id >= 1 && id <= highestId; }

float clamp01 (float x) noexcept    { return x < 0.0f ? 0.0f : juce::jmin (x, 1.0f); }

orvo::Controls original (int index) noexcept
{
    const auto& o = originalValues[index];
    // Controls the table does not list keep their default values.
    auto c = orvo::defaultControls();
    c.delayTime = o.delayTime;   c.range = o.range;       c.feedback = o.feedback;
    c.overdrive = o.overdrive;   c.colour = o.colour;     c.modFreq = o.modFreq;
    c.cvLevel = o.cvLevel;       c.width = o.width;       c.negative = o.negative;
    c.cross = o.cross;           c.shape = o.shape;       c.sync = o.sync;
    c.output = o.output;         c.effectMode = o.effectMode;
    return c;
}

// n = id - 25: family n / 8, scene n % 8. Single precision throughout.
orvo::Controls generated (int n) noexcept
{
    // With eight scenes to a family, n = 20 is family 2, scene 4. Below, tests on f shape a whole
    // family and tests on s recur in every family.
    const int f = n / numScenes, s = n % numScenes;
    const auto& fam = families[f];
    const auto& sc = scenes[s];
    const auto step = (float) s;

    auto c = orvo::defaultControls(); // the taps keep their defaults
    // Scaling or shifting a family's value can leave the 0 to 1 range, so each such result is
    // clamped: a drive of 0.9 in scene 6 would be 1.07 and becomes 1.
    c.delayTime    = clamp01 (fam.delay * sc.delayScale);
    c.range        = (float) fam.stage;
    c.feedback     = clamp01 (fam.feedback + sc.feedbackShift);
    c.overdrive    = clamp01 (fam.drive + (s == 6 ? 0.17f : 0.0f));
    c.colour       = clamp01 (fam.colour + sc.colourShift);
    c.modFreq      = clamp01 (fam.rate + sc.rateShift);
    c.cvLevel      = clamp01 (fam.depth * sc.depthScale);
    // Set for a single preset, family 1 with scene 2.
    c.syncTime     = (f == 1 && s == 2) ? 5.0f : 0.0f;
    c.imperfection = f == 5 ? 0.7f : 0.05f;
    c.negative     = (f == 6 || f == 8) ? 1.0f : 0.0f;
    c.resonance    = f == 8 ? 0.66f : 0.23f;
    c.phaseInvert  = (s == 2 || s == 5) ? 1.0f : 0.0f;
    c.width        = sc.width;
    // The terms in step rise evenly over the scenes: this one goes from 3.1 in scene 0 to 6.74 in
    // scene 7.
    c.fast         = 3.1f + 0.52f * step;
    c.bias         = sc.bias;
    c.warmth       = 0.25f + 0.06f * step;
    c.tubeMix      = f == 4 ? 1.0f : 0.61f;
    c.trim         = 0.78f;
    // Family 5 is tested first, so its source is 3 whatever its mode.
    c.cvSource     = f == 5 ? 3.0f : (fam.mode == 2 ? 0.0f : 1.0f);
    c.shape        = (float) fam.shape;
    c.sync         = (float) sc.sync;
    c.phase        = 0.0625f * step;
    c.stereo       = 0.1f * step;
    c.target       = (float) sc.target;
    c.amount       = sc.amount;
    c.tubePath     = (float) fam.tubePath;
    c.filterPath   = s == 5 ? 2.0f : 0.0f;
    c.cross        = (s == 2 || s == 7) ? 1.0f : 0.0f;
    c.inLevel      = 0.68f;
    c.dryWet       = fam.mix;
    c.output       = f == 15 ? 0.43f : 0.73f;
    c.effectMode   = (float) fam.mode;
    return c;
}

juce::String itemText (int id)      { return juce::String (id) + "  " + presetName (id); }
} // namespace

orvo::Controls presetValues (int id)
{
    if (id >= 1 && id <= numOriginals)
        return original (id - 1);

    if (isOffered (id))
        return generated (id - firstGeneratedId);

    // An ID outside the list, 0 and negatives included, gives the defaults, so callers always get
    // a usable set.
    return orvo::defaultControls();
}

juce::String presetName (int id)
{
    if (id >= 1 && id <= numOriginals)
        return originals[id - 1];

    if (! isOffered (id))
        return {};

    // The same split as in generated(), so name and values belong to the same family and scene.
    const auto n = id - firstGeneratedId;
    return juce::String (families[n / numScenes].name) + " / " + scenes[n % numScenes].name;
}

int findPreset (const juce::String& idOrName)
{
    const auto text = idOrName.trim();

    if (text.isEmpty())
        return 0;

    // Text of digits alone is read only as an ID and is never compared with the names.
    if (text.containsOnly ("0123456789"))
    {
        // Anything longer than the highest ID's digits (leading zeros aside) is out of range.
        const auto digits = text.trimCharactersAtStart ("0");
        // "007" becomes "7" and finds preset 7, while "000" becomes empty and reads as 0. The
        // length test also keeps long numbers from overflowing the conversion.
        const auto id = digits.length() <= 3 ? digits.getIntValue() : 0;
        return isOffered (id) ? id : 0;
    }

    // Names match in full, ignoring case; if two were equal, the lower ID would win.
    for (int id = 1; id <= highestId; ++id)
        if (presetName (id).equalsIgnoreCase (text))
            return id;

    return 0;
}

void fillPresetBox (juce::ComboBox& box, juce::AudioProcessorValueTreeState& apvts)
{
    // Filling the box sends no change message, so rebuilding the list does not look like the user
    // choosing a preset.
    box.clear (juce::dontSendNotification);

    box.addSectionHeading ("Originals");
    for (int id = 1; id <= numOriginals; ++id)
        box.addItem (itemText (id), id);

    for (int f = 0; f < numFamilies; ++f)
    {
        box.addSectionHeading (families[f].name);
        for (int s = 0; s < numScenes; ++s)
        {
            // The inverse of the split in generated(): family times scenes per family, plus scene.
            const auto id = firstGeneratedId + f * numScenes + s;
            box.addItem (itemText (id), id);
        }
    }

    // This has to follow the items, because an ID can only be selected once its item exists. A
    // stored 0 selects nothing, and the placeholder text shows.
    box.setSelectedId (storedPreset (apvts), juce::dontSendNotification);
    box.setTextWhenNothingSelected ("Factory presets");
}

int storedPreset (juce::AudioProcessorValueTreeState& apvts)
{
    const auto stored = [&]
    {
        // The lock covers only the read; a state without the property yields 0.
        const juce::ScopedLock lock (OrvoAudioProcessor::treeLock (apvts));
        return (int) apvts.state.getProperty (factoryProgramId, 0);
    }();

    // An ID the list does not offer (an older or foreign state) names nothing.
    return isOffered (stored) ? stored : 0;
}

void applyPreset (juce::AudioProcessorValueTreeState& apvts, int id)
{
    if (! isOffered (id))
        return;

    const auto values = presetValues (id);

    // Every parameter gets its own gesture, also when its value does not change,
    // so the host records the whole preset.
    for (int i = 0; i < orvo::Controls::size; ++i)
    {
        // Controls and IDs share one index order, so values[i] belongs to controlIds[i]; an ID
        // without a parameter in the tree is skipped.
        if (auto* p = apvts.getParameter (orvo::controlIds[i]))
        {
            p->beginChangeGesture();
            // The host works with normalised values, so the control's own units are converted
            // first.
            p->setValueNotifyingHost (p->convertTo0to1 (values[i]));
            p->endChangeGesture();
        }
    }

    // Taken only after the loop, so this function does not hold the lock while host and listeners
    // are being notified. The null argument keeps the change out of any undo history.
    const juce::ScopedLock lock (OrvoAudioProcessor::treeLock (apvts));
    apvts.state.setProperty (factoryProgramId, id, nullptr);
}

// A selection outside 1 .. highest counts as nothing selected.
int previousId (int selected, int highest) noexcept
{
    // An empty list has nothing to step to, and the early return also avoids a modulo by zero.
    if (highest < 1)
        return 0;

    // With highest = 5, 3 gives 6 % 5 + 1 = 2, and 1 wraps to 4 % 5 + 1 = 5. With nothing
    // selected, stepping back starts at the end.
    return (selected < 1 || selected > highest) ? highest : ((selected + highest - 2) % highest) + 1;
}

int nextId (int selected, int highest) noexcept
{
    if (highest < 1)
        return 0;

    // With highest = 5, 3 gives 4 and 5 wraps to 1; with nothing selected, stepping starts at 1.
    return (selected < 1 || selected > highest) ? 1 : (selected % highest) + 1;
}
}
