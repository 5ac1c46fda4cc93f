#pragma once

// Magnitude response of a cascade of Audio EQ Cookbook sections (R. Bristow-Johnson), with the
// same coefficient formulas as the plug-in's section design, evaluated on fixed frequency grids.

#include "FitData.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace eqfit
{
enum class SectionType
{
    lowShelf,
    peak,
    highShelf
};

struct Coefficients
{
    double b0, b1, b2, a1, a2;
};

inline Coefficients designSection (SectionType type, double freqHz, double q, double gainDb, double sampleRate)
{
    const double A = std::pow (10.0, gainDb / 40.0);
    const double w0 = 2.0 * std::numbers::pi * freqHz / sampleRate;
    const double c = std::cos (w0);
    const double s = std::sin (w0);

    if (type == SectionType::peak)
    {
        const double alpha = s / (2.0 * q);
        const double a0 = 1.0 + alpha / A;
        return { (1.0 + alpha * A) / a0, -2.0 * c / a0, (1.0 - alpha * A) / a0, -2.0 * c / a0, (1.0 - alpha / A) / a0 };
    }

    const double beta = std::sqrt (A) * s / q;
    if (type == SectionType::lowShelf)
    {
        const double a0 = (A + 1.0) + (A - 1.0) * c + beta;
        return { A * ((A + 1.0) - (A - 1.0) * c + beta) / a0, 2.0 * A * ((A - 1.0) - (A + 1.0) * c) / a0,
                 A * ((A + 1.0) - (A - 1.0) * c - beta) / a0, -2.0 * ((A - 1.0) + (A + 1.0) * c) / a0,
                 ((A + 1.0) + (A - 1.0) * c - beta) / a0 };
    }

    const double a0 = (A + 1.0) - (A - 1.0) * c + beta;
    return { A * ((A + 1.0) + (A - 1.0) * c + beta) / a0, -2.0 * A * ((A - 1.0) + (A + 1.0) * c) / a0,
             A * ((A + 1.0) + (A - 1.0) * c - beta) / a0, 2.0 * ((A - 1.0) - (A + 1.0) * c) / a0,
             ((A + 1.0) - (A - 1.0) * c - beta) / a0 };
}

// Frequencies (in Hz) with phi = sin^2(w / 2) at one sample rate.
struct Grid
{
    std::vector<double> freqHz, phi;

    Grid() = default;
    Grid (const std::vector<double>& frequencies, double sampleRate) : freqHz (frequencies)
    {
        for (double f : frequencies)
        {
            const double halfW = std::numbers::pi * f / sampleRate;
            phi.push_back (std::sin (halfW) * std::sin (halfW));
        }
    }

    size_t size() const { return freqHz.size(); }
};

// |H|^2 of one section in the form of the Audio EQ Cookbook's magnitude formula (in phi rather than
// cos w), which keeps its accuracy for sections far below the sample rate, where the expanded
// cos w form loses most of its digits to cancellation.
inline double powerGain (const Coefficients& k, double phi)
{
    const double sumB = k.b0 + k.b1 + k.b2;
    const double sumA = 1.0 + k.a1 + k.a2;
    const double num = sumB * sumB - 4.0 * (k.b0 * k.b1 + 4.0 * k.b0 * k.b2 + k.b1 * k.b2) * phi
                       + 16.0 * k.b0 * k.b2 * phi * phi;
    const double den = sumA * sumA - 4.0 * (k.a1 + 4.0 * k.a2 + k.a1 * k.a2) * phi + 16.0 * k.a2 * phi * phi;
    return num / den;
}

inline void cascadeDb (const Section* sections, const SectionType* types, int count, double sampleRate,
                       const Grid& grid, std::vector<double>& outDb)
{
    std::vector<double> power (grid.size(), 1.0);
    for (int i = 0; i < count; ++i)
    {
        const auto k = designSection (types[i], sections[i].freqHz, sections[i].q, sections[i].gainDb, sampleRate);
        for (size_t j = 0; j < grid.size(); ++j)
            power[j] *= powerGain (k, grid.phi[j]);
    }
    outDb.resize (grid.size());
    for (size_t j = 0; j < grid.size(); ++j)
        outDb[j] = 10.0 * std::log10 (power[j]);
}

inline double cascadeDbAt (const Section* sections, const SectionType* types, int count, double sampleRate,
                           double freqHz)
{
    std::vector<double> out;
    cascadeDb (sections, types, count, sampleRate, Grid ({ freqHz }, sampleRate), out);
    return out[0];
}

inline const SectionType* sectionTypes (Band band)
{
    static const SectionType lf[5] { SectionType::lowShelf, SectionType::peak, SectionType::peak, SectionType::peak,
                                     SectionType::peak };
    static const SectionType mf[5] { SectionType::peak, SectionType::peak, SectionType::peak, SectionType::peak,
                                     SectionType::peak };
    static const SectionType hf[5] { SectionType::highShelf, SectionType::peak, SectionType::peak, SectionType::peak,
                                     SectionType::peak };
    return band == Band::lf ? lf : (band == Band::mf ? mf : hf);
}

inline double midPointFrequency (int point)
{
    return 220.0 * std::pow (31.818182, point / 60.0);
}

inline double cornerFrequency (Band band, int halfOrPoint)
{
    if (band == Band::lf)
        return halfOrPoint == 0 ? 60.0 : 150.0;
    if (band == Band::hf)
        return halfOrPoint == 0 ? 8000.0 : 16000.0;
    return midPointFrequency (halfOrPoint);
}

// Gain the band has at its corner (shelves: half the row's gain) or centre (mid band: the gain).
inline double cornerTargetDb (Band band, int row)
{
    const double g = (row - 120) * 0.1;
    return band == Band::mf ? g : 0.5 * g;
}

inline std::vector<double> curveFrequencies (Band band, int point)
{
    if (band != Band::mf)
        return { shelfCurveFrequencies.begin(), shelfCurveFrequencies.end() };
    std::vector<double> out;
    for (double m : midCurveMultiples)
        out.push_back (m * midPointFrequency (point));
    return out;
}
} // namespace eqfit
