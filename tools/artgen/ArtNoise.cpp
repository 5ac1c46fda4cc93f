/*
 * Hashes integer lattice points into uniform values and blends them into smooth and multi-octave
 * noise: valueNoise reads latticeUnit at a cell's four corners, and fractalNoise sums valueNoise
 * at doubling frequencies.
 */
#include "ArtNoise.h"

#include <cmath>

namespace artgen
{
std::uint32_t hashLattice (int x, int y, std::uint32_t seed) noexcept
{
    // Unsigned arithmetic wraps, so negative coordinates and large products are well defined.
    auto h = seed ^ 0x9e3779b9u;
    h ^= static_cast<std::uint32_t> (x) * 0x85ebca6bu;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<std::uint32_t> (y) * 0xc2b2ae35u;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

float latticeUnit (int x, int y, std::uint32_t seed) noexcept
{
    // Keeps the top 24 bits, which a float holds exactly, so the largest hash gives
    // 16777215/16777216 and the result stays below 1.
    return static_cast<float> (hashLattice (x, y, seed) >> 8) * (1.0f / 16777216.0f);
}

float latticeSigned (int x, int y, std::uint32_t seed) noexcept
{
    return latticeUnit (x, y, seed) * 2.0f - 1.0f;
}

namespace
{
double quinticFade (double t) noexcept
{
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}
} // namespace

float valueNoise (double x, double y, std::uint32_t seed) noexcept
{
    // floor rather than truncation keeps negative coordinates in the right cell: x = -0.25 lies in
    // cell -1 at fraction 0.75.
    const auto fx = std::floor (x);
    const auto fy = std::floor (y);
    const auto ix = static_cast<int> (fx);
    const auto iy = static_cast<int> (fy);
    const auto u = quinticFade (x - fx);
    const auto v = quinticFade (y - fy);

    const double a = latticeUnit (ix, iy, seed);
    const double b = latticeUnit (ix + 1, iy, seed);
    const double c = latticeUnit (ix, iy + 1, seed);
    const double d = latticeUnit (ix + 1, iy + 1, seed);

    const auto top = a + (b - a) * u;
    const auto bottom = c + (d - c) * u;
    return static_cast<float> (top + (bottom - top) * v);
}

float fractalNoise (double x, double y, int octaves, std::uint32_t seed) noexcept
{
    double sum = 0.0, weight = 1.0, total = 0.0, scale = 1.0;

    for (int octave = 0; octave < octaves; ++octave)
    {
        // Each octave gets its own seed, offset by 1013, so layers do not repeat; with three
        // octaves the weights 1, 0.5 and 0.25 sum to 1.75, the divisor below.
        sum += weight * valueNoise (x * scale, y * scale, seed + static_cast<std::uint32_t> (octave) * 1013u);
        total += weight;
        weight *= 0.5;
        scale *= 2.0;
    }

    return static_cast<float> (sum / total);
}
} // namespace artgen
