#pragma once

#include <juce_core/juce_core.h>

// Value-to-text rules of the float parameters. Each takes the plain value and JUCE's maximum
// length (ignored) and is pure, so hosts may call it from any thread.
namespace ValueTexts
{
juce::String signedDbText (float value, int maximumLength);
juce::String outputDbText (float value, int maximumLength);
juce::String lowCutText (float value, int maximumLength);
juce::String highCutText (float value, int maximumLength);
juce::String frequencyText (float value, int maximumLength);
juce::String releaseText (float value, int maximumLength);
juce::String percentText (float value, int maximumLength);
juce::String integerText (float value, int maximumLength);
} // namespace ValueTexts
