#!/usr/bin/python3
"""Designs the 259-tap low-pass of the first 2x stage of the linear-phase oversampler and writes
source/dsp/bloom/oversampling/LinearPhaseStage0Taps.h.

Run with Debian's python3 (it carries numpy and scipy):  /usr/bin/python3 tools/design_linear_phase_stage0.py

The filter runs at twice the host rate. It must be flat to 0.22 of that rate, no lower than -0.3 dB
at 0.23, and at least 120 dB down from 0.25 (the host Nyquist frequency). A window design cannot
reach that with 259 taps, so this is an equiripple (minimax) design.

Ten tap values are fixed in advance (the four outermost taps and the centre tap with its five
neighbours on each side). They look like the output of a Parks-McClellan design with a stopband
edge slightly above 0.25 and a heavy stopband weight, but no plain Parks-McClellan run reproduces
them, so a plain Remez exchange cannot be used. Instead the minimax problem is solved as a linear
programme over the 120 free tap values with the fixed values held exactly:

    minimise  d
    subject to  |A(f) - 1| <= passRipple          for f in [0, 0.22]
                A(0.23) >= 10^(-0.3/20)
                |A(f)| <= d                        for f in [0.25, 0.5]
                A(0) = 1, A(0.5) = 0               (sum 1, each polyphase half 0.5)

where A(f) = a0 + 2 sum_k a_k cos(2 pi f k) is the zero-phase response of the symmetric filter.
With the fixed taps the optimum stopband is about 130 dB; without them the same constraints would
allow about 164 dB.

The sums are then trimmed on free taps by less than 1e-16 each, so that the exact sums of the
stored doubles round to 1 (all taps) and to 0.5 (even-index taps, odd-index taps).
"""

import math
import pathlib
import sys

import numpy as np
from scipy import optimize

NUM_TAPS = 259
CENTRE = (NUM_TAPS - 1) // 2
NUM_VALUES = CENTRE + 1  # distinct values of a symmetric filter: a[k] = h[CENTRE +- k]

PASS_EDGE = 0.22
PASS_RIPPLE = 1.0e-3  # linear, about +-0.0087 dB
TRANSITION_CHECK = 0.23
TRANSITION_MIN_DB = -0.3
STOP_EDGE = 0.25
REQUIRED_STOP_DB = 120.0

FIXED_OUTER = [1.4104297585023736e-06, 8.566556450594047e-06, 2.443886572737658e-05,
               4.052782958644388e-05]
FIXED_CENTRE = [0.47266517797192537, 0.3170017888550765, 0.027077643587786953,
                -0.10236759103920755, -0.026600580108809127, 0.057537826149394775]


def fixed_values():
    fixed = {k: v for k, v in enumerate(FIXED_CENTRE)}
    for i, v in enumerate(FIXED_OUTER):
        fixed[CENTRE - i] = v  # h[i] sits at distance CENTRE - i from the centre
    return fixed


def cosine_rows(freqs):
    k = np.arange(NUM_VALUES)
    rows = 2.0 * np.cos(2.0 * np.pi * np.outer(freqs, k))
    rows[:, 0] = 1.0
    return rows


def solve_minimax():
    pass_grid = np.linspace(0.0, PASS_EDGE, 1500)
    stop_grid = np.linspace(STOP_EDGE, 0.5, 3000)
    cp = cosine_rows(pass_grid)
    cs = cosine_rows(stop_grid)
    zeros_p = np.zeros((len(pass_grid), 1))
    ones_s = np.ones((len(stop_grid), 1))
    stop_scale = 1.0e6  # keeps the stopband bound near 1 for the solver's tolerances

    a_ub = np.vstack([
        np.hstack([cp, zeros_p]),
        np.hstack([-cp, zeros_p]),
        np.hstack([stop_scale * cs, -ones_s]),
        np.hstack([-stop_scale * cs, -ones_s]),
        np.hstack([-cosine_rows(np.array([TRANSITION_CHECK])), [[0.0]]]),
    ])
    b_ub = np.concatenate([
        np.full(len(pass_grid), 1.0 + PASS_RIPPLE),
        np.full(len(pass_grid), PASS_RIPPLE - 1.0),
        np.zeros(2 * len(stop_grid)),
        [-10.0 ** (TRANSITION_MIN_DB / 20.0)],
    ])
    a_eq = np.vstack([
        np.concatenate([cosine_rows(np.array([0.0]))[0], [0.0]]),
        np.concatenate([cosine_rows(np.array([0.5]))[0], [0.0]]),
    ])
    b_eq = [1.0, 0.0]

    bounds = [(None, None)] * NUM_VALUES + [(0.0, None)]
    for k, v in fixed_values().items():
        bounds[k] = (v, v)

    cost = np.zeros(NUM_VALUES + 1)
    cost[-1] = 1.0
    result = optimize.linprog(cost, A_ub=a_ub, b_ub=b_ub, A_eq=a_eq, b_eq=b_eq, bounds=bounds,
                              method="highs",
                              options=dict(primal_feasibility_tolerance=1e-10,
                                           dual_feasibility_tolerance=1e-10))
    if result.status != 0:
        sys.exit("design failed: " + result.message)

    values = [float(v) for v in result.x[:NUM_VALUES]]
    for k, v in fixed_values().items():
        values[k] = v
    return values


