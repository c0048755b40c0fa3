/*
 * Holds the shared colours as inline constants, so several source files can include them and still
 * use one object for each.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

// The panel's palette: every drawing routine takes its colours from here.
namespace ZevColours
{
// Values are alpha, red, green, blue; all are opaque, so a translucent shade is derived at the
// point of use.
inline const juce::Colour ground   { 0xff201f1b };
inline const juce::Colour panel    { 0xff45463e };
inline const juce::Colour raised   { 0xff373730 };
inline const juce::Colour line     { 0xff716952 };
inline const juce::Colour line2    { 0xffa99471 };
inline const juce::Colour text     { 0xfff8eed2 };
inline const juce::Colour muted    { 0xffe3d6ba };
inline const juce::Colour sodium   { 0xffefba68 };
inline const juce::Colour sodiumDk { 0xffb98343 };
inline const juce::Colour cold     { 0xffd9c79d };
inline const juce::Colour coldDk   { 0xffbfa67b };
inline const juce::Colour concrete { 0xffe1d2b1 };
}
