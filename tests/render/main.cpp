#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The readers, writers and image loaders want the framework initialised; a static
// initialiser double-frees at exit, so it lives here.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI gui;
    return RUN_ALL_TESTS();
}
