// Measures the Bloom colour stage as a listener would meet it and prints the figures its
// constants are tuned to:
//  - a 1 kHz sine at 48 kHz (2x, minimum phase): total harmonic distortion, the second and third
//    harmonic, the level change against Off, and the tone (100 Hz and 10 kHz against 1 kHz), per
//    engine, mode, amount and level;
//  - a -6 dBFS 12 kHz sine at 44.1 kHz at full amount: the strongest non-harmonic (aliased)
//    product below Nyquist, per engine, mode, factor and phase.
#include <cstdio>
#include <vector>

#include "dsp/bloom/BloomEngine.h"
#include "support/SignalTools.h"

namespace
{
// One engine configuration: engine and mode index the name arrays in main (0 Iron, 1 Satin; 0 Off,
// 1 Air, 2 Body), and factor 0 to 3 is printed under the columns 1x to 8x, so the default of 1 is
// the 2x case.
struct Setting
{
    int engine, mode;
    double amount;
    int factor = 1;
    bool linear = false;
};

// Builds a fresh engine for every call, so no state carries from one measurement to the next, and
// runs the whole mono signal through it as a single block.
std::vector<float> render (const Setting& s, double rate, const std::vector<float>& input)
{
    BloomEngine engine;
    engine.setEngineChoice (s.engine);
    engine.setModeIndex (s.mode);
    engine.setAmount (static_cast<float> (s.amount));
    engine.setPhaseLinear (s.linear);
    engine.prepare ({ rate, 512, 1 });
    engine.setOversamplingFactor (s.factor);
    auto y = input;
    float* p[] = { y.data() };
    engine.process (juce::dsp::AudioBlock<float> (p, 1, y.size()));
    return y;
}

// Gain at one frequency in dB, from a one-second sine at levelDb: e.g. input -12 dB (amplitude
// 0.251) and output amplitude 0.282 give about +1.0 dB.
double gainAt (const Setting& s, double rate, double frequency, double levelDb)
{
    const auto y = render (s, rate,
                           testsignals::sine (frequency, rate, static_cast<int> (rate), testsignals::fromDb (levelDb)));
    return testsignals::toDb (testsignals::amplitudeAt (y, frequency, rate, static_cast<int> (rate / 2))
                              / testsignals::fromDb (levelDb));
}

// Strongest product at the folded frequencies of harmonics 2 to 40 of 12 kHz, in dB relative to
// the fundamental; any of them not on a harmonic of 12 kHz counts as aliasing.
double worstAliasDb (const Setting& s)
{
    const double rate = 44100.0, f = 12000.0;
    const auto y = render (s, rate, testsignals::sine (f, rate, 44100, 0.5));
    const double fundamental = testsignals::amplitudeAt (y, f, rate, 22050);
    double worst = 0.0;
    for (int h = 2; h <= 40; ++h)
    {
        double folded = std::fmod (f * h, rate);
        // Folds into 0 to Nyquist: h = 2 gives 24000 Hz, reflected to 20100 Hz; h = 4 gives 48000
        // mod 44100 = 3900 Hz.
        folded = folded > rate / 2 ? rate - folded : folded;
        // Skips products within 20 Hz of DC or of the fundamental, whose bins would read the
        // fundamental or DC rather than an alias.
        if (folded > 20.0 && std::abs (folded - f) > 20.0)
            worst = std::max (worst, testsignals::amplitudeAt (y, folded, rate, 22050));
    }
    return testsignals::toDb (worst / fundamental);
}
} // namespace

int main()
{
    const double rate = 48000.0;
    const char* engines[] { "Iron", "Satin" };
    const char* modes[] { "Off", "Air", "Body" };
    std::printf ("engine mode amount level |    THD     H2     H3 | 1k vs Off | 100Hz 10kHz vs 1k\n");
    for (int engine : { 0, 1 })
        for (int mode : { 1, 2 })
            for (double amount : { 0.0, 0.3, 0.6, 1.0 })
                for (double level : { -18.0, -12.0, -6.0 })
                {
                    const Setting s { engine, mode, amount };
                    const auto y = render (s, rate,
                                           testsignals::sine (1000.0, rate, 48000, testsignals::fromDb (level)));
                    const double a1 = testsignals::amplitudeAt (y, 1000.0, rate, 24000);
                    // The same engine and amount with mode 0 (Off), so the "1k vs Off" column
                    // isolates the level change the mode causes.
                    const double off = gainAt ({ engine, 0, amount }, rate, 1000.0, level);
                    const double g1k = testsignals::toDb (a1 / testsignals::fromDb (level));
                    std::printf ("%-5s %-4s %4.0f%% %5.0f | %6.1f %6.1f %6.1f | %9.2f | %5.2f %5.2f\n", engines[engine],
                                 modes[mode], amount * 100.0, level, testsignals::thdDb (y, 1000.0, rate, 24000),
                                 testsignals::toDb (testsignals::amplitudeAt (y, 2000.0, rate, 24000) / a1),
                                 testsignals::toDb (testsignals::amplitudeAt (y, 3000.0, rate, 24000) / a1), g1k - off,
                                 gainAt (s, rate, 100.0, level) - g1k, gainAt (s, rate, 10000.0, level) - g1k);
                }

    std::printf ("\naliasing, 12 kHz at -6 dBFS, 44.1 kHz, full amount (dB below the fundamental)\n");
    std::printf ("engine mode phase |     1x     2x     4x     8x\n");
    for (int engine : { 0, 1 })
        for (int mode : { 1, 2 })
            for (bool linear : { false, true })
            {
                std::printf ("%-5s %-4s %-6s |", engines[engine], modes[mode], linear ? "linear" : "min");
                // factor runs 0 to 3, printed under the 1x, 2x, 4x and 8x headings.
                for (int factor = 0; factor <= 3; ++factor)
                    std::printf (" %6.1f", worstAliasDb ({ engine, mode, 1.0, factor, linear }));
                std::printf ("\n");
            }
}
