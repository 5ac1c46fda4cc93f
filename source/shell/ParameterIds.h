#pragma once

// Parameter IDs: the saved-state contract shared by the block driver, the editor, the presets and
// the session state. Never rename one; stored sessions and presets refer to them by these strings.
namespace ParamIds
{
inline constexpr const char* inputGain = "inputGain";
inline constexpr const char* polarity = "polarity";
inline constexpr const char* outputGain = "outputGain";
inline constexpr const char* hpfFreq = "hpfFreq";
inline constexpr const char* lpfFreq = "lpfFreq";
inline constexpr const char* eqOn = "eqOn";
inline constexpr const char* lfGain = "lfGain";
inline constexpr const char* lfFreqHi = "lfFreqHi";
inline constexpr const char* mfFreq = "mfFreq";
inline constexpr const char* mfGain = "mfGain";
inline constexpr const char* hfGain = "hfGain";
inline constexpr const char* hfFreqHi = "hfFreqHi";
inline constexpr const char* compOn = "compOn";
inline constexpr const char* compThresh = "compThresh";
inline constexpr const char* compRelease = "compRelease";
inline constexpr const char* compMakeup = "compMakeup";
inline constexpr const char* compScHpf = "compScHpf";
inline constexpr const char* compPreEq = "compPreEq";
inline constexpr const char* compLink = "compLink";
inline constexpr const char* compDetect = "compDetect";
inline constexpr const char* compTopology = "compTopology";
inline constexpr const char* compLookAhead = "compLookAhead";
inline constexpr const char* bloomMode = "bloomMode";
inline constexpr const char* bloomAmount = "bloomAmount";
inline constexpr const char* analogChannel = "analogChannel";
inline constexpr const char* stWidth = "stWidth";
inline constexpr const char* monoMakerHz = "monoMakerHz";
inline constexpr const char* vuSource = "vuSource";
inline constexpr const char* vuCalibration = "vuCalibration";
inline constexpr const char* osRealtime = "osRealtime";
inline constexpr const char* osOffline = "osOffline";
inline constexpr const char* bypass = "bypass";
inline constexpr const char* bloomEngine = "bloomEngine";
inline constexpr const char* osPhase = "osPhase";

// The host gain-reduction meter; added beside the tree, never saved.
inline constexpr const char* compGrMeter = "compGrMeter";

inline constexpr int numTreeParameters = 34;
} // namespace ParamIds
