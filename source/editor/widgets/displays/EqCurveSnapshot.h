#pragma once

// The parameter values the EQ curve display depends on. The display redraws its curve, and asks
// for a repaint, only when a new snapshot differs from the one it last used.
struct EqCurveSnapshot
{
    float lfGain = 0.0f;
    float mfFreq = 0.0f;
    float mfGain = 0.0f;
    float hfGain = 0.0f;
    float hpfFreq = 0.0f;
    float lpfFreq = 0.0f;
    float analogChannel = 0.0f;
    bool eqOn = false;
    bool lfFreqHi = false;
    bool hfFreqHi = false;

    // Exact comparison: any change of a value, however small, is a new curve.
    bool operator== (const EqCurveSnapshot& other) const noexcept
    {
        return lfGain == other.lfGain && mfFreq == other.mfFreq && mfGain == other.mfGain && hfGain == other.hfGain
               && hpfFreq == other.hpfFreq && lpfFreq == other.lpfFreq && analogChannel == other.analogChannel
               && eqOn == other.eqOn && lfFreqHi == other.lfFreqHi && hfFreqHi == other.hfFreqHi;
    }

    bool operator!= (const EqCurveSnapshot& other) const noexcept { return ! (*this == other); }
};
