/*
 * Connects the host to the engine and keeps the parameter tree. Each audio block copies the
 * current values into a snapshot, points the engine at the host's channels and lets it process
 * them. The value pointers are looked up once at construction, so the audio callback searches for
 * nothing by name. Saving and restoring state work on the tree instead, under a mutex that code
 * outside this class reaches through treeLock.
 */
#include "PluginProcessor.h"

#include "ParameterXml.h"
#include "look/PluginEditor.h"

juce::AudioProcessor::BusesProperties OrvoAudioProcessor::busesFor (WrapperType wrapper)
{
    auto buses = BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true);

    // LV2 gets no CV bus at all. Elsewhere the bus is optional and off by default, so processBlock
    // has to check for it.
    if (wrapper != wrapperType_LV2)
        buses = buses.withInput ("CV In", juce::AudioChannelSet::mono(), false);

    return buses.withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

OrvoAudioProcessor::OrvoAudioProcessor (WrapperType wrapper)
    : AudioProcessor (busesFor (wrapper)),
      apvts (*this, nullptr, "PARAMETERS", createParameterLayout())
{
    // Stored in the engine's order, so index i means the same control here and in the snapshot. An
    // ID without a parameter gives null, which processBlock reads as 0.
    for (int i = 0; i < orvo::Controls::size; ++i)
        rawParams[(size_t) i] = apvts.getRawParameterValue (orvo::controlIds[i]);

    snapToCanonicalValues();
}

void OrvoAudioProcessor::snapToCanonicalValues()
{
    // A parameter starts at its unsnapped default (0.77999997 where the step gives
    // 0.78000003), and the tree's adapter ignores later changes that are only a few
    // ulps away (since JUCE 7.0.6), so the value read here would depend on how it was
    // set. Every later change goes through the parameter's own snapping; starting
    // snapped makes the value the engine reads, and the state saves, the same
    // whatever set it.
    for (auto* p : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr)
            continue;

        const float snapped = ranged->convertFrom0to1 (ranged->getValue());
        // setValue notifies neither the host nor listeners, so the raw value and the tree are
        // brought into line by hand below.
        static_cast<juce::AudioProcessorParameter*> (ranged)->setValue (ranged->convertTo0to1 (snapped));

        if (auto* raw = apvts.getRawParameterValue (ranged->paramID))
            raw->store (snapped);

        // The tree, too: the adapter would not write a value a few ulps away into it, so
        // the saved state would keep the unsnapped one.
        static const juce::Identifier idKey ("id"), valueKey ("value");
        if (auto child = apvts.state.getChildWithProperty (idKey, ranged->paramID); child.isValid())
            child.setProperty (valueKey, snapped, nullptr);
    }
}

OrvoAudioProcessor::~OrvoAudioProcessor() = default;

const juce::String OrvoAudioProcessor::getName() const   { return "ORVO"; }

void OrvoAudioProcessor::prepareToPlay (double sampleRate, int)
{
    engine.prepare ((float) sampleRate);
}

void OrvoAudioProcessor::releaseResources() {}

void OrvoAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Decaying signals end in denormal numbers, which many processors handle very slowly; they
    // count as zero during this call.
    juce::ScopedNoDenormals noDenormals;

    // Each control is loaded once, so a change made while the block runs takes effect in the next
    // one.
    orvo::Controls snap;
    for (int i = 0; i < orvo::Controls::size; ++i)
        snap[i] = rawParams[(size_t) i] != nullptr ? rawParams[(size_t) i]->load() : 0.0f;

    const int numChannels = buffer.getNumChannels();
    const int mainInputs = getMainBusNumInputChannels();
    const int inChannels  = juce::jmin (mainInputs, numChannels);
    const int outChannels = juce::jmin (getMainBusNumOutputChannels(), numChannels, 2);

    const float* cv = nullptr;
    // JUCE places the input buses one after another, so the CV channel follows the main input:
    // index 2 after stereo, 1 after mono. The last test keeps that index inside the buffer.
    if (getBusCount (true) >= 2)
        if (auto* cvBus = getBus (true, 1); cvBus != nullptr && cvBus->isEnabled()
                                            && cvBus->getNumberOfChannels() > 0
                                            && mainInputs < numChannels)
            cv = buffer.getReadPointer (mainInputs);

    // Used when the host offers no play head, no position or no tempo.
    float tempo = 120.0f;
    if (auto* head = getPlayHead())
        if (auto position = head->getPosition())
            if (auto bpm = position->getBpm())
                tempo = (float) *bpm; // the engine limits it

    orvo::Engine::Block block;
    block.numSamples = buffer.getNumSamples();
    block.inL = inChannels > 0 ? buffer.getReadPointer (0) : nullptr;
    // With a mono input inChannels - 1 is 0, so both sides read the same channel.
    block.inR = inChannels > 0 ? buffer.getReadPointer (inChannels - 1) : nullptr;
    block.cv = cv;
    // The buffer is processed in place: channel 0 serves as both inL and outL. outR is null for a
    // mono output.
    block.outL = outChannels > 0 ? buffer.getWritePointer (0) : nullptr;
    block.outR = outChannels > 1 ? buffer.getWritePointer (1) : nullptr;

    engine.process (snap, tempo, block);

    // Output channels beyond the main output carry nothing of ours. The buffer's other
    // channels (the CV input's, past the last output) are no output: no host reads them.
    for (int ch = outChannels; ch < juce::jmin (getTotalNumOutputChannels(), numChannels); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());
}

