/*
 * Supplies the vector arithmetic for points and directions: the binary operators return new
 * values, while the compound assignments and Unitize change the vector in place. Lengths are built
 * on Dot.
 */
#pragma once
// The engine's 3-vector (single precision).
#include <cmath>

class NiPoint3 {
public:
    float x = 0.0f, y = 0.0f, z = 0.0f;

    constexpr NiPoint3() = default;
    constexpr NiPoint3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    constexpr NiPoint3 operator+(const NiPoint3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr NiPoint3 operator-(const NiPoint3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr NiPoint3 operator-() const { return {-x, -y, -z}; }
    constexpr NiPoint3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr NiPoint3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr float operator*(const NiPoint3& o) const { return Dot(o); }  // dot product
    NiPoint3& operator+=(const NiPoint3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    NiPoint3& operator-=(const NiPoint3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    NiPoint3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    constexpr bool operator==(const NiPoint3& o) const { return x == o.x && y == o.y && z == o.z; }
    constexpr bool operator!=(const NiPoint3& o) const { return !(*this == o); }
    // Any index other than 0 or 1, negative ones included, reaches z.
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    constexpr float Dot(const NiPoint3& o) const { return x * o.x + y * o.y + z * o.z; }
    // Order matters: X cross Y gives (0, 0, 1), and swapping the operands negates it.
    constexpr NiPoint3 Cross(const NiPoint3& o) const {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    constexpr float SqrLength() const { return Dot(*this); }
    float Length() const { return std::sqrt(SqrLength()); }
    // Normalises in place and answers the old length; a zero vector stays zero.
    float Unitize() {
        float len = Length();
        // The test prevents division by zero; a NaN length fails it too, leaving the vector
        // unchanged. For example, (3, 0, 4) becomes (0.6, 0, 0.8) and 5 is returned.
        if (len > 0.0f) { x /= len; y /= len; z /= len; }
        return len;
    }
    // Normalises a copy, so a zero vector answers zero, not a unit vector.
    NiPoint3 UnitVector() const { NiPoint3 v = *this; v.Unitize(); return v; }

    static const NiPoint3 ZERO;
    static const NiPoint3 UNIT_X;
    static const NiPoint3 UNIT_Y;
    static const NiPoint3 UNIT_Z;
};

// Lets the scalar stand on the left, which a member operator cannot do.
inline constexpr NiPoint3 operator*(float s, const NiPoint3& p) { return p * s; }
