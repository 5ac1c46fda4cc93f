#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "editor/widgets/displays/DisplayTestTools.h"
#include "editor/widgets/displays/EQCurveDisplay.h"
#include "editor/widgets/displays/GRHistoryDisplay.h"
#include "support/ProcessorHarness.h"

// The displays read the meter state while the audio thread writes it: every value they take is a
// single atomic load (the history pair one 8-byte unit), so the reads race with nothing.
TEST (DisplaysConcurrent, ReadTheMeterStateWhileTheAudioThreadWritesIt)
{
    ProcessorHarness harness;
    auto meters = std::make_shared<MeterState>();
    meters->sampleRate.store (48000.0);

    EQCurveDisplay curve (harness.processor.apvts, meters);
    GRHistoryDisplay history (meters);
    curve.setSize (200, 120);
    history.setSize (120, 120);
    curve.setVisible (true); // a display that is not shown runs no transform

    std::atomic<bool> stop { false };
    std::thread audio (
        [&]
        {
        std::vector<float> block (256);
        for (int b = 0; b < 100000 && ! stop.load(); ++b)
        {
            for (size_t n = 0; n < block.size(); ++n)
                block[n] = 0.5f * std::sin (0.05f * static_cast<float> (static_cast<size_t> (b) * block.size() + n));

            MeterState::pushBlockToRing (meters->outputRing, meters->outputRingWrite, block.data(),
                                         static_cast<int> (block.size()));
            MeterState::pushBlockToRing (meters->engineRing, meters->engineRingWrite, block.data(),
                                         static_cast<int> (block.size()));
            meters->historyGrLevel.store (static_cast<float> (b % 13), 0.25f);
        }
    });

    for (int i = 0; i < 100; ++i)
    {
        curve.refresh();
        history.refresh();
        displaytest::render (curve);
        displaytest::render (history);
    }

    stop.store (true);
    audio.join();

    for (const float db : curve.getOutputSpectrumDb())
        ASSERT_TRUE (std::isfinite (db));
    for (const float db : history.getHistory().grHistory)
        ASSERT_TRUE (db >= 0.0f && db <= 12.0f);
}