double OrvoAudioProcessor::getTailLengthSeconds() const   { return 2.5; }
bool OrvoAudioProcessor::acceptsMidi() const              { return false; }
bool OrvoAudioProcessor::producesMidi() const             { return false; }
bool OrvoAudioProcessor::isMidiEffect() const             { return false; }

juce::AudioProcessorEditor* OrvoAudioProcessor::createEditor()   { return new OrvoAudioProcessorEditor (*this); }
bool OrvoAudioProcessor::hasEditor() const                       { return true; }

int OrvoAudioProcessor::getNumPrograms()                               { return 1; }
int OrvoAudioProcessor::getCurrentProgram()                            { return 0; }
void OrvoAudioProcessor::setCurrentProgram (int)                       {}
const juce::String OrvoAudioProcessor::getProgramName (int)            { return {}; }
void OrvoAudioProcessor::changeProgramName (int, const juce::String&)  {}

juce::CriticalSection& OrvoAudioProcessor::treeLock (juce::AudioProcessorValueTreeState& tree)
{
    // Lets code that holds only the tree, such as replaceState, take the same mutex as
    // getStateInformation. Trees of other processor types share one static lock.
    if (auto* orvo = dynamic_cast<OrvoAudioProcessor*> (&tree.processor))
        return orvo->treeMutex;

    static juce::CriticalSection other;
    return other;
}

void OrvoAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    destData.reset();
    // Held while copying and serialising, so a restore on another thread cannot replace the tree
    // halfway through.
    const juce::ScopedLock lock (treeMutex);
    if (auto xml = apvts.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void OrvoAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The data starts with the header copyXmlToBinary writes: four bytes of magic and four of text
    // length, both little-endian. At least one byte of text must follow.
    constexpr juce::uint32 magic = 0x21324356; // "VC2!"

    if (data == nullptr || sizeInBytes <= 8)
        return;

    auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != magic)
        return;

    const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length <= 0)
        return;

    // The stated length may exceed what arrived: 500 stated in a block of 300 bytes gives 292.
    const auto textBytes = (size_t) juce::jmin (length, sizeInBytes - 8);

    if (auto xml = orvo::parameterXml::parse (bytes + 8, textBytes))
        orvo::parameterXml::replaceState (apvts, *xml);
}

bool OrvoAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto isMonoOrStereo = [] (const juce::AudioChannelSet& set)
    {
        return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
    };

    if (! isMonoOrStereo (layouts.getMainOutputChannelSet()))
        return false;

    // Input and output are judged separately, so mono in with stereo out is accepted. A disabled
    // main bus is neither mono nor stereo and is refused.
    if (! isMonoOrStereo (layouts.getMainInputChannelSet()))
        return false;

    if (layouts.inputBuses.size() >= 2)
    {
        const auto& cvSet = layouts.inputBuses.getReference (1);
        // Size 0 means the CV bus is switched off, which is allowed.
        if (cvSet.size() > 0 && cvSet != juce::AudioChannelSet::mono())
            return false;
    }

    return true;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The wrapper type is passed in because the bus list depends on it and is fixed as the base
    // class is constructed. The caller owns the new processor.
    return new OrvoAudioProcessor (juce::PluginHostType::getPluginLoadedAs());
}
