#pragma once

// What one bank of the Bloom engine runs: nothing yet, Off, or one of the two modes (Air, Body)
// of one of the two engines (Iron, Satin). The values are the engine's mode codes.
enum class BloomRoute
{
    none = -1,
    satinAir = 1,
    satinBody = 2,
    off = 3,
    ironAir = 5,
    ironBody = 6
};

// The route that the driver's settings ask for: `modeIndex` 0 Off, 1 Air, 2 Body (anything else
// is Off, whatever the engine); `engineChoice` 0 Iron, anything else Satin.
constexpr BloomRoute requestedRoute (int modeIndex, int engineChoice) noexcept
{
    if (modeIndex != 1 && modeIndex != 2)
        return BloomRoute::off;

    const bool air = modeIndex == 1;
    if (engineChoice == 0)
        return air ? BloomRoute::ironAir : BloomRoute::ironBody;
    return air ? BloomRoute::satinAir : BloomRoute::satinBody;
}

// The route runs the bank's Iron kernel.
constexpr bool runsIron (BloomRoute route) noexcept
{
    return route == BloomRoute::ironAir || route == BloomRoute::ironBody;
}

// The route runs the bank's Satin kernel. Off (and no route) runs the same oversampling and
// delays as Satin, without any kernel.
constexpr bool runsSatin (BloomRoute route) noexcept
{
    return route == BloomRoute::satinAir || route == BloomRoute::satinBody;
}

// Air mode of either engine (Body otherwise, for the kernel routes).
constexpr bool isAirRoute (BloomRoute route) noexcept
{
    return route == BloomRoute::ironAir || route == BloomRoute::satinAir;
}
