/*
 * Holds a colour as plain floats, stored without clamping and compared exactly, so nearly equal
 * colours count as different.
 */
#pragma once
// The engine's colour: three float channels, 0 to 1.
class NiColor {
public:
    float r = 0.0f, g = 0.0f, b = 0.0f;

    constexpr NiColor() = default;
    constexpr NiColor(float r_, float g_, float b_) : r(r_), g(g_), b(b_) {}
    constexpr bool operator==(const NiColor& o) const { return r == o.r && g == o.g && b == o.b; }
    constexpr bool operator!=(const NiColor& o) const { return !(*this == o); }
};
