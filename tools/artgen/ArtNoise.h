#pragma once

#include <cstdint>

// Deterministic noise for the artwork: every value is a pure function of integer or real
// coordinates and a seed, so any region of an image can be rendered on its own and matches the
// same region of a full render.
namespace artgen
{
// A well-mixed 32-bit hash of a lattice point and a seed.
std::uint32_t hashLattice (int x, int y, std::uint32_t seed) noexcept;

// The hash mapped to [0, 1).
float latticeUnit (int x, int y, std::uint32_t seed) noexcept;

// The hash mapped to [-1, 1).
float latticeSigned (int x, int y, std::uint32_t seed) noexcept;

// Smooth value noise in [0, 1]: lattice values blended with a quintic fade.
float valueNoise (double x, double y, std::uint32_t seed) noexcept;

// Sum of `octaves` value-noise layers, each at twice the frequency and half the weight of the
// one before, normalised to [0, 1].
float fractalNoise (double x, double y, int octaves, std::uint32_t seed) noexcept;
} // namespace artgen
