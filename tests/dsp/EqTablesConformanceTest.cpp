// Sweeps every table, half, MF point and row of the fitted equaliser tables and checks the
// properties the band design relies on: flat centre rows, exact corner and centre gains, section
// ranges, the same curve at every rate, the measured +-6/+-12 dB curves and the hand-tuned rows.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "EqResponse.h"
#include "dsp/eq/EqBandDesign.h"
#include "dsp/eq/EqTables.h"

namespace
{
// Selects the table family a check reads: the two shelves are indexed by half, the mid band by
// point.
enum class Band
{
    lf,
    mf,
    hf
};

// -1 stands for the 48 kHz tables; slots 0 to 4 index the other rates' tables, so allSlots covers
// six tables per half or point.
constexpr int slot48k = -1;
constexpr std::array<int, 6> allSlots { slot48k, 0, 1, 2, 3, 4 };

// Slots 0 to 4 map to 44100, 88200, 96000, 176400 and 192000 Hz, and any negative slot to 48000.
double rateOfSlot (int slot)
{
    constexpr std::array<double, 5> rates { 44100.0, 88200.0, 96000.0, 176400.0, 192000.0 };
    return slot < 0 ? 48000.0 : rates[static_cast<size_t> (slot)];
}

// halfOrPoint is the shelf half (0 or 1) for LF and HF or the point index for MF; the 48 kHz
// tables have their own accessors, and a value outside the enumeration yields an empty reference.
EqTableRef tableOf (Band band, int halfOrPoint, int slot)
{
    switch (band)
    {
        case Band::lf:
            return slot < 0 ? EqTables::lfShelfTable48k (halfOrPoint) : EqTables::lfShelfTable (slot, halfOrPoint);
        case Band::mf: return slot < 0 ? EqTables::mfTable48k (halfOrPoint) : EqTables::mfTable (slot, halfOrPoint);
        case Band::hf:
            return slot < 0 ? EqTables::hfShelfTable48k (halfOrPoint) : EqTables::hfShelfTable (slot, halfOrPoint);
    }
    return {};
}

const EqSectionTypes& typesOf (Band band)
{
    return band == Band::lf ? lfSectionTypes : (band == Band::mf ? mfSectionTypes : hfSectionTypes);
}

const char* nameOf (Band band)
{
    return band == Band::lf ? "LF" : (band == Band::mf ? "MF" : "HF");
}

// Upper bound of the half-or-point loops.
int countOf (Band band)
{
    return band == Band::mf ? EqTables::numMidPoints : EqTables::numHalves;
}

const float* rowOf (EqTableRef table, int row)
{
    return table.firstRow + row * table.rowLength;
}

// The sections of one row exactly as stored (unused sections neutral), designed at the slot's rate.
EqBandCoefficients designRow (EqTableRef table, Band band, int row, double rate)
{
    // Starting every section at 1000 Hz, Q 1, 0 dB means a three-section row designs two trailing
    // pass-through sections.
    EqBandSections s;
    s.freqHz.fill (1000.0f);
    s.q.fill (1.0f);
    s.gainDb.fill (0.0f);
    const float* r = rowOf (table, row);
    for (int i = 0; i < table.rowLength / 3; ++i)
    {
        s.freqHz[size_t (i)] = r[3 * i];
        s.q[size_t (i)] = r[3 * i + 1];
        s.gainDb[size_t (i)] = r[3 * i + 2];
    }
    // Multipliers of 1 leave the stored values unscaled, but designBandSections still applies its
    // frequency clamps.
    return designBandSections (s, typesOf (band), 1.0f, 1.0f, rate);
}

// Where each band is judged: the shelves at their corner, 60 or 150 Hz for LF and 8000 or 16000 Hz
// for HF, the mid band at its point's frequency.
double cornerHz (Band band, int halfOrPoint)
{
    if (band == Band::lf)
        return halfOrPoint == 0 ? 60.0 : 150.0;
    if (band == Band::hf)
        return halfOrPoint == 0 ? 8000.0 : 16000.0;
    return eqtest::midPointHz (halfOrPoint);
}

std::string where (Band band, int halfOrPoint, int slot, int row)
{
    return std::string (nameOf (band)) + (band == Band::mf ? " point " : " half ") + std::to_string (halfOrPoint)
           + " slot " + std::to_string (slot) + " row " + std::to_string (row);
}

// Reports at most a handful of failures per test, so a broken table does not flood the log.
struct FailureLog
{
    // count keeps rising past ten, so the destructor can report the total when messages were
    // dropped.
    int count = 0;
    void add (const std::string& message)
    {
        if (++count <= 10)
            ADD_FAILURE() << message;
    }
    ~FailureLog()
    {
        if (count > 10)
            ADD_FAILURE() << count << " failures in all";
    }
};

// Visits bands, then slots, then halves or points, then all rows, so the check sees every stored
// row of every table once.
void forEveryRow (const std::function<void (Band, int, int, int)>& check)
{
    for (Band band : { Band::lf, Band::mf, Band::hf })
        for (int slot : allSlots)
            for (int hp = 0; hp < countOf (band); ++hp)
                for (int row = 0; row < EqTables::numRows; ++row)
                    check (band, hp, slot, row);
}
} // namespace

