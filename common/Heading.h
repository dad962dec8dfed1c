#pragma once
// The heading of a rotation about the vertical axis, as the game reads it.
#include <algorithm>
#include <cmath>

#include "ni/NiMatrix3.h"

// In [-pi, pi]; answers the angle back (to float precision) for the kind-5 rotation of any
// angle in (-pi, pi], exactly at the quarter turns.
// Works from the first row alone: asin of m[0][1], mirrored into the far half when m[0][0]
// is negative.
inline float headingOfRotation(const NiMatrix3& m) {
    const float h = std::asin(std::clamp(m.m[0][1], -1.0f, 1.0f));
    if (m.m[0][0] >= 0.0f) return h;
    return h < 0.0f ? -NI_PI - h : NI_PI - h;
}
