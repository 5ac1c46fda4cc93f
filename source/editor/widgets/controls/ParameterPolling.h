#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// Shared by the switches and selectors, which hold no attachment: they poll the tree's raw value
// on their own timers and write the parameter directly when clicked.

// A two-position control's state: 1 when the value is above 0.5, else 0 (also without a value).
int readSwitchState (const std::atomic<float>* value) noexcept;

// A choice control's selected index: the value rounded half up, 0 without a value.
int readChoiceIndex (const std::atomic<float>* value) noexcept;

// Writes a normalised value as one complete host gesture (begin, value, end), even when the
// parameter already holds it.
void writeAsGesture (juce::RangedAudioParameter& parameter, float normalisedValue);