TEST (EqTables, BlobHoldsEveryTable)
{
    EXPECT_TRUE (EqTables::blobHasExpectedSize());
}

TEST (EqTables, CentreRowsAreFlatWithTheFixedExtraSections)
{
    FailureLog log;
    forEveryRow (
        [&] (Band band, int hp, int slot, int row)
        {
        const auto table = tableOf (band, hp, slot);
        const float* r = rowOf (table, row);
        // At the centre row, 0 dB, every section gain must be zero, which keeps the whole band
        // flat.
        if (row == EqTables::centreRow)
        {
            for (int i = 0; i < table.rowLength / 3; ++i)
                if (r[3 * i + 2] != 0.0f)
                    log.add (where (band, hp, slot, row) + ": section gain not 0");
            // Rows in non-48k slots hold five sections; on the centre row their fourth and fifth
            // triples, floats 9 to 14, must be (12000 Hz, Q 0.7, 0 dB) and (18000 Hz, Q 0.7, 0
            // dB).
            if (slot >= 0
                && ! (r[9] == 12000.0f && r[10] == 0.7f && r[11] == 0.0f && r[12] == 18000.0f && r[13] == 0.7f
                      && r[14] == 0.0f))
                log.add (where (band, hp, slot, row) + ": extra sections not (12000, 0.7, 0), (18000, 0.7, 0)");
        }
        // The 48 kHz HF table for half 1 uses two sections, so its third triple must be neutral on
        // every row, not only the centre.
        if (band == Band::hf && hp == 1 && slot < 0 && ! (r[6] == 1000.0f && r[7] == 1.0f && r[8] == 0.0f))
            log.add (where (band, hp, slot, row) + ": third section not neutral");
    });
}

TEST (EqTables, BandsMeetTheirCornerOrCentreGain)
{
    FailureLog log;
    forEveryRow (
        [&] (Band band, int hp, int slot, int row)
        {
        const double rate = rateOfSlot (slot);
        // The mid band must reach the full row gain at its point and the shelves half of it at
        // their corner: row 180 is +6 dB, so an LF shelf must read 3 dB at 60 or 150 Hz, within
        // 0.02 dB.
        const double expected = band == Band::mf ? eqtest::rowGainDb (row) : 0.5 * eqtest::rowGainDb (row);
        const double measured = eqtest::cascadeDb (designRow (tableOf (band, hp, slot), band, row, rate),
                                                   cornerHz (band, hp), rate);
        if (std::abs (measured - expected) > 0.02)
            log.add (where (band, hp, slot, row) + ": " + std::to_string (measured) + " dB at the corner, expected "
                     + std::to_string (expected));
    });
}

