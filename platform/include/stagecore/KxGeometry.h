#pragma once
// Box, sphere and triangle tests in world coordinates: the sweeps, picks and contacts of the
// stage use them, and so may a placement test. Touching counts as overlapping. Every test
// answers false (no overlap, no hit) for a shape with a number that is not finite; zero sizes
// are fine (a point, a flat box, a triangle with no area).
#include "ni/NiPoint3.h"

class NiAVObject;

namespace kxgeom {

// How close counts as touching where a sweep or a contact asks "already touching?".
inline constexpr float kTouchTolerance = 1e-3f;

struct Sphere {
    NiPoint3 center;
    float radius = 0.0f;
};

// An oriented box: three unit axes (a rotation's columns) and the half extents along them.
struct Box {
    NiPoint3 center;
    NiPoint3 axis[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    NiPoint3 halfExtents;
};

struct Triangle {
    NiPoint3 v[3];
};

// A collision volume in the world: a sphere or a box.
struct Shape {
    enum Kind { SPHERE, BOX } kind = SPHERE;
    Sphere sphere;
    Box box;
};

// An axis-aligned world box, for broad phases.
struct Aabb {
    NiPoint3 min, max;
    bool Overlaps(const Aabb& o) const {
        return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y &&
               min.z <= o.max.z && o.min.z <= max.z;
    }
};

// True when no coordinate is NaN or infinite.
bool IsFinite(const NiPoint3& p);

// The node's collision volume in the world as of its last Update: false when it has none or
// when its transform or volume is not finite or its rotation has a zero column. Box axes are
// the world rotation's columns made unit length; negative sizes count by their magnitude.
bool WorldShape(const NiAVObject& node, Shape& out);
// The world box around a shape.
Aabb BoundsOf(const Shape& s);

// --- overlap tests (touching counts) ---
bool PointInBox(const NiPoint3& p, const Box& b);
// The point of the box (surface or inside) nearest to p.
NiPoint3 ClosestPointOnBox(const NiPoint3& p, const Box& b);
bool SphereSphere(const Sphere& a, const Sphere& b);
bool SphereBox(const Sphere& s, const Box& b);
// Separating axes: the two boxes' axes and their nine cross products.
bool BoxBox(const Box& a, const Box& b);
// Separating axes, coplanar triangles included.
bool TriTri(const Triangle& a, const Triangle& b);
bool TriBox(const Triangle& t, const Box& b);
// Any two shapes, by the tests above.
bool Overlap(const Shape& a, const Shape& b);

// Where a and b touch, seen from a: the point on b's surface nearest a, the unit normal from
// b toward a, and how far a is from b (negative when they overlap). False when they are more
// than slop apart.
struct Touch {
    NiPoint3 point;
    NiPoint3 normal;
    float separation = 0.0f;
};
bool Touching(const Shape& a, const Shape& b, float slop, Touch& out);

// --- sweeps and rays ---
struct SweepHit {
    float fraction = 1.0f;  // 0..1 along the move
    NiPoint3 point;         // on the target's surface
    NiPoint3 normal;        // unit, from the surface toward the moving sphere
    bool atStart = false;   // touching (within kTouchTolerance) or overlapping before it moved
};
// The first touch of a sphere moving by delta with the target. A sphere that already touches
// answers fraction 0, atStart, with the surface point nearest its centre (from inside a box:
// the nearest face); coinciding centres take the normal against the move, or +Z.
// Radius 0 is a point, a zero delta tests the start only.
bool SweepSphere(const Sphere& moving, const NiPoint3& delta, const Shape& target, SweepHit& hit);

// A ray from origin along a unit direction, infinitely long. Entry: where it enters the shape
// from outside (false when the origin lies inside or it misses); exit: where it leaves a shape
// it starts inside. The normal is the outward one at that point.
bool RayEntry(const NiPoint3& origin, const NiPoint3& unitDir, const Shape& s, float& distance, NiPoint3& normal);
bool RayExit(const NiPoint3& origin, const NiPoint3& unitDir, const Shape& s, float& distance, NiPoint3& normal);

}  // namespace kxgeom
