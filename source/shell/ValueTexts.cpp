/*
 * Turns plain float parameter values into display strings: signed decibels with one decimal,
 * frequencies in Hz or kHz, and milliseconds, percentages or bare integers rounded to whole
 * numbers, with edge ranges shown as OFF, AUTO or -inf dB.
 */
#include "shell/ValueTexts.h"

namespace ValueTexts
{
namespace
{
juce::String withDecimals (float value, int decimals)
{
    return juce::String (static_cast<double> (value), decimals);
}

// Nearest integer with JUCE's roundToInt, which rounds a tie to the even integer.
juce::String integerOf (float value)
{
    return juce::String (juce::roundToInt (value));
}

juce::String kiloText (float value)
{
    return withDecimals (value / 1000.0f, 2) + " kHz";
}
} // namespace

juce::String signedDbText (float value, int)
{
    // Only a positive value gets an explicit plus, so 0 shows as "0.0 dB".
    return (value > 0.0f ? "+" : "") + withDecimals (value, 1) + " dB";
}

juce::String outputDbText (float value, int maximumLength)
{
    if (value <= -59.5f)
        return "-inf dB";

    return signedDbText (value, maximumLength);
}

juce::String lowCutText (float value, int)
{
    if (value <= 20.5f)
        return "OFF";

    return integerOf (value) + " Hz";
}

juce::String highCutText (float value, int)
{
    if (value >= 19500.0f)
        return "OFF";

    return kiloText (value);
}

juce::String frequencyText (float value, int)
{
    // The test runs before rounding, so 999.6 gives "1000 Hz" while 1000 gives "1.00 kHz".
    if (value >= 1000.0f)
        return kiloText (value);

    return integerOf (value) + " Hz";
}

juce::String releaseText (float value, int)
{
    // 500.4 rounds to "500 ms"; from 500.5 up the text is AUTO.
    if (value >= 500.5f)
        return "AUTO";

    return integerOf (value) + " ms";
}

juce::String percentText (float value, int)
{
    return integerOf (value) + " %";
}

juce::String integerText (float value, int)
{
    return integerOf (value);
}
} // namespace ValueTexts