TEST (EqTables, SectionsStayInTheirRanges)
{
    FailureLog log;
    forEveryRow (
        [&] (Band band, int hp, int slot, int row)
        {
        const auto table = tableOf (band, hp, slot);
        const float* r = rowOf (table, row);
        // The frequency ceiling is 20900 Hz for the 48 kHz tables and 0.49 of the rate elsewhere,
        // the same limits designBandSections clamps to.
        const double maxFreq = slot < 0 ? 20900.0 : 0.49 * rateOfSlot (slot);
        for (int i = 0; i < table.rowLength / 3; ++i)
        {
            const float f = r[3 * i], q = r[3 * i + 1], g = r[3 * i + 2];
            // Every section gain must lie between -80 and +46 dB unless the tighter 48 kHz shelf
            // bounds below replace that test.
            bool gainOk = g >= -80.0f && g <= 46.0f;
            // At 48 kHz the shelves' first section carries most of the gain; the others stay small.
            // The mid band is exempt: its hand-tuned rows at 7 kHz already go beyond these bounds.
            if (slot < 0 && band != Band::mf)
                gainOk = std::abs (g) <= (i == 0 ? 13.61f : 3.4f);
            // Q must lie between 0.05 and 40 and the frequency between 20 Hz and the ceiling.
            if (! (f >= 20.0f && f <= maxFreq && q >= 0.05f && q <= 40.0f && gainOk))
                log.add (where (band, hp, slot, row) + ": section " + std::to_string (i + 1) + " (" + std::to_string (f)
                         + " Hz, Q " + std::to_string (q) + ", " + std::to_string (g) + " dB) out of range");
        }
    });
}

TEST (EqTables, EveryRateGivesThe48kCurve)
{
    const auto freqs = eqtest::logFrequencies (20.0, 20000.0, 40);
    FailureLog log;
    double worst = 0.0;
    forEveryRow (
        [&] (Band band, int hp, int slot, int row)
        {
        // The 48 kHz tables are the reference, so their own slot is skipped.
        if (slot < 0)
            return;
        const double rate = rateOfSlot (slot);
        const auto atRate = designRow (tableOf (band, hp, slot), band, row, rate);
        const auto at48k = designRow (tableOf (band, hp, slot48k), band, row, 48000.0);
        // At each of 40 log-spaced frequencies from 20 Hz to 20 kHz, a rate's table designed at
        // its own rate must stay within 0.1 dB of the same 48 kHz row designed at 48 kHz.
        for (double f : freqs)
        {
            const double difference = std::abs (eqtest::cascadeDb (atRate, f, rate)
                                                - eqtest::cascadeDb (at48k, f, 48000.0));
            worst = std::max (worst, difference);
            if (difference > 0.1)
                log.add (where (band, hp, slot, row) + ": " + std::to_string (difference)
                         + " dB from the 48 kHz curve at " + std::to_string (f) + " Hz");
        }
    });
    // The largest difference seen is recorded as a test property, whether or not any check failed.
    RecordProperty ("worstDifferenceDb", std::to_string (worst));
}

