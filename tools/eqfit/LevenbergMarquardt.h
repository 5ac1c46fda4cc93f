/*
 * Fits parameters by bounded least squares: `minimise` clamps the start point into the box, then
 * each outer iteration builds a forward-difference Jacobian, forms the normal equations and calls
 * `solveDamped` with growing damping until a step lowers the cost. Damping is shared across
 * iterations, shrinking after each accepted step and growing after each rejected one. The outer
 * loop ends after `maxIterations`, when damping reaches 1e12 without a better point, or when an
 * accepted step gains too little.
 */
#pragma once

// A small bounded Levenberg-Marquardt least-squares solver (forward-difference Jacobian,
// Marquardt scaling, steps projected onto the box). Deterministic: no randomness, no threads.

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace eqfit
{
// `residuals` fills its output vector for a point; `minimise` reads `lower` and `upper` at every
// index of `x`, so both need at least that many entries, each lower not above its upper.
struct LeastSquaresProblem
{
    std::function<void (const std::vector<double>& x, std::vector<double>& residuals)> residuals;
    std::vector<double> lower, upper;
};

inline double sumOfSquares (const std::vector<double>& r)
{
    double sum = 0.0;
    for (double v : r)
        sum += v * v;
    return sum;
}

// Solves (A + lambda * diag(A)) d = b in place by Cholesky; returns false when not positive definite.
inline bool solveDamped (std::vector<double> a, std::vector<double> b, size_t n, double lambda, std::vector<double>& d)
{
    // `a` and `b` arrive by value, so the caller's normal equations stay intact for retries at
    // other damping. The 1e-12 keeps a zero diagonal from an inert parameter positive.
    for (size_t i = 0; i < n; ++i)
        a[i * n + i] += lambda * a[i * n + i] + 1.0e-12;

    // The Cholesky factor overwrites the lower triangle of `a` (row-major); the upper triangle is
    // never read afterwards.
    for (size_t j = 0; j < n; ++j)
    {
        double diag = a[j * n + j];
        for (size_t k = 0; k < j; ++k)
            diag -= a[j * n + k] * a[j * n + k];
        // Written as a negated test so a NaN pivot also rejects the system.
        if (! (diag > 0.0))
            return false;
        diag = std::sqrt (diag);
        a[j * n + j] = diag;
        for (size_t i = j + 1; i < n; ++i)
        {
            double v = a[i * n + j];
            for (size_t k = 0; k < j; ++k)
                v -= a[i * n + k] * a[j * n + k];
            a[i * n + j] = v / diag;
        }
    }
    for (size_t i = 0; i < n; ++i)
    {
        double v = b[i];
        for (size_t k = 0; k < i; ++k)
            v -= a[i * n + k] * b[k];
        b[i] = v / a[i * n + i];
    }
    // Back substitution reads the factor transposed through `a[k * n + i]`; `i-- > 0` counts n-1
    // down to 0 without unsigned wrap-around.
    for (size_t i = n; i-- > 0;)
    {
        double v = b[i];
        for (size_t k = i + 1; k < n; ++k)
            v -= a[k * n + i] * b[k];
        b[i] = v / a[i * n + i];
    }
    d = b;
    return true;
}

// Minimises the sum of squared residuals from `x` (updated in place); returns the final cost.
inline double minimise (const LeastSquaresProblem& problem, std::vector<double>& x, int maxIterations)
{
    const size_t n = x.size();
    auto clampToBox = [&] (std::vector<double>& v)
    {
        for (size_t i = 0; i < n; ++i)
            v[i] = std::clamp (v[i], problem.lower[i], problem.upper[i]);
    };
    clampToBox (x);

    std::vector<double> r, rTrial, rStep;
    problem.residuals (x, r);
    double cost = sumOfSquares (r);
    // The residual count comes from this first call; every later call must produce the same `m`
    // values, since `jac` is sized `m * n`.
    const size_t m = r.size();
    double lambda = 1.0e-3;

    std::vector<double> jac (m * n), jtj (n * n), jtr (n), step, trial;
    for (int iteration = 0; iteration < maxIterations; ++iteration)
    {
        for (size_t p = 0; p < n; ++p)
        {
            auto shifted = x;
            // The probe steps backwards when a forward step would pass the upper bound, e.g. x at
            // upper gives h = -1e-6.
            const double h = (shifted[p] + 1.0e-6 > problem.upper[p]) ? -1.0e-6 : 1.0e-6;
            shifted[p] += h;
            problem.residuals (shifted, rStep);
            for (size_t i = 0; i < m; ++i)
                jac[i * n + p] = (rStep[i] - r[i]) / h;
        }
        // `jtr` holds minus J^T r, so the solved step points downhill; only the lower triangle of
        // `jtj` is summed and then mirrored.
        for (size_t a = 0; a < n; ++a)
        {
            double g = 0.0;
            for (size_t i = 0; i < m; ++i)
                g += jac[i * n + a] * r[i];
            jtr[a] = -g;
            for (size_t b = 0; b <= a; ++b)
            {
                double s = 0.0;
                for (size_t i = 0; i < m; ++i)
                    s += jac[i * n + a] * jac[i * n + b];
                jtj[a * n + b] = jtj[b * n + a] = s;
            }
        }

        bool improved = false;
        // With lambda at 1e-3, three rejected tries raise it to 6.4e-2 before a fourth try.
        while (lambda < 1.0e12)
        {
            if (solveDamped (jtj, jtr, n, lambda, step))
            {
                trial = x;
                for (size_t p = 0; p < n; ++p)
                    trial[p] += step[p];
                clampToBox (trial);
                problem.residuals (trial, rTrial);
                const double trialCost = sumOfSquares (rTrial);
                if (trialCost < cost)
                {
                    const double gain = cost - trialCost;
                    x = trial;
                    r = rTrial;
                    cost = trialCost;
                    lambda = std::max (lambda / 3.0, 1.0e-9);
                    // A step that lowers the cost is always taken, but one gaining less than 1e-13
                    // * (1 + cost) also ends the outer loop.
                    improved = gain > 1.0e-13 * (1.0 + cost);
                    break;
                }
            }
            // A failed factorisation and a step that does not lower the cost both raise the
            // damping fourfold.
            lambda *= 4.0;
        }
        if (! improved)
            break;
    }
    // With `maxIterations` of zero or less this is the cost of the clamped start point.
    return cost;
}
} // namespace eqfit
