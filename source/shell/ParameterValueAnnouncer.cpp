/*
 * On LV2 only, announceAll re-sends each parameter's current value to its listeners as a change.
 */
#include "shell/ParameterValueAnnouncer.h"

namespace ParameterValueAnnouncer
{
bool isNeededFor (juce::AudioProcessor::WrapperType wrapper) noexcept
{
    return wrapper == juce::AudioProcessor::wrapperType_LV2;
}

void announceAll (juce::AudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}
} // namespace ParameterValueAnnouncer