namespace
{
// One row of one half or point: db holds the expected level at shelfFreqs for the shelves or at
// midMultiples of the point's frequency for the mid band.
struct MeasuredCurve
{
    Band band;
    int halfOrPoint;
    int row;
    std::vector<double> db;
};

const std::array<double, 12> shelfFreqs { 20, 30, 60, 100, 150, 300, 700, 1000, 3000, 8000, 16000, 20000 };
const std::array<double, 6> midMultiples { 0.125, 0.25, 0.5, 1.0, 1.5, 2.0 };

// Rows 240, 180, 60 and 0 are +12, +6, -6 and -12 dB. The shelves read half the row gain at their
// corner (LF half 0, row 240 is 6.0 at 60 Hz), and the mid band reads the full gain at multiple
// 1.0, index 3.
const std::vector<MeasuredCurve> measuredCurves {
    { Band::lf, 0, 240, { 12.0, 10.4, 6.0, 3.1, 1.5, -0.2, -1.0, -0.7, -0.1, 0.0, 0.0, 0.0 } },
    { Band::lf, 0, 180, { 6.0, 5.5, 3.0, 1.2, 0.4, -0.1, -0.5, -0.3, 0.0, 0.0, 0.0, 0.0 } },
    { Band::lf, 0, 60, { -6.0, -5.4, -3.0, -1.2, -0.5, 0.1, 0.5, 0.4, 0.1, 0.0, 0.0, 0.0 } },
    { Band::lf, 0, 0, { -12.0, -10.0, -6.0, -3.4, -1.7, 0.2, 1.0, 0.8, 0.1, 0.0, 0.0, 0.0 } },
    { Band::lf, 1, 240, { 11.5, 11.9, 11.4, 9.1, 6.0, 1.4, -1.0, -1.0, -0.1, 0.0, 0.0, 0.0 } },
    { Band::lf, 1, 180, { 5.7, 5.9, 5.9, 4.9, 3.0, 0.3, -0.4, -0.4, -0.1, 0.0, 0.0, 0.0 } },
    { Band::lf, 1, 60, { -5.9, -6.0, -5.7, -4.6, -3.0, -0.5, 0.5, 0.7, 0.1, 0.0, 0.0, 0.0 } },
    { Band::lf, 1, 0, { -11.7, -12.0, -11.2, -8.9, -6.0, -1.5, 1.2, 1.2, 0.2, 0.0, 0.0, 0.0 } },
    { Band::hf, 0, 240, { 0.0, 0.0, -0.1, -0.2, -0.4, -0.9, -1.1, -0.8, 1.4, 6.0, 10.7, 12.0 } },
    { Band::hf, 0, 180, { 0.0, 0.0, -0.1, -0.2, -0.3, -0.6, -0.6, -0.4, 0.6, 3.0, 5.5, 6.0 } },
    { Band::hf, 0, 60, { 0.0, 0.0, 0.1, 0.1, 0.3, 0.5, 0.5, 0.4, -0.6, -3.0, -5.5, -6.0 } },
    { Band::hf, 0, 0, { 0.0, 0.0, 0.1, 0.1, 0.3, 0.8, 1.0, 0.7, -1.3, -6.0, -10.9, -12.0 } },
    { Band::hf, 1, 240, { 0.0, 0.0, 0.0, -0.1, -0.2, -0.5, -0.8, -0.8, -0.2, 0.2, 6.0, 12.1 } },
    { Band::hf, 1, 180, { 0.0, 0.0, 0.0, -0.1, -0.2, -0.4, -0.6, -0.5, -0.2, 0.1, 3.0, 6.0 } },
    { Band::hf, 1, 60, { 0.0, 0.0, 0.0, 0.1, 0.1, 0.4, 0.6, 0.5, 0.2, -0.1, -3.0, -6.0 } },
    { Band::hf, 1, 0, { 0.0, 0.0, 0.0, 0.1, 0.2, 0.5, 0.8, 0.8, 0.3, -0.2, -6.0, -12.1 } },
    { Band::mf, 0, 240, { 0.8, 2.6, 6.9, 12.0, 9.5, 6.9 } },
    { Band::mf, 0, 180, { 0.3, 1.2, 3.6, 6.0, 4.9, 3.6 } },
    { Band::mf, 0, 60, { -0.2, -0.6, -2.5, -6.0, -4.2, -2.5 } },
    { Band::mf, 0, 0, { -0.2, -0.7, -3.1, -12.0, -6.1, -3.2 } },
    { Band::mf, 30, 240, { 0.5, 1.9, 5.8, 12.0, 8.5, 5.5 } },
    { Band::mf, 30, 180, { 0.2, 0.9, 3.0, 6.0, 4.5, 2.8 } },
    { Band::mf, 30, 60, { -0.1, -0.5, -2.0, -6.0, -3.5, -1.6 } },
    { Band::mf, 30, 0, { -0.1, -0.5, -2.6, -12.0, -4.8, -1.8 } },
    { Band::mf, 60, 240, { 0.6, 2.1, 5.9, 12.0, 5.8, 0.2 } },
    { Band::mf, 60, 180, { 0.3, 1.0, 3.1, 6.0, 2.7, -0.5 } },
    { Band::mf, 60, 60, { -0.2, -0.5, -1.9, -6.0, 0.0, 1.2 } },
    { Band::mf, 60, 0, { -0.2, -0.5, -2.2, -12.0, 0.3, 1.5 } },
};
} // namespace

