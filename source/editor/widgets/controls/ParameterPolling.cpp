#include "editor/widgets/controls/ParameterPolling.h"

#include <cmath>

int readSwitchState (const std::atomic<float>* value) noexcept
{
    return value != nullptr && value->load() > 0.5f ? 1 : 0;
}

int readChoiceIndex (const std::atomic<float>* value) noexcept
{
    if (value == nullptr)
        return 0;

    // A host can push anything through a parameter; keep the conversion to int defined.
    const auto plain = value->load();
    return std::isfinite (plain) ? (int) juce::jlimit (-1.0e6f, 1.0e6f, plain + 0.5f) : 0;
}

void writeAsGesture (juce::RangedAudioParameter& parameter, float normalisedValue)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalisedValue);
    parameter.endChangeGesture();
}
