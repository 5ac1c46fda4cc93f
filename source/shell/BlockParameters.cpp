#include "shell/BlockParameters.h"

#include "shell/ParameterIds.h"

#include <algorithm>

namespace
{
std::atomic<float>* handle (juce::AudioProcessorValueTreeState& tree, const char* id)
{
    auto* value = tree.getRawParameterValue (id);
    jassert (value != nullptr);
    return value;
}

float valueOf (const std::atomic<float>* raw) noexcept
{
    return raw->load (std::memory_order_relaxed);
}

bool isOn (const std::atomic<float>* raw) noexcept
{
    return valueOf (raw) > 0.5f;
}

// A choice's index: its value plus 0.5, truncated toward zero.
int indexOf (const std::atomic<float>* raw) noexcept
{
    return static_cast<int> (valueOf (raw) + 0.5f);
}
} // namespace

ParameterHandles::ParameterHandles (juce::AudioProcessorValueTreeState& tree)
    : inputGain (handle (tree, ParamIds::inputGain)),
      polarity (handle (tree, ParamIds::polarity)),
      outputGain (handle (tree, ParamIds::outputGain)),
      hpfFreq (handle (tree, ParamIds::hpfFreq)),
      lpfFreq (handle (tree, ParamIds::lpfFreq)),
      eqOn (handle (tree, ParamIds::eqOn)),
      lfGain (handle (tree, ParamIds::lfGain)),
      lfFreqHi (handle (tree, ParamIds::lfFreqHi)),
      mfFreq (handle (tree, ParamIds::mfFreq)),
      mfGain (handle (tree, ParamIds::mfGain)),
      hfGain (handle (tree, ParamIds::hfGain)),
      hfFreqHi (handle (tree, ParamIds::hfFreqHi)),
      compOn (handle (tree, ParamIds::compOn)),
      compThresh (handle (tree, ParamIds::compThresh)),
      compRelease (handle (tree, ParamIds::compRelease)),
      compMakeup (handle (tree, ParamIds::compMakeup)),
      compScHpf (handle (tree, ParamIds::compScHpf)),
      compPreEq (handle (tree, ParamIds::compPreEq)),
      compLink (handle (tree, ParamIds::compLink)),
      compDetect (handle (tree, ParamIds::compDetect)),
      compTopology (handle (tree, ParamIds::compTopology)),
      compLookAhead (handle (tree, ParamIds::compLookAhead)),
      bloomMode (handle (tree, ParamIds::bloomMode)),
      bloomAmount (handle (tree, ParamIds::bloomAmount)),
      analogChannel (handle (tree, ParamIds::analogChannel)),
      stWidth (handle (tree, ParamIds::stWidth)),
      monoMakerHz (handle (tree, ParamIds::monoMakerHz)),
      osRealtime (handle (tree, ParamIds::osRealtime)),
      osOffline (handle (tree, ParamIds::osOffline)),
      bypass (handle (tree, ParamIds::bypass)),
      bloomEngine (handle (tree, ParamIds::bloomEngine)),
      osPhase (handle (tree, ParamIds::osPhase))
{
}

BlockParameters BlockParameters::read (const ParameterHandles& h) noexcept
{
    BlockParameters p {};
    p.inputGainDb = valueOf (h.inputGain);
    p.polarity = isOn (h.polarity);
    p.outputGainDb = valueOf (h.outputGain);
    p.hpfFreq = valueOf (h.hpfFreq);
    p.lpfFreq = valueOf (h.lpfFreq);
    p.eqOn = isOn (h.eqOn);
    p.lfGain = valueOf (h.lfGain);
    p.lfFreqHi = isOn (h.lfFreqHi);
    p.mfFreq = valueOf (h.mfFreq);
    p.mfGain = valueOf (h.mfGain);
    p.hfGain = valueOf (h.hfGain);
    p.hfFreqHi = isOn (h.hfFreqHi);
    p.compOn = isOn (h.compOn);
    p.compThresh = valueOf (h.compThresh);
    p.compRelease = valueOf (h.compRelease);
    p.compMakeup = valueOf (h.compMakeup);
    p.compScHpf = valueOf (h.compScHpf);
    p.compPreEq = isOn (h.compPreEq);
    p.compLink = isOn (h.compLink);
    p.compPeak = valueOf (h.compDetect) > 0.5f;
    p.compFeedback = isOn (h.compTopology);
    p.compLookAhead = indexOf (h.compLookAhead);
    p.bloomMode = indexOf (h.bloomMode);
    p.bloomAmount = valueOf (h.bloomAmount);
    p.analogChannel = static_cast<int> (valueOf (h.analogChannel));
    p.stWidth = valueOf (h.stWidth);
    p.monoMakerHz = valueOf (h.monoMakerHz);
    p.osRealtime = indexOf (h.osRealtime);
    p.osOffline = indexOf (h.osOffline);
    p.bypass = isOn (h.bypass);
    p.bloomEngine = std::clamp (indexOf (h.bloomEngine), 0, 1);
    p.osLinear = isOn (h.osPhase);
    return p;
}

int oversamplingIndexFor (int osRealtimeIndex, int osOfflineIndex, bool nonRealtime) noexcept
{
    const auto index = nonRealtime && osOfflineIndex != 0 ? osOfflineIndex - 1 : osRealtimeIndex;
    return std::clamp (index, 0, 3);
}