TEST (EqTables, MeasuredCurvesHoldAtEveryRate)
{
    for (const auto& curve : measuredCurves)
        for (int slot : allSlots)
        {
            const double rate = rateOfSlot (slot);
            // Every slot is checked, so each rate's own table must reproduce the same levels
            // within 0.05 dB.
            const auto sections = designRow (tableOf (curve.band, curve.halfOrPoint, slot), curve.band, curve.row,
                                             rate);
            for (size_t j = 0; j < curve.db.size(); ++j)
            {
                const double f = curve.band == Band::mf ? midMultiples[j] * eqtest::midPointHz (curve.halfOrPoint)
                                                        : shelfFreqs[j];
                EXPECT_NEAR (eqtest::cascadeDb (sections, f, rate), curve.db[j], 0.05)
                    << where (curve.band, curve.halfOrPoint, slot, curve.row) << " at " << f << " Hz";
            }
        }
}

TEST (EqTables, HandTunedRowsAreStoredExactly)
{
    struct Row
    {
        Band band;
        int halfOrPoint, slot, row;
        std::vector<float> values;
    };
    const std::vector<Row> rows {
        { Band::lf, 0, slot48k, 0, { 33.655f, 0.4679f, -12.16f, 22.926f, 0.2069f, -3.375f, 560.62f, 0.5567f, 1.223f } },
        { Band::lf, 0, slot48k, 120, { 54.38f, 0.7419f, 0.0f, 20.0f, 0.2067f, 0.0f, 476.85f, 0.8134f, 0.0f } },
        { Band::lf, 0, slot48k, 240, { 56.67f, 0.4797f, 10.24f, 20.0f, 0.4774f, 3.075f, 574.14f, 0.6217f, -1.156f } },
        { Band::lf, 1, slot48k, 0, { 150.54f, 0.56f, -10.48f, 44.763f, 0.367f, -1.948f, 752.33f, 0.7007f, 1.556f } },
        { Band::lf, 1, slot48k, 240, { 153.03f, 0.5837f, 10.62f, 48.835f, 0.491f, 1.845f, 745.84f, 0.736f, -1.363f } },
        { Band::hf,
          0,
          slot48k,
          0,
          { 8603.3f, 0.4657f, -13.14f, 20900.0f, 0.4191f, 0.6415f, 590.82f, 0.4317f, 1.081f } },
        { Band::hf,
          0,
          slot48k,
          240,
          { 8960.5f, 0.4336f, 13.61f, 20900.0f, 0.4866f, -0.9362f, 603.87f, 0.3452f, -1.2f } },
        { Band::hf, 1, slot48k, 0, { 16323.0f, 0.7f, -13.09f, 769.54f, 0.39f, 0.8152f, 1000.0f, 1.0f, 0.0f } },
        { Band::hf, 1, slot48k, 120, { 16192.0f, 0.7f, 0.0f, 778.34f, 0.3112f, 0.0f, 1000.0f, 1.0f, 0.0f } },
        { Band::hf, 1, slot48k, 240, { 16329.0f, 0.7f, 13.08f, 711.54f, 0.4002f, -0.8376f, 1000.0f, 1.0f, 0.0f } },
        { Band::mf, 0, slot48k, 0, { 219.89f, 1.177f, -12.12f, 8629.5f, 0.1f, 0.2873f, 125.82f, 0.6918f, 0.1549f } },
        { Band::mf,
          0,
          slot48k,
          240,
          { 220.1f, 0.5635f, 12.0f, 7340.9f, 0.4031f, -0.01872f, 59.377f, 0.7871f, 0.05392f } },
        { Band::mf, 30, slot48k, 0, { 1244.1f, 1.385f, -12.42f, 4606.4f, 0.3655f, 1.085f, 30.545f, 1.137f, 0.024f } },
        { Band::mf,
          30,
          slot48k,
          240,
          { 1247.6f, 0.684f, 12.26f, 10124.0f, 0.1353f, -0.6688f, 29.358f, 0.9995f, 0.01845f } },
        { Band::mf, 60, slot48k, 0, { 7106.0f, 1.41f, -15.16f, 10526.0f, 0.8594f, 5.731f, 180.81f, 0.1f, -0.1095f } },
        { Band::mf,
          60,
          slot48k,
          240,
          { 7320.0f, 0.6305f, 14.31f, 13698.0f, 0.5511f, -5.279f, 21.3f, 1.003f, 0.0001487f } },
        { Band::lf,
          0,
          0,
          240,
          { 56.669f, 0.4797f, 10.24f, 20.0f, 0.4773f, 3.076f, 574.1f, 0.6217f, -1.156f, 3527.8f, 0.1536f, -0.0004764f,
            18407.0f, 0.3646f, -0.0001809f } },
    };
    for (const auto& expected : rows)
    {
        const auto table = tableOf (expected.band, expected.halfOrPoint, expected.slot);
        // The stored row length must equal the expected count, 9 for the 48 kHz three-section rows
        // and 15 for a five-section row; ASSERT stops before reading past the row.
        ASSERT_EQ (static_cast<size_t> (table.rowLength), expected.values.size());
        const float* r = rowOf (table, expected.row);
        // Each stored value must equal its expected float exactly.
        for (size_t i = 0; i < expected.values.size(); ++i)
            EXPECT_EQ (r[i], expected.values[i])
                << where (expected.band, expected.halfOrPoint, expected.slot, expected.row) << " value " << i;
    }
}

