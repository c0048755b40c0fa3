#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"

TEST (Processor, Identity)
{
    OrvoAudioProcessor p;
    EXPECT_EQ (p.getName(), "ORVO");
    EXPECT_EQ (p.getParameters().size(), 38);
}
