#include "BlockBench.h"

#include "dsp/StereoWidth.h"

namespace
{
// Width and mono maker as the driver runs them: settings every block, then the mid/side pass on
// channels 0 and 1.
void runStereoWidth (benchmark::State& state, float widthPercent, float monoMakerHz)
{
    BlockBench bench;
    StereoWidth stereo;
    stereo.prepare (bench.sampleRate());

    bench.run (state,
               [&] (juce::AudioBuffer<float>& buffer, juce::dsp::AudioBlock<float>&)
               {
        stereo.setParameters (widthPercent * 0.01f, monoMakerHz);
        stereo.process (buffer.getWritePointer (0), buffer.getWritePointer (1), buffer.getNumSamples());
    });
}
} // namespace

static void BM_StereoWidthDefault (benchmark::State& state)
{
    runStereoWidth (state, 100.0f, 20.0f);
}
static void BM_StereoWidthMonoMaker (benchmark::State& state)
{
    runStereoWidth (state, 150.0f, 120.0f);
}

BENCHMARK (BM_StereoWidthDefault)->Name ("Stage/StereoWidth/width100_mono_off")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_StereoWidthMonoMaker)->Name ("Stage/StereoWidth/width150_mono120")->Unit (benchmark::kMicrosecond);