def taps_from_values(values):
    return [values[abs(n - CENTRE)] for n in range(NUM_TAPS)]


def sums_exact(values):
    """True when the exact sums of the stored taps round to 1 (all taps) and to 0.5 (each
    polyphase half). A plain left-to-right double sum of 130 terms adds rounding errors of its own
    (a few units of the last place), so exactness is judged on the exactly rounded sum."""
    taps = taps_from_values(values)
    return math.fsum(taps) == 1.0 and all(math.fsum(taps[p::2]) == 0.5 for p in (0, 1))


def trim_sums(values):
    """Makes the sums exact in the sense of sums_exact().

    Taps at even index are the values at odd distance k from the centre (CENTRE is odd), each
    counted twice; taps at odd index are the centre and the values at even distance. Each half is
    first corrected on one free tap by its exactly summed error. The remaining error is a few units
    of the last place of 0.5; it is removed by moving one free tap by a multiple of 2^-60 (exact
    for taps below 2^-7), trying every free tap, and of the choices that make a half exact, a pair
    (one per half) is kept that also makes the total exact. Each change moves the response by less
    than 1e-16."""
    fixed = fixed_values()
    values = list(values)
    quantum = 2.0 ** -60
    halves = {0: [k for k in range(CENTRE, 6, -1) if k % 2 == 1 and k not in fixed],  # even indices
              1: [k for k in range(CENTRE, 5, -1) if k % 2 == 0 and k not in fixed]}  # odd indices

    for parity, free in halves.items():
        values[free[0]] += (0.5 - math.fsum(taps_from_values(values)[parity::2])) / 2.0

    def exact_choices(parity):
        choices = []
        for k in halves[parity]:
            if abs(values[k]) >= 2.0 ** -7:
                continue
            for step in range(-256, 257):
                trial = list(values)
                trial[k] += step * quantum
                if math.fsum(taps_from_values(trial)[parity::2]) == 0.5:
                    choices.append((abs(step), k, step))
        return sorted(choices)

    for (_, ke, se) in exact_choices(0):
        for (_, ko, so) in exact_choices(1):
            trial = list(values)
            trial[ke] += se * quantum
            trial[ko] += so * quantum
            if sums_exact(trial):
                return trial
    sys.exit("could not trim the sums to exact values")


def zero_phase_response(values, freqs):
    return cosine_rows(freqs) @ np.array(values)


def verify(values):
    taps = taps_from_values(values)
    assert len(taps) == NUM_TAPS and all(t != 0.0 for t in taps), "zero tap"
    assert sums_exact(values)
    for k, v in fixed_values().items():
        assert values[k] == v
    passband = 20 * np.log10(np.abs(zero_phase_response(values, np.linspace(0, PASS_EDGE, 20001))))
    at_check = 20 * np.log10(abs(zero_phase_response(values, np.array([TRANSITION_CHECK]))[0]))
    stopband = 20 * np.log10(np.abs(zero_phase_response(values, np.linspace(STOP_EDGE, 0.5, 100001))))
    report = (f"passband {passband.min():.5f} .. {passband.max():.5f} dB, "
              f"{at_check:.4f} dB at {TRANSITION_CHECK}, stopband peak {stopband.max():.2f} dB")
    assert passband.min() > -0.01 and passband.max() < 0.01, report
    assert at_check >= TRANSITION_MIN_DB, report
    assert stopband.max() <= -REQUIRED_STOP_DB, report
    return report


def write_header(values, report, path):
    taps = taps_from_values(values)
    lines = [
        "#pragma once",
        "",
        "// Generated by tools/design_linear_phase_stage0.py; edit the generator, not this file.",
        "// 259-tap equiripple low-pass of the first 2x stage of the linear-phase oversampler, at",
        "// twice the host rate: " + report + ".",
        "// Symmetric about tap 129; the taps sum to 1 and each polyphase half to 0.5.",
        "",
        "#include <array>",
        "",
        "namespace linearphase",
        "{",
        f"inline constexpr std::array<double, {NUM_TAPS}> stage0Taps {{",
    ]
    for n in range(0, NUM_TAPS, 3):
        row = ", ".join(repr(t) for t in taps[n:n + 3])
        lines.append("    " + row + ("," if n + 3 < NUM_TAPS else ""))
    lines += ["};", "} // namespace linearphase", ""]
    path.write_text("\n".join(lines))


def main():
    values = trim_sums(solve_minimax())
    report = verify(values)
    out = pathlib.Path(__file__).resolve().parent.parent / "source" / "dsp" / "LinearPhaseStage0Taps.h"
    write_header(values, report, out)
    print(report)
    print("wrote", out)


if __name__ == "__main__":
    main()
