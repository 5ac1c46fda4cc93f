// Offline fitter for the equaliser's section tables (source/dsp/eq/EqTables.bin).
//
// Rerun (a few minutes on two cores; not part of the default build or the tests):
//     cmake -S . -B build-tools -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIROVEL_BUILD_TOOLS=ON
//     cmake --build build-tools --target mirovel_eq_table_fitter
//     ./build-tools/tools/eqfit/mirovel_eq_table_fitter source/dsp/eq/EqTables.bin
// then rebuild the plug-in, which embeds the file as it is. The fitter is deterministic: the same
// compiler and C library give the same bytes whatever the thread count (it prints a checksum).
//
// What it does:
// 1. The 48 kHz three-section tables. Each shelf half and the MF points 0, 30 and 60 have hand-tuned
//    rows at -12, 0 and +12 dB (FitData.h). Their -6 and +6 dB rows are fitted to the measured curves
//    (within a few hundredths of a dB), to a dense target shaped like half the +-12 dB curve, and to
//    the bounds that keep a cut or boost close to the scaled +-12 dB curve. The other MF points take
//    each of these five rows by quadratic interpolation over the point index (log frequency, log Q,
//    gain). Every row in between follows by quadratic interpolation over the gain through the rows at
//    0, 6 and 12 dB on its side; its section gains are then scaled together so the band meets its
//    corner (shelves: half the gain) or centre (mid band: the gain) exactly.
// 2. The five-section per-rate tables (44.1, 88.2, 96, 176.4 and 192 kHz). Every row is fitted with
//    five sections at that rate to the response of the 48 kHz row over 20 Hz - 20 kHz, starting from
//    the 48 kHz sections plus the two extra sections of the neighbouring row (row 120 outwards), so
//    the tables change smoothly with the gain. Row 120 is flat with the fixed extra sections
//    (12 kHz and 18 kHz, Q 0.7, 0 dB).
//
// Output: little-endian float32, the six tables one after the other, rows of (frequency, Q, gain) per
// section: lfShelfTable[5][2][241][15], hfShelfTable[5][2][241][15], mfTable[5][61][241][15],
// lfShelfTable48k[2][241][9], hfShelfTable48k[2][241][9], mfTable48k[61][241][9].

#include "FitData.h"
#include "LevenbergMarquardt.h"
#include "Response.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

using namespace eqfit;

