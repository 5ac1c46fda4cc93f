#pragma once

#include "dsp/lanes/Biquad.h"

#include <array>
#include <span>

// A cascade of up to eight fixed biquad sections in double precision, run in transposed direct
// form II. It points at a constant section table (it never owns or copies coefficients) and keeps
// one state pair per section, so loading a table and processing never allocate.
class BiquadCascade
{
public:
    static constexpr int maxSections = 8;

    // Loaded with the 2x elliptic table (6 sections), states zero.
    BiquadCascade() noexcept;

    // Points the cascade at `sections` (the first eight at most; the table must outlive the
    // cascade) and zeroes the states.
    void setSections (std::span<const Biquad<double>> sections) noexcept;

    void reset() noexcept;

    double processSample (double x) noexcept
    {
        for (int i = 0; i < numSections; ++i)
        {
            auto& s = states[static_cast<std::size_t> (i)];
            x = table[i].step (x, s.s1, s.s2);
        }

        return x;
    }

    // Zeroes the states when a non-finite sample has reached them, so one bad sample cannot
    // silence the recursive filter for good. Cheap enough to call once per block.
    void resetIfNotFinite() noexcept;

    std::span<const Biquad<double>> getSections() const noexcept
    {
        return { table, static_cast<std::size_t> (numSections) };
    }
    int getNumSections() const noexcept { return numSections; }

    struct State
    {
        double s1 = 0.0;
        double s2 = 0.0;
    };

    // The running states of one section, for passes that run cascades side by side.
    State& getState (int section) noexcept { return states[static_cast<std::size_t> (section)]; }

private:
    const Biquad<double>* table = nullptr;
    int numSections = 0;
    std::array<State, maxSections> states {};
};

// Group delay at DC, in samples of the rate the sections run at: per section
// (b1 + 2 b2) / (b0 + b1 + b2) - (a1 + 2 a2) / (1 + a1 + a2), summed (0 for no sections).
// Follows from tau(0) = sum k c_k / sum c_k for a polynomial sum c_k z^-k.
double sectionsGroupDelay (std::span<const Biquad<double>> sections) noexcept;
double cascadeGroupDelay (const BiquadCascade& cascade) noexcept;