// Between the measured rows a band's curve follows the +-12 dB curve scaled by |G| / 12: boosts
// within 0.9 dB, shelf cuts within 0.5 dB, mid-band cuts (which narrow as they deepen) within 1.3 dB.
TEST (EqTables, RowsStayNearTheScaledFullGainCurve)
{
    const auto freqs = eqtest::logFrequencies (20.0, 20000.0, 48);
    FailureLog log;
    // The mid band is sampled at every third point; rows step by 7 except at 48 kHz, where every
    // row is checked.
    for (Band band : { Band::lf, Band::mf, Band::hf })
        for (int slot : allSlots)
            for (int hp = 0; hp < countOf (band); hp += (band == Band::mf ? 3 : 1))
            {
                const double rate = rateOfSlot (slot);
                const auto table = tableOf (band, hp, slot);
                std::vector<double> fullCut, fullBoost;
                for (double f : freqs)
                {
                    // The full-cut (row 0) and full-boost (row 240) curves are computed once per
                    // table and reused for every row.
                    fullCut.push_back (eqtest::cascadeDb (designRow (table, band, 0, rate), f, rate));
                    fullBoost.push_back (eqtest::cascadeDb (designRow (table, band, 240, rate), f, rate));
                }
                for (int row = 0; row < EqTables::numRows; row += (slot < 0 ? 1 : 7))
                {
                    const double g = eqtest::rowGainDb (row);
                    // Boosts are judged against the boost curve and cuts against the cut curve; a
                    // 0 dB row takes the cut branch with a target of 0 dB, so it must be flat
                    // within the cut tolerance.
                    const double tolerance = g > 0.0 ? 0.9 : (band == Band::mf ? 1.3 : 0.5);
                    const auto& full = g > 0.0 ? fullBoost : fullCut;
                    const auto sections = designRow (table, band, row, rate);
                    for (size_t j = 0; j < freqs.size(); ++j)
                    {
                        // Example: row 60 is -6 dB, so its curve must sit within 0.5 dB (1.3 for
                        // the mid band) of half the row-0 curve at each of the 48 frequencies.
                        const double deviation = eqtest::cascadeDb (sections, freqs[j], rate)
                                                 - std::abs (g) / 12.0 * full[j];
                        if (std::abs (deviation) > tolerance)
                            log.add (where (band, hp, slot, row) + ": " + std::to_string (deviation)
                                     + " dB from the scaled curve at " + std::to_string (freqs[j]) + " Hz");
                    }
                }
            }
}
