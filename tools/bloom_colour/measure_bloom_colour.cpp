// Prints the colour figures of the Satin kernel at 96 kHz (the 2x rate of 48 kHz).
#include <cstdio>
#include <vector>

#include "dsp/SatinState.h"
#include "support/SignalTools.h"

int main()
{
    const double rate = 96000.0;
    const int length = 96000;
    const int settle = 48000;
    std::printf ("mode amount level | thd h2 h3 | gain1k | gain100 gain10k\n");
    for (int mode : { 1, 2 })
        for (double amount : { 0.0, 0.1, 0.3, 0.6, 1.0 })
            for (double level : { -18.0, -12.0, -6.0 })
            {
                auto measure = [&] (double f, std::vector<float>& x)
                {
                    SatinState s;
                    s.prepare (length);
                    s.setRate (rate);
                    s.updateDesign (mode, amount);
                    x = testsignals::sine (f, rate, length, testsignals::fromDb (level));
                    float* ch[] = { x.data() };
                    juce::dsp::AudioBlock<float> block (ch, 1, static_cast<size_t> (length));
                    s.process (block);
                    return testsignals::toDb (testsignals::amplitudeAt (x, f, rate, settle) / testsignals::fromDb (level));
                };
                std::vector<float> y;
                const double g100 = measure (100.0, y);
                const double g10k = measure (10000.0, y);
                const double g1k = measure (1000.0, y);
                const double a1 = testsignals::amplitudeAt (y, 1000.0, rate, settle);
                std::printf ("%d %.1f %5.0f | %7.1f %7.1f %7.1f | %6.2f | %6.2f %6.2f\n", mode, amount, level,
                             testsignals::thdDb (y, 1000.0, rate, settle),
                             testsignals::toDb (testsignals::amplitudeAt (y, 2000.0, rate, settle) / a1),
                             testsignals::toDb (testsignals::amplitudeAt (y, 3000.0, rate, settle) / a1), g1k, g100 - g1k,
                             g10k - g1k);
            }
}