namespace
{
constexpr int numRows = 241;
constexpr int numSlots = 5;
constexpr int numPoints = 61;
constexpr double slotRates[numSlots] { 44100.0, 88200.0, 96000.0, 176400.0, 192000.0 };
constexpr double rate48k = 48000.0;

using Row3 = std::array<Section, 3>;
using Row5 = std::array<Section, 5>;

// One table half or MF point of the 48 kHz tables.
struct Table48
{
    Band band;
    int halfOrPoint;
    std::vector<Row3> rows = std::vector<Row3> (numRows);
    std::vector<bool> handTuned = std::vector<bool> (numRows, false);
};

double gainOfRow (int row)
{
    return (row - 120) * 0.1;
}

double maxFrequencyAt (double rate)
{
    return rate <= 48000.0 ? std::min (0.49 * rate, 20900.0) : 0.49 * rate;
}

std::vector<double> logGrid (double from, double to, int count)
{
    std::vector<double> out;
    for (int i = 0; i < count; ++i)
        out.push_back (from * std::pow (to / from, i / double (count - 1)));
    return out;
}

// Rounds a section to what the table stores (float32), kept inside the slot's frequency range.
Section storedSection (const Section& s, double maxFreq)
{
    const float hi = static_cast<float> (maxFreq);
    return { std::clamp (static_cast<double> (static_cast<float> (s.freqHz)), 20.0, static_cast<double> (hi)),
             static_cast<double> (static_cast<float> (s.q)), static_cast<double> (static_cast<float> (s.gainDb)) };
}

const CurveRow* findCurve (Band band, int halfOrPoint, int row)
{
    for (const auto& c : curveRows())
        if (c.band == band && c.halfOrPoint == halfOrPoint && c.row == row)
            return &c;
    return nullptr;
}

// Maximum distance a row at gain G may keep from the +-12 dB curve scaled by |G| / 12.
double scaledCurveTolerance (Band band, double gainDb)
{
    if (gainDb > 0.0)
        return 0.9;
    return band == Band::mf ? 1.3 : 0.5;
}

bool sectionIsFixed (Band band, int halfOrPoint, int section)
{
    return band == Band::hf && halfOrPoint == 1 && section == 2;
}

//==============================================================================
// Step 1: the 48 kHz tables.

// Piecewise-linear (in log frequency) interpolation of values given at ascending frequencies,
// held constant outside them.
double interpolateLog (const std::vector<double>& freqs, const std::vector<double>& values, double f)
{
    if (f <= freqs.front())
        return values.front();
    if (f >= freqs.back())
        return values.back();
    size_t i = 1;
    while (freqs[i] < f)
        ++i;
    const double t = std::log (f / freqs[i - 1]) / std::log (freqs[i] / freqs[i - 1]);
    return values[i - 1] + t * (values[i] - values[i - 1]);
}

// Fits the +-6 dB row of one anchor table, given its +-12 dB row and the starting rows to try.
Row3 fitHalfGainRow (Band band, int halfOrPoint, int row, const Row3& fullGainRow, const std::vector<Row3>& starts)
{
    const auto* types = sectionTypes (band);
    const auto* curve = findCurve (band, halfOrPoint, row);
    const double gain = gainOfRow (row);
    const auto curveFreqs = curveFrequencies (band, halfOrPoint);
    const auto denseFreqs = logGrid (20.0, 20000.0, 128);
    const double corner = cornerFrequency (band, halfOrPoint);

    std::vector<double> fullAtCurve, fullAtDense;
    cascadeDb (fullGainRow.data(), types, 3, rate48k, Grid (curveFreqs, rate48k), fullAtCurve);
    cascadeDb (fullGainRow.data(), types, 3, rate48k, Grid (denseFreqs, rate48k), fullAtDense);

    // Dense target: half the full-gain curve, bent toward the measured points.
    std::vector<double> bend;
    for (size_t j = 0; j < curveFreqs.size(); ++j)
        bend.push_back (curve->valuesDb[j] - 0.5 * fullAtCurve[j]);
    std::vector<double> denseTarget;
    for (size_t j = 0; j < denseFreqs.size(); ++j)
        denseTarget.push_back (0.5 * fullAtDense[j] + interpolateLog (curveFreqs, bend, denseFreqs[j]));

    const double allowed = scaledCurveTolerance (band, gain) - 0.03;
    const Grid curveGrid (curveFreqs, rate48k), denseGrid (denseFreqs, rate48k), cornerGrid ({ corner }, rate48k);

    std::vector<int> free;
    for (int i = 0; i < 3; ++i)
        if (! sectionIsFixed (band, halfOrPoint, i))
            free.push_back (i);

    double bestCost = 0.0;
    Row3 best {};
    for (auto start : starts)
    {
        if (sectionIsFixed (band, halfOrPoint, 2))
            start[2] = { 1000.0, 1.0, 0.0 };

        LeastSquaresProblem problem;
        std::vector<double> x0;
        for (int i : free)
        {
            // Kept near the start, so the rows in between interpolate between like shapes.
            const double gainLimit = band == Band::mf ? 20.0 : (i == 0 ? 13.6 : 3.4);
            const double logF = std::log (start[size_t (i)].freqHz), logQ = std::log (start[size_t (i)].q);
            x0.insert (x0.end(), { logF, logQ, start[size_t (i)].gainDb });
            problem.lower.insert (problem.lower.end(),
                                  { std::max (std::log (20.0), logF - std::log (1.5)),
                                    std::max (std::log (0.1), logQ - std::log (2.0)), -gainLimit });
            problem.upper.insert (problem.upper.end(),
                                  { std::min (std::log (20900.0), logF + std::log (1.5)),
                                    std::min (std::log (10.0), logQ + std::log (2.0)), gainLimit });
        }

        auto unpack = [&] (const std::vector<double>& v)
        {
            Row3 r = start;
            for (size_t k = 0; k < free.size(); ++k)
                r[size_t (free[k])] = { std::exp (v[3 * k]), std::exp (v[3 * k + 1]), v[3 * k + 2] };
            return r;
        };

        problem.residuals = [&] (const std::vector<double>& v, std::vector<double>& res)
        {
            const auto r = unpack (v);
            std::vector<double> atCurve, atDense, atCorner;
            cascadeDb (r.data(), types, 3, rate48k, curveGrid, atCurve);
            cascadeDb (r.data(), types, 3, rate48k, denseGrid, atDense);
            cascadeDb (r.data(), types, 3, rate48k, cornerGrid, atCorner);
            res.clear();
            for (size_t j = 0; j < atCurve.size(); ++j)
            {
                res.push_back (30.0 * (atCurve[j] - curve->valuesDb[j]));
                res.push_back (300.0 * std::max (0.0, std::abs (atCurve[j] - curve->valuesDb[j]) - 0.025));
                res.push_back (20.0 * std::max (0.0, std::abs (atCurve[j] - 0.5 * fullAtCurve[j]) - allowed));
            }
            res.push_back (300.0 * (atCorner[0] - cornerTargetDb (band, row)));
            for (size_t j = 0; j < atDense.size(); ++j)
            {
                res.push_back (0.5 * (atDense[j] - denseTarget[j]));
                res.push_back (100.0 * std::max (0.0, std::abs (atDense[j] - 0.5 * fullAtDense[j]) - allowed));
            }
            for (size_t p = 0; p < v.size(); ++p)
                res.push_back (0.05 * (v[p] - x0[p]));
        };

        // A few starts with the main section moved and reshaped; the best wins.
        for (double freqFactor : { 1.0, 0.85, 1.2 })
            for (double qFactor : { 1.0, 0.8, 1.3 })
            {
                auto x = x0;
                x[0] = std::clamp (x[0] + std::log (freqFactor), problem.lower[0], problem.upper[0]);
                x[1] = std::clamp (x[1] + std::log (qFactor), problem.lower[1], problem.upper[1]);
                const double cost = minimise (problem, x, 400);
                if (bestCost == 0.0 || cost < bestCost)
                {
                    bestCost = cost;
                    best = unpack (x);
                }
            }
    }
    return best;
}

const HandTunedRow* findHandTuned (Band band, int halfOrPoint, int row)
{
    for (const auto& t : handTunedRows48k())
        if (t.band == band && t.halfOrPoint == halfOrPoint && t.row == row)
            return &t;
    return nullptr;
}

// Quadratic Lagrange interpolation through values at x = 0, h and 2h.
double quadratic (double v0, double v1, double v2, double x, double h)
{
    const double u = x / h;
    return v0 * (u - 1.0) * (u - 2.0) * 0.5 - v1 * u * (u - 2.0) + v2 * u * (u - 1.0) * 0.5;
}

Section interpolateSection (const Section& a, const Section& b, const Section& c, double x, double h)
{
    return { std::exp (quadratic (std::log (a.freqHz), std::log (b.freqHz), std::log (c.freqHz), x, h)),
             std::exp (quadratic (std::log (a.q), std::log (b.q), std::log (c.q), x, h)),
             quadratic (a.gainDb, b.gainDb, c.gainDb, x, h) };
}

// The five anchor rows (0, 60, 120, 180, 240) of a table half or MF point that has hand-tuned rows.
std::array<Row3, 5> anchorRows (Band band, int halfOrPoint)
{
    std::array<Row3, 5> anchors {};
    anchors[0] = findHandTuned (band, halfOrPoint, 0)->sections;
    anchors[4] = findHandTuned (band, halfOrPoint, 240)->sections;
    // The boost first, from the halved +12 dB row; the cut from the halved -12 dB row or the mirrored
    // boost, whichever fits better (the measured cut and boost curves are close to mirror images).
    auto scaledGains = [] (Row3 r, double factor)
    {
        for (auto& s : r)
            s.gainDb *= factor;
        return r;
    };
    anchors[3] = fitHalfGainRow (band, halfOrPoint, 180, anchors[4], { scaledGains (anchors[4], 0.5) });
    anchors[1] = fitHalfGainRow (band, halfOrPoint, 60, anchors[0],
                                 { scaledGains (anchors[0], 0.5), scaledGains (anchors[3], -1.0) });

    if (const auto* flat = findHandTuned (band, halfOrPoint, 120))
    {
        anchors[2] = flat->sections;
    }
    else
    {
        // No hand-tuned flat row: the shape midway between the two sides' extrapolations to 0 dB.
        for (size_t i = 0; i < 3; ++i)
        {
            const auto& cut6 = anchors[1][i];
            const auto& cut12 = anchors[0][i];
            const auto& boost6 = anchors[3][i];
            const auto& boost12 = anchors[4][i];
            const double logF = 0.5
                                * ((2.0 * std::log (cut6.freqHz) - std::log (cut12.freqHz))
                                   + (2.0 * std::log (boost6.freqHz) - std::log (boost12.freqHz)));
            const double logQ = 0.5
                                * ((2.0 * std::log (cut6.q) - std::log (cut12.q))
                                   + (2.0 * std::log (boost6.q) - std::log (boost12.q)));
            anchors[2][i] = { std::clamp (std::exp (logF), 20.0, 20900.0), std::clamp (std::exp (logQ), 0.1, 10.0),
                              0.0 };
        }
    }
    if (band == Band::hf && halfOrPoint == 1)
        for (auto& a : anchors)
            a[2] = { 1000.0, 1.0, 0.0 };
    return anchors;
}

// Scales the section gains of a row together until the band meets its corner or centre target.
void meetCornerTarget (Row3& row, Band band, int halfOrPoint, int rowIndex)
{
    const auto* types = sectionTypes (band);
    const double corner = cornerFrequency (band, halfOrPoint);
    const double target = cornerTargetDb (band, rowIndex);
    const Row3 base = row;
    auto errorAt = [&] (double scale)
    {
        Row3 r = base;
        for (auto& s : r)
            s.gainDb *= scale;
        Row3 stored;
        for (size_t i = 0; i < 3; ++i)
            stored[i] = storedSection (r[i], 20900.0);
        return cascadeDbAt (stored.data(), types, 3, rate48k, corner) - target;
    };

    double s0 = 1.0, e0 = errorAt (s0);
    double s1 = 1.001, e1 = errorAt (s1);
    for (int i = 0; i < 40 && std::abs (e1) > 1.0e-5 && e1 != e0; ++i)
    {
        const double s2 = s1 - e1 * (s1 - s0) / (e1 - e0);
        s0 = s1;
        e0 = e1;
        s1 = s2;
        e1 = errorAt (s1);
    }
    for (auto& s : row)
        s.gainDb *= s1;
}

// Fills every row of a table from its five anchor rows.
// Fits a three-section row to a dense target curve, meeting the corner or centre gain exactly.
Row3 fitRowToCurve (Band band, int halfOrPoint, int row, const Row3& start, const Grid& grid,
                    const std::vector<double>& target)
{
    const auto* types = sectionTypes (band);
    const Grid cornerGrid ({ cornerFrequency (band, halfOrPoint) }, rate48k);
    const double cornerTarget = cornerTargetDb (band, row);

    std::vector<int> free;
    for (int i = 0; i < 3; ++i)
        if (! sectionIsFixed (band, halfOrPoint, i))
            free.push_back (i);

    LeastSquaresProblem problem;
    std::vector<double> x0;
    for (int i : free)
    {
        const double gainLimit = band == Band::mf ? 30.0 : (i == 0 ? 13.6 : 3.4);
        const auto& sec = start[size_t (i)];
        x0.insert (x0.end(),
                   { std::log (sec.freqHz), std::log (sec.q), std::clamp (sec.gainDb, -gainLimit, gainLimit) });
        problem.lower.insert (problem.lower.end(), { std::log (20.0), std::log (0.05), -gainLimit });
        problem.upper.insert (problem.upper.end(), { std::log (20900.0), std::log (40.0), gainLimit });
    }
    auto unpack = [&] (const std::vector<double>& v)
    {
        Row3 r = start;
        for (size_t k = 0; k < free.size(); ++k)
            r[size_t (free[k])] = { std::exp (v[3 * k]), std::exp (v[3 * k + 1]), v[3 * k + 2] };
        return r;
    };
    std::vector<double> atGrid, atCorner;
    problem.residuals = [&] (const std::vector<double>& v, std::vector<double>& res)
    {
        const auto r = unpack (v);
        cascadeDb (r.data(), types, 3, rate48k, grid, atGrid);
        cascadeDb (r.data(), types, 3, rate48k, cornerGrid, atCorner);
        res.clear();
        for (size_t j = 0; j < atGrid.size(); ++j)
            res.push_back (atGrid[j] - target[j]);
        res.push_back (300.0 * (atCorner[0] - cornerTarget));
        for (size_t p = 0; p < v.size(); ++p)
            res.push_back (0.02 * (v[p] - x0[p]));
    };
    auto x = x0;
    minimise (problem, x, 300);
    return unpack (x);
}

// Rows 60 and 180 of tables with hand-tuned rows are fitted to the measured curves and kept as fitted.
void fillFromAnchors (Table48& table, const std::array<Row3, 5>& anchors, bool halfGainRowsFitted)
{
    for (int r = 0; r < numRows; ++r)
    {
        const double g = gainOfRow (r);
        const auto& a0 = anchors[2];
        const auto& a6 = g < 0.0 ? anchors[1] : anchors[3];
        const auto& a12 = g < 0.0 ? anchors[0] : anchors[4];
        Row3 row;
        for (size_t i = 0; i < 3; ++i)
        {
            row[i] = interpolateSection (a0[i], a6[i], a12[i], std::abs (g), 6.0);
            row[i].freqHz = std::clamp (row[i].freqHz, 20.0, 20900.0);
            row[i].q = std::clamp (row[i].q, 0.05, 40.0);
        }
        if (r == 120)
            row = a0;
        if (table.band == Band::hf && table.halfOrPoint == 1)
            row[2] = { 1000.0, 1.0, 0.0 };

        const auto* handTuned = findHandTuned (table.band, table.halfOrPoint, r);
        table.handTuned[size_t (r)] = handTuned != nullptr;
        const bool fittedRow = halfGainRowsFitted && (r == 60 || r == 180);
        if (handTuned != nullptr)
            row = handTuned->sections;
        else if (fittedRow)
            row = anchors[r == 60 ? 1 : 3];
        else if (r != 120)
            meetCornerTarget (row, table.band, table.halfOrPoint, r);

        for (auto& s : row)
            s = storedSection (s, 20900.0);
        if (r == 120)
            for (auto& s : row)
                s.gainDb = 0.0;
        table.rows[size_t (r)] = row;
    }

    // Second pass: every interpolated row is refitted to a target that keeps it close to the
    // +-12 dB curve scaled by |G| / 12: that curve plus the -6/+6 dB row's own deviation from it
    // (limited to the tolerance), faded in toward 6 dB and out toward 0 and 12 dB.
    const auto* types = sectionTypes (table.band);
    const auto freqs = logGrid (20.0, 20000.0, 64);
    const Grid grid (freqs, rate48k);
    std::array<std::vector<double>, 4> curves; // rows 0, 60, 180, 240
    const std::array<int, 4> curveRowsIndex { 0, 60, 180, 240 };
    for (size_t c = 0; c < 4; ++c)
        cascadeDb (table.rows[size_t (curveRowsIndex[c])].data(), types, 3, rate48k, grid, curves[c]);

    for (int r = 0; r < numRows; ++r)
    {
        const bool fittedRow = halfGainRowsFitted && (r == 60 || r == 180);
        if (r == 120 || table.handTuned[size_t (r)] || fittedRow)
            continue;
        const double g = gainOfRow (r);
        const double x = std::abs (g);
        const auto& full = g < 0.0 ? curves[0] : curves[3];
        const auto& half = g < 0.0 ? curves[1] : curves[2];
        const double limit = scaledCurveTolerance (table.band, g) - 0.15;
        const double fade = x <= 6.0 ? x / 6.0 : (12.0 - x) / 6.0;
        std::vector<double> target;
        for (size_t j = 0; j < freqs.size(); ++j)
            target.push_back (x / 12.0 * full[j] + fade * std::clamp (half[j] - 0.5 * full[j], -limit, limit));

        Row3 fitted = fitRowToCurve (table.band, table.halfOrPoint, r, table.rows[size_t (r)], grid, target);
        for (auto& sec : fitted)
            sec = storedSection (sec, 20900.0);
        table.rows[size_t (r)] = fitted;
    }
}

Section lerpPointSection (const std::array<Section, 3>& atAnchorPoints, int point)
{
    return interpolateSection (atAnchorPoints[0], atAnchorPoints[1], atAnchorPoints[2], point, 30.0);
}

//==============================================================================
// Step 2: the per-rate tables.

struct FitReport
{
    double worstRule4 = 0.0, worstCorner = 0.0, worstCurve = 0.0;
};

std::vector<Row5> fitPerRate (const Table48& source, double rate, FitReport& report)
{
    const Band band = source.band;
    const int hp = source.halfOrPoint;
    const auto* types = sectionTypes (band);
    const double hi = maxFrequencyAt (rate);
    const double corner = cornerFrequency (band, hp);
    const auto curveFreqs = curveFrequencies (band, hp);
    const auto denseFreqs = logGrid (20.0, 20000.0, 128);
    const auto checkFreqs = logGrid (20.0, 20000.0, 400);

    const Grid dense48 (denseFreqs, rate48k), curve48 (curveFreqs, rate48k), check48 (checkFreqs, rate48k);
    const Grid dense (denseFreqs, rate), curve (curveFreqs, rate), check (checkFreqs, rate),
        cornerGrid ({ corner }, rate);

    std::vector<Row5> out (numRows);
    Row5 flat;
    for (size_t i = 0; i < 3; ++i)
        flat[i] = storedSection (source.rows[120][i], hi);
    flat[3] = { 12000.0, 0.7, 0.0 };
    flat[4] = { 18000.0, 0.7, 0.0 };
    for (auto& s : flat)
        s.gainDb = 0.0;
    out[120] = flat;

    auto fitRow = [&] (int r, const Row5& neighbour)
    {
        const auto& row48 = source.rows[size_t (r)];
        std::vector<double> targetDense, targetCurve;
        cascadeDb (row48.data(), types, 3, rate48k, dense48, targetDense);
        cascadeDb (row48.data(), types, 3, rate48k, curve48, targetCurve);
        if (const auto* measured = findCurve (band, hp, r))
        {
            // Where the 48 kHz row sits near the edge of a measured point's tolerance, aim a little
            // inside it, and bend the dense target around it the same way.
            std::vector<double> nudge;
            for (size_t j = 0; j < targetCurve.size(); ++j)
            {
                const double aim = std::clamp (targetCurve[j], measured->valuesDb[j] - 0.04,
                                               measured->valuesDb[j] + 0.04);
                nudge.push_back (aim - targetCurve[j]);
                targetCurve[j] = aim;
            }
            for (size_t j = 0; j < targetDense.size(); ++j)
                targetDense[j] += interpolateLog (curveFreqs, nudge, denseFreqs[j]);
        }
        const double cornerTarget = cornerTargetDb (band, r);

        auto pack = [] (const Row5& row)
        {
            std::vector<double> v;
            for (const auto& sec : row)
                v.insert (v.end(), { std::log (sec.freqHz), std::log (sec.q), sec.gainDb });
            return v;
        };
        auto unpack = [] (const std::vector<double>& v)
        {
            Row5 row;
            for (size_t i = 0; i < 5; ++i)
                row[i] = { std::exp (v[3 * i]), std::exp (v[3 * i + 1]), v[3 * i + 2] };
            return row;
        };

        std::vector<double> atDense, atCurve, atCorner;
        auto dataResiduals = [&] (const std::vector<double>& v, std::vector<double>& res)
        {
            const auto row = unpack (v);
            cascadeDb (row.data(), types, 5, rate, dense, atDense);
            cascadeDb (row.data(), types, 5, rate, curve, atCurve);
            cascadeDb (row.data(), types, 5, rate, cornerGrid, atCorner);
            res.clear();
            for (size_t j = 0; j < atDense.size(); ++j)
                res.push_back (atDense[j] - targetDense[j]);
            for (size_t j = 0; j < atCurve.size(); ++j)
                res.push_back (20.0 * (atCurve[j] - targetCurve[j]));
            res.push_back (10.0 * (atCorner[0] - cornerTarget));
        };

        // Three starts: the neighbouring row as fitted (keeps the table smooth over the gain), the
        // 48 kHz sections with neutral extra sections (recovers when the neighbour's shape drifts),
        // and the same with warping-corrected Qs.
        Row5 fresh = flat;
        for (size_t i = 0; i < 3; ++i)
            fresh[i] = { std::min (row48[i].freqHz, hi), row48[i].q, row48[i].gainDb };

        // The 48 kHz sections with their Q corrected for the bilinear transform's frequency warping
        // at the section frequency (d ln tan(pi f / fs) / d ln f = 2x / sin 2x, x = pi f / fs), so each
        // bell or shelf keeps its width on a log-frequency axis at the new rate.
        auto warpSlope = [] (double freqHz, double fs)
        {
            const double x = std::numbers::pi * std::min (freqHz, 0.49 * fs) / fs;
            return 2.0 * x / std::sin (2.0 * x);
        };
        Row5 warped = fresh;
        for (size_t i = 0; i < 3; ++i)
            warped[i].q = std::clamp (
                row48[i].q * warpSlope (row48[i].freqHz, rate48k) / warpSlope (warped[i].freqHz, rate), 0.05, 40.0);

        double bestCost = 0.0;
        std::vector<double> best;
        for (const auto& start : { neighbour, fresh, warped })
        {
            LeastSquaresProblem problem;
            auto x = pack (start);
            for (size_t i = 0; i < 5; ++i)
            {
                problem.lower.insert (problem.lower.end(), { std::log (20.0), std::log (0.05), -60.0 });
                problem.upper.insert (problem.upper.end(), { std::log (hi), std::log (40.0), 40.0 });
            }
            const auto x0 = x;
            problem.residuals = [&] (const std::vector<double>& v, std::vector<double>& res)
            {
                dataResiduals (v, res);
                for (size_t p = 0; p < v.size(); ++p)
                    res.push_back (0.003 * (v[p] - x0[p]));
            };
            minimise (problem, x, 300);
            std::vector<double> res;
            dataResiduals (x, res);
            const double cost = sumOfSquares (res);
            if (best.empty() || cost < bestCost)
            {
                bestCost = cost;
                best = x;
            }
        }

        Row5 fitted = unpack (best);
        for (auto& sec : fitted)
            sec = storedSection (sec, hi);
        return fitted;
    };

    for (int r = 121; r < numRows; ++r)
        out[size_t (r)] = fitRow (r, out[size_t (r - 1)]);
    for (int r = 119; r >= 0; --r)
        out[size_t (r)] = fitRow (r, out[size_t (r + 1)]);

    if (band == Band::lf && hp == 0 && rate == 44100.0)
        for (size_t i = 0; i < 5; ++i)
            out[240][i] = storedSection (handTunedRowLf44k[i], hi);

    for (int r = 0; r < numRows; ++r)
    {
        std::vector<double> a, b, c;
        cascadeDb (out[size_t (r)].data(), types, 5, rate, check, a);
        cascadeDb (source.rows[size_t (r)].data(), types, 3, rate48k, check48, b);
        for (size_t j = 0; j < a.size(); ++j)
            report.worstRule4 = std::max (report.worstRule4, std::abs (a[j] - b[j]));
        report.worstCorner = std::max (
            report.worstCorner,
            std::abs (cascadeDbAt (out[size_t (r)].data(), types, 5, rate, corner) - cornerTargetDb (band, r)));
        if (const auto* measured = findCurve (band, hp, r))
        {
            cascadeDb (out[size_t (r)].data(), types, 5, rate, curve, c);
            for (size_t j = 0; j < c.size(); ++j)
                report.worstCurve = std::max (report.worstCurve, std::abs (c[j] - measured->valuesDb[j]));
        }
    }
    return out;
}

void appendRows (std::vector<float>& blob, const Section* sections, int count)
{
    for (int i = 0; i < count; ++i)
        blob.insert (blob.end(), { static_cast<float> (sections[i].freqHz), static_cast<float> (sections[i].q),
                                   static_cast<float> (sections[i].gainDb) });
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s OUTPUT.bin [threads]\n", argv[0]);
        return 2;
    }
    const int numThreads = argc > 2 ? std::max (1, std::atoi (argv[2])) : 2;

