#pragma once

// The 34 parameters of the processor's tree, each written once, in host order. Everything else
// about them is expanded from this list: the ID constants (ParameterIds.h), the layout the host
// sees (ParameterLayout.cpp), and the block driver's handles and per-block snapshot
// (BlockParameters.h). Each ID is its row's first token spelled as a string, and the snapshot
// field of a parameter carries that same name.
//
// Hosts, stored sessions and presets rely on every cell: the IDs, names, ranges, defaults, the
// order of each choice list and the order of the rows never change.
//
// The list expands one of four row macros per parameter, chosen by its kind:
//
//   FLOAT  (id, name, minimum, maximum, interval, skew, default, value text, read as)
//   BOOL   (id, name, default)
//   CHOICE (id, name, automation, read as, default index, choices...)
//   EDITOR_CHOICE (id, name, automation, default index, choices...)
//
// "read as" is the type of the parameter's snapshot field, which fixes how the block reads the
// raw value: a float as itself, or as a whole number (truncated); a bool as on above 0.5; a choice
// as its index, or, for a two-entry choice, as a bool that is true at the second entry. The
// block driver reads no EDITOR_CHOICE: only the editor does. Value texts name the rules in
// ValueTexts.h; automation is automatable or notAutomatable.
#define MIROVEL_TREE_PARAMETERS(FLOAT, BOOL, CHOICE, EDITOR_CHOICE)                                                    \
 FLOAT (inputGain, "Input Trim", -12.0f, 24.0f, 0.1f, 1.0f, 0.0f, signedDbText, float)                                 \
 BOOL (polarity, "Polarity", false)                                                                                    \
 FLOAT (outputGain, "Output Trim", -60.0f, 10.0f, 0.1f, 1.0f, 0.0f, outputDbText, float)                               \
 FLOAT (hpfFreq, "HPF", 20.0f, 250.0f, 0.1f, 0.25f, 20.0f, lowCutText, float)                                          \
 FLOAT (lpfFreq, "LPF", 1500.0f, 20000.0f, 0.1f, 0.25f, 20000.0f, highCutText, float)                                  \
 BOOL (eqOn, "EQ On", true)                                                                                            \
 FLOAT (lfGain, "LF Gain", -12.0f, 12.0f, 0.1f, 1.0f, 0.0f, signedDbText, float)                                       \
 BOOL (lfFreqHi, "LF Freq", false)                                                                                     \
 FLOAT (mfFreq, "MF Freq", 220.0f, 7000.0f, 0.1f, 0.25f, 1000.0f, frequencyText, float)                                \
 FLOAT (mfGain, "MF Gain", -12.0f, 12.0f, 0.1f, 1.0f, 0.0f, signedDbText, float)                                       \
 FLOAT (hfGain, "HF Gain", -12.0f, 12.0f, 0.1f, 1.0f, 0.0f, signedDbText, float)                                       \
 BOOL (hfFreqHi, "HF Freq", false)                                                                                     \
 BOOL (compOn, "Comp On", false)                                                                                       \
 FLOAT (compThresh, "Comp Threshold", -50.0f, 20.0f, 0.1f, 1.0f, 20.0f, signedDbText, float)                           \
 FLOAT (compRelease, "Comp Release", 50.0f, 560.0f, 1.0f, 0.6f, 200.0f, releaseText, float)                            \
 FLOAT (compMakeup, "Comp Makeup", -6.0f, 20.0f, 0.1f, 1.0f, 0.0f, signedDbText, float)                                \
 FLOAT (compScHpf, "Comp SC HPF", 0.0f, 300.0f, 1.0f, 1.0f, 0.0f, frequencyText, float)                                \
 BOOL (compPreEq, "Comp Pre-EQ", false)                                                                                \
 BOOL (compLink, "Comp Stereo Link", false)                                                                            \
 CHOICE (compDetect, "Comp Detect", automatable, bool, 0, "RMS", "Peak")                                               \
 CHOICE (compTopology, "Comp Topology", automatable, bool, 0, "Feed-Forward", "Feedback")                              \
 CHOICE (compLookAhead, "Look-Ahead", notAutomatable, int, 0, "Off", "5 ms", "10 ms", "20 ms")                         \
 CHOICE (bloomMode, "Bloom", automatable, int, 0, "Off", "Air", "Body")                                                \
 FLOAT (bloomAmount, "Amount", 0.0f, 100.0f, 1.0f, 1.0f, 30.0f, percentText, float)                                    \
 FLOAT (analogChannel, "Channel", 1.0f, 72.0f, 1.0f, 1.0f, 1.0f, integerText, int)                                     \
 FLOAT (stWidth, "Width", 0.0f, 200.0f, 1.0f, 1.0f, 100.0f, percentText, float)                                        \
 FLOAT (monoMakerHz, "Mono Maker", 20.0f, 500.0f, 0.1f, 0.25f, 20.0f, lowCutText, float)                               \
 EDITOR_CHOICE (vuSource, "VU Source", automatable, 0, "In", "Out", "GR")                                              \
 EDITOR_CHOICE (vuCalibration, "VU Calibration", automatable, 0, "-18 dBFS", "-20 dBFS", "-14 dBFS")                   \
 CHOICE (osRealtime, "Oversampling", notAutomatable, int, 1, "Off", "2x", "4x", "8x")                                  \
 CHOICE (osOffline, "Oversampling (Offline)", notAutomatable, int, 0, "Same as Realtime", "Off", "2x", "4x", "8x")     \
 BOOL (bypass, "Bypass", false)                                                                                        \
 CHOICE (bloomEngine, "Bloom Engine", notAutomatable, int, 0, "Iron", "Satin")                                         \
 CHOICE (osPhase, "Oversampling Phase", notAutomatable, bool, 0, "Minimum", "Linear")

// A row macro for the kinds an expansion leaves out.
#define MIROVEL_PARAMETER_SKIPPED(...)
