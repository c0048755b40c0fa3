// The standalone application's audio settings: Linux musicians run JACK (or
// PipeWire's JACK) beside plain ALSA, and the settings must offer both.
#include <gtest/gtest.h>

#include <juce_audio_devices/juce_audio_devices.h>

TEST (StandaloneAudio, OffersJackBesideAlsa)
{
    juce::AudioDeviceManager devices;
    juce::StringArray names;
    for (auto* type : devices.getAvailableDeviceTypes())
        names.add (type->getTypeName());

    EXPECT_TRUE (names.contains ("ALSA")) << names.joinIntoString (", ");
    EXPECT_TRUE (names.contains ("JACK")) << names.joinIntoString (", ");
}