    // Step 1: the 48 kHz tables.
    std::vector<Table48> lf48 { { Band::lf, 0 }, { Band::lf, 1 } };
    std::vector<Table48> hf48 { { Band::hf, 0 }, { Band::hf, 1 } };
    std::vector<Table48> mf48;
    for (int k = 0; k < numPoints; ++k)
        mf48.push_back ({ Band::mf, k });

    for (auto* group : { &lf48, &hf48 })
        for (auto& table : *group)
            fillFromAnchors (table, anchorRows (table.band, table.halfOrPoint), true);

    const std::array<std::array<Row3, 5>, 3> midAnchors { anchorRows (Band::mf, 0), anchorRows (Band::mf, 30),
                                                          anchorRows (Band::mf, 60) };
    for (int k = 0; k < numPoints; ++k)
    {
        std::array<Row3, 5> anchors {};
        for (size_t a = 0; a < 5; ++a)
            for (size_t i = 0; i < 3; ++i)
            {
                anchors[a][i] = lerpPointSection ({ midAnchors[0][a][i], midAnchors[1][a][i], midAnchors[2][a][i] }, k);
                anchors[a][i].freqHz = std::clamp (anchors[a][i].freqHz, 20.0, 20900.0);
                anchors[a][i].q = std::clamp (anchors[a][i].q, 0.05, 40.0);
            }
        if (k % 30 == 0)
            anchors = midAnchors[size_t (k / 30)];
        fillFromAnchors (mf48[size_t (k)], anchors, k % 30 == 0);
    }
    std::printf ("48 kHz tables done\n");

