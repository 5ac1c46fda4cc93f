/*
 * Names each benchmark case and builds the fixed list: for each signal, one generic-editor case
 * and six scale and layout cases, followed by one mono case, for fifteen cases in all.
 */
#include "WindowBenchCase.h"

juce::String WindowBenchCase::name() const
{
    // For example, a stereo 150 % full-layout case with the sine is named "150 %, full, sine".
    const auto layout = channels == 1 ? juce::String (", mono") : juce::String();
    const auto signal = sine ? juce::String ("sine") : juce::String ("silence");

    if (generic)
        return "generic editor, " + signal + layout;

    return juce::String (scalePercent) + " %, " + (compact ? "compact" : "full") + ", " + signal + layout;
}

std::vector<WindowBenchCase> WindowBenchCase::all()
{
    std::vector<WindowBenchCase> cases;

    for (const auto sine : { true, false })
    {
        cases.push_back ({ true, 100, false, sine, 2 });

        for (const auto scale : { 100, 150, 200 })
            for (const auto compact : { false, true })
                cases.push_back ({ false, scale, compact, sine, 2 });
    }

    // The mono row uses 100 %, the full layout, the sine and one channel.
    cases.push_back ({ false, 100, false, true, 1 });
    return cases;
}
