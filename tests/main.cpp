#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// One GUI initialiser for the whole run: components, fonts and timers need it,
// and a static one double-frees at exit.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI gui;
    return RUN_ALL_TESTS();
}