    // Step 2: the per-rate tables, one job per slot and table half or point.
    std::vector<const Table48*> sources;
    for (auto* group : { &lf48, &hf48, &mf48 })
        for (auto& table : *group)
            sources.push_back (&table);

    const size_t numJobs = numSlots * sources.size();
    std::vector<std::vector<Row5>> perRate (numJobs);
    std::vector<FitReport> reports (numJobs);
    std::atomic<size_t> nextJob { 0 };
    std::mutex printLock;
    std::vector<std::thread> workers;
    for (int t = 0; t < numThreads; ++t)
        workers.emplace_back (
            [&]
            {
            for (size_t job = nextJob++; job < numJobs; job = nextJob++)
            {
                const size_t slot = job / sources.size();
                perRate[job] = fitPerRate (*sources[job % sources.size()], slotRates[slot], reports[job]);
                std::lock_guard<std::mutex> lock (printLock);
                std::printf ("\rfitted %zu / %zu", job + 1, numJobs);
                std::fflush (stdout);
            }
        });
    for (auto& w : workers)
        w.join();
    std::printf ("\n");

    FitReport worst;
    for (size_t job = 0; job < numJobs; ++job)
    {
        const auto& r = reports[job];
        const auto* s = sources[job % sources.size()];
        if (r.worstRule4 > 0.05 || r.worstCorner > 0.015 || r.worstCurve > 0.048)
            std::printf ("slot %zu band %d half/point %d: rule4 %.4f corner %.4f curve %.4f\n", job / sources.size(),
                         int (s->band), s->halfOrPoint, r.worstRule4, r.worstCorner, r.worstCurve);
        worst.worstRule4 = std::max (worst.worstRule4, r.worstRule4);
        worst.worstCorner = std::max (worst.worstCorner, r.worstCorner);
        worst.worstCurve = std::max (worst.worstCurve, r.worstCurve);
    }
    std::printf ("per-rate worst: against 48 kHz %.4f dB, corner %.4f dB, curve %.4f dB\n", worst.worstRule4,
                 worst.worstCorner, worst.worstCurve);

