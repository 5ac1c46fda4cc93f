#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "shell/ParameterIds.h"

#include <array>

// The toolbar's options menu: the settings without a control on the channel page (VU calibration,
// editor scale, compressor detector, topology and look-ahead, Bloom engine, oversampling factors
// and phase), the product's name and version, and the reported latency. Built anew from the
// current values on every click, so it can be inspected without being shown.
namespace OptionsMenu
{
// Disabled information lines; they can never be chosen.
constexpr int latencyItemId = 3;
constexpr int titleItemId = 10;
constexpr int lookAheadInactiveItemId = 99;

// The "UI scale" items: IDs firstScaleItemId .. +4 choose scalePercents in order.
constexpr int firstScaleItemId = 31;
constexpr std::array<int, 5> scalePercents { 100, 125, 150, 175, 200 };

// A sub-menu that picks one choice parameter's index: the item firstItemId + i selects index i.
struct ChoiceGroup
{
    const char* paramID;
    int firstItemId;
    int numChoices;
};

constexpr std::array<ChoiceGroup, 8> choiceGroups { {
    { ParamIds::vuCalibration, 20, 3 },
    { ParamIds::osRealtime, 40, 4 },
    { ParamIds::osOffline, 50, 5 },
    { ParamIds::compDetect, 60, 2 },
    { ParamIds::compTopology, 65, 2 },
    { ParamIds::compLookAhead, 70, 4 },
    { ParamIds::bloomEngine, 80, 2 },
    { ParamIds::osPhase, 90, 2 },
} };

// The group whose items include itemId, or nullptr.
const ChoiceGroup* findChoiceGroup (int itemId) noexcept;

// The percentage a "UI scale" item chooses, or 0 when itemId is not one of them.
int scaleForItem (int itemId) noexcept;

// What the menu shows: each choice parameter's selected index (-1 ticks nothing), the editor's
// scale in percent and the latency in samples.
struct Settings
{
    int vuCalibration = 0;
    int uiScale = 100;
    int compDetect = 0;
    int compTopology = 0;
    int compLookAhead = 0;
    int bloomEngine = 0;
    int osRealtime = 1;
    int osOffline = 0;
    int osPhase = 0;
    int latencySamples = 0;
};

// The current values: choice indices from the parameter tree, the latency the processor reports.
Settings readSettings (const juce::AudioProcessorValueTreeState& parameters, const juce::AudioProcessor& processor,
                       int uiScale);

// The menu for those values, without a look-and-feel.
juce::PopupMenu build (const Settings& settings);
} // namespace OptionsMenu
