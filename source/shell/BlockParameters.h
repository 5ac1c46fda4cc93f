#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

#include "shell/ParameterList.h"

// The raw atomic values of the tree parameters that shape the sound, looked up once by ID: every
// row of ParameterList.h except the editor's choices.
struct ParameterHandles
{
    explicit ParameterHandles (juce::AudioProcessorValueTreeState& tree);

#define MIROVEL_HANDLE(id, ...) std::atomic<float>* id = nullptr;
    MIROVEL_TREE_PARAMETERS (MIROVEL_HANDLE, MIROVEL_HANDLE, MIROVEL_HANDLE, MIROVEL_PARAMETER_SKIPPED)
#undef MIROVEL_HANDLE
};

// One block's parameter values, read once at the start of the block, without a lock. Each field
// has its parameter's name and the type of the list's "read as" column, and holds the value in
// the parameter's own unit (dB, Hz, ms, percent, a choice's index); the driver turns them into
// the stages' settings.
struct BlockParameters
{
    static BlockParameters read (const ParameterHandles& handles) noexcept;

#define MIROVEL_FLOAT_FIELD(id, name, minimum, maximum, interval, skew, defaultValue, valueText, readAs) readAs id;
#define MIROVEL_BOOL_FIELD(id, name, defaultValue) bool id;
#define MIROVEL_CHOICE_FIELD(id, name, automation, readAs, ...) readAs id;
    MIROVEL_TREE_PARAMETERS (MIROVEL_FLOAT_FIELD, MIROVEL_BOOL_FIELD, MIROVEL_CHOICE_FIELD, MIROVEL_PARAMETER_SKIPPED)
#undef MIROVEL_FLOAT_FIELD
#undef MIROVEL_BOOL_FIELD
#undef MIROVEL_CHOICE_FIELD
};

// The oversampling index the engine should run: the realtime choice, or in a non-realtime
// render the offline choice when it is not "Same as Realtime"; 0..3 for 1x..8x.
int oversamplingIndexFor (int osRealtimeIndex, int osOfflineIndex, bool nonRealtime) noexcept;