    // Output, in table order.
    std::vector<float> blob;
    auto appendPerRate = [&] (size_t firstSource, size_t count)
    {
        for (size_t slot = 0; slot < numSlots; ++slot)
            for (size_t i = 0; i < count; ++i)
                for (const auto& row : perRate[slot * sources.size() + firstSource + i])
                    appendRows (blob, row.data(), 5);
    };
    appendPerRate (0, 2);
    appendPerRate (2, 2);
    appendPerRate (4, numPoints);
    for (auto* group : { &lf48, &hf48, &mf48 })
        for (auto& table : *group)
            for (const auto& row : table.rows)
                appendRows (blob, row.data(), 3);

    std::uint64_t hash = 1469598103934665603ull;
    for (float v : blob)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &v, sizeof bits);
        for (int b = 0; b < 4; ++b)
        {
            hash ^= (bits >> (8 * b)) & 0xffu;
            hash *= 1099511628211ull;
        }
    }

    std::ofstream file (argv[1], std::ios::binary);
    file.write (reinterpret_cast<const char*> (blob.data()),
                static_cast<std::streamsize> (blob.size() * sizeof (float)));
    if (! file)
    {
        std::fprintf (stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    std::printf ("wrote %zu floats to %s, FNV-1a 64 %016llx\n", blob.size(), argv[1],
                 static_cast<unsigned long long> (hash));
    return 0;
}
