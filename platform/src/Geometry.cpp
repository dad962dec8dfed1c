// The narrow phase. Sweeps and rays work in double precision in the box's own frame, so that a
// face hit far from the origin still comes out with an exact-looking fraction and normal.
#include <algorithm>
#include <cmath>

#include "ni/NiAVObject.h"
#include "stagecore/KxGeometry.h"

namespace kxgeom {

namespace {

// Double-precision vector for the internal arithmetic; toV and toP convert at the edges of the
// module. Any index other than 0 or 1 reads z.
struct V {
    double x = 0.0, y = 0.0, z = 0.0;
    double& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
};
V operator+(const V& a, const V& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V operator-(const V& a, const V& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V operator-(const V& a) { return {-a.x, -a.y, -a.z}; }
V operator*(const V& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(const V& a, const V& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V cross(const V& a, const V& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double len(const V& a) { return std::sqrt(dot(a, a)); }
V toV(const NiPoint3& p) { return {p.x, p.y, p.z}; }
NiPoint3 toP(const V& v) { return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)}; }
V unit(const V& v) {
    const double l = len(v);
    // A zero vector stays zero instead of dividing by its length, so callers that need a direction
    // must supply their own fallback.
    return l > 0.0 ? v * (1.0 / l) : V{};
}

bool finite(float f) { return std::isfinite(f); }

// A box seen in its own frame.
struct Frame {
    // Centre, axes and half extents. The projections in local and localDir invert world and
    // worldDir only if the axes are unit length and at right angles to one another.
    V c, a[3], h;
    explicit Frame(const Box& b) : c(toV(b.center)) {
        for (int i = 0; i < 3; ++i) a[i] = toV(b.axis[i]);
        // Negative half extents are folded to positive here, since clampToBox needs its lower
        // bound not to exceed its upper one.
        h = {std::fabs(b.halfExtents.x), std::fabs(b.halfExtents.y), std::fabs(b.halfExtents.z)};
    }
    V local(const V& p) const {
        const V d = p - c;
        return {dot(d, a[0]), dot(d, a[1]), dot(d, a[2])};
    }
    V localDir(const V& d) const { return {dot(d, a[0]), dot(d, a[1]), dot(d, a[2])}; }
    V world(const V& l) const { return c + a[0] * l.x + a[1] * l.y + a[2] * l.z; }
    V worldDir(const V& l) const { return a[0] * l.x + a[1] * l.y + a[2] * l.z; }
    // Slack that grows with the box, for deciding whether a contact lies within a face or along an
    // edge.
    double eps() const { return 1e-9 * (1.0 + std::max({h.x, h.y, h.z})); }
};

bool validSphere(const Sphere& s) { return IsFinite(s.center) && finite(s.radius); }
bool validBox(const Box& b) {
    return IsFinite(b.center) && IsFinite(b.axis[0]) && IsFinite(b.axis[1]) && IsFinite(b.axis[2]) &&
           IsFinite(b.halfExtents);
}
bool validShape(const Shape& s) { return s.kind == Shape::SPHERE ? validSphere(s.sphere) : validBox(s.box); }

V clampToBox(const V& l, const V& h) {
    return {std::clamp(l.x, -h.x, h.x), std::clamp(l.y, -h.y, h.y), std::clamp(l.z, -h.z, h.z)};
}

// For a local point inside the box: the face nearest to it (axis, side).
void nearestFace(const V& l, const V& h, int& axis, double& side) {
    // A tie keeps the lower axis, and a coordinate of exactly 0 takes the positive side, so the
    // centre of a cube answers +x.
    axis = 0;
    double best = h.x - std::fabs(l.x);
    for (int i = 1; i < 3; ++i) {
        const double gap = h[i] - std::fabs(l[i]);
        if (gap < best) {
            best = gap;
            axis = i;
        }
    }
    side = l[axis] < 0.0 ? -1.0 : 1.0;
}

// The extent of a box along a unit axis, around its centre.
double radiusAlong(const Frame& f, const V& axis) {
    // Half the length of the box's shadow on the axis: each half extent counts by how far its own
    // axis leans along the given one.
    return f.h.x * std::fabs(dot(f.a[0], axis)) + f.h.y * std::fabs(dot(f.a[1], axis)) +
           f.h.z * std::fabs(dot(f.a[2], axis));
}

// Separating-axis test over candidate axes. Answers the largest separation found (negative:
// the smallest overlap) and the axis it was found on, oriented from b toward a.
template <class Project>
double separation(const V* axes, int count, const V& fromBToA, Project project, V& bestAxis) {
    // This value survives if every candidate axis is skipped as too short. TriTri compares against
    // it to notice that no axis was usable.
    double best = -1e300;
    bestAxis = {0.0, 0.0, 1.0};
    for (int i = 0; i < count; ++i) {
        const double l = len(axes[i]);
        if (l < 1e-9) continue;  // parallel edges: no axis there
        // Without unit length the gaps of different axes would be in different scales, and picking
        // the largest would mean nothing.
        const V axis = axes[i] * (1.0 / l);
        double aMin, aMax, bMin, bMax;
        project(axis, aMin, aMax, bMin, bMax);
        // Positive when the intervals are apart, negative when they overlap. For a = [0, 2] and b
        // = [3, 5] the gap is max(3 - 2, 0 - 5) = 1; with b = [1, 5] it is max(1 - 2, 0 - 5) = -1.
        const double gap = std::max(bMin - aMax, aMin - bMax);
        if (gap > best) {
            best = gap;
            // Edge cross products and face axes come with an arbitrary sign, so the axis is turned
            // to agree with the direction from b to a. Touching relies on this for its contact
            // normal.
            bestAxis = dot(axis, fromBToA) < 0.0 ? -axis : axis;
        }
    }
    return best;
}

// The fifteen candidates are three face axes of each box and the nine cross products of their
// edges, which is the full set for two boxes. The face axes come first and separation replaces its
// best on a strictly larger gap, so on a tie a face axis is kept over an edge pair.
double boxBoxSeparation(const Box& a, const Box& b, V& axis) {
    const Frame fa(a), fb(b);
    V axes[15];
    int n = 0;
    for (int i = 0; i < 3; ++i) axes[n++] = fa.a[i];
    for (int i = 0; i < 3; ++i) axes[n++] = fb.a[i];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) axes[n++] = cross(fa.a[i], fb.a[j]);
    return separation(axes, n, fa.c - fb.c,
                      [&](const V& l, double& aMin, double& aMax, double& bMin, double& bMax) {
                          const double ca = dot(fa.c, l), ra = radiusAlong(fa, l);
                          const double cb = dot(fb.c, l), rb = radiusAlong(fb, l);
                          aMin = ca - ra, aMax = ca + ra, bMin = cb - rb, bMax = cb + rb;
                      },
                      axis);
}

void projectTriangle(const V* t, const V& l, double& mn, double& mx) {
    mn = mx = dot(t[0], l);
    for (int i = 1; i < 3; ++i) {
        const double p = dot(t[i], l);
        mn = std::min(mn, p);
        mx = std::max(mx, p);
    }
}

// Absolute for small shapes and relative for large ones: a scale of 0 allows 1e-6, a scale of 999
// allows 1e-3. Shapes that just touch therefore count as overlapping.
double overlapTolerance(double scale) { return 1e-6 * (1.0 + scale); }

// Sphere moving from c by d against the box [-h, h], in the box's frame; the sphere does not
// touch the box at the start. The earliest touch over the box's face caps, edge cylinders and
// corner spheres, which together bound the box grown by the radius.
bool sweepLocalBox(const V& c, const V& d, double r, const V& h, double eps, double& tBest, V& surfBest,
                   V& normalBest) {
    bool found = false;
    // Anything above 1 works as a start, because consider refuses times beyond the end of the
    // move.
    tBest = 2.0;
    auto consider = [&](double t, const V& surf, const V& n) {
        // The strict comparison lets the first candidate win a tie, so where a face cap and an
        // edge cylinder meet, the face supplies the normal.
        if (t < 0.0 || t > 1.0 || t >= tBest) return;
        tBest = t;
        surfBest = surf;
        normalBest = n;
        found = true;
    };
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        for (double s : {-1.0, 1.0}) {
            if (s * d[i] >= 0.0) continue;  // not moving toward this face
            // The time at which the centre reaches the face plane pushed out by the radius. With h
            // = 1, r = 0.5, c = -3 and d = 4 on this axis, the face at -1 gives (-1.5 + 3) / 4 =
            // 0.375.
            const double t = (s * (h[i] + r) - c[i]) / d[i];
            const V p = c + d * t;
            // Past the rim of the flat cap the sphere would meet an edge or a corner first, so
            // those passes below decide.
            if (std::fabs(p[j]) > h[j] + eps || std::fabs(p[k]) > h[k] + eps) continue;
            V surf = p;
            surf[i] = s * h[i];
            V n;
            n[i] = s;
            consider(t, surf, n);
        }
    }
    if (r <= 0.0) return found;  // a point: the faces hold every entry
    const double dd = dot(d, d);
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        // An edge parallel to axis i is a circle of radius r in the j-k plane, so just those two
        // components of the move enter the quadratic.
        const double a = d[j] * d[j] + d[k] * d[k];
        // The move runs along this edge, so its distance to the edge line does not change and
        // dividing by a would be meaningless. Face caps and corner spheres cover the contact.
        if (a < 1e-18) continue;
        for (double sj : {-1.0, 1.0})
            for (double sk : {-1.0, 1.0}) {
                const double uj = c[j] - sj * h[j], uk = c[k] - sk * h[k];
                const double b = 2.0 * (uj * d[j] + uk * d[k]);
                const double cc = uj * uj + uk * uk - r * r;
                const double disc = b * b - 4.0 * a * cc;
                if (disc < 0.0) continue;
                // The smaller root is where the path enters the cylinder. If the centre already
                // lies within the endless cylinder but beyond the end of the edge, this root is
                // negative and consider drops it.
                const double t = (-b - std::sqrt(disc)) / (2.0 * a);
                const V p = c + d * t;
                // The quadratic treats the edge as endless; a contact beyond its ends belongs to a
                // corner sphere.
                if (std::fabs(p[i]) > h[i] + eps) continue;
                V surf;
                surf[i] = p[i];
                surf[j] = sj * h[j];
                surf[k] = sk * h[k];
                // At the time of contact the centre is exactly r away from the edge, so dividing
                // by r gives a unit normal.
                consider(t, surf, (p - surf) * (1.0 / r));
            }
    }
    // With hardly any movement the corner quadratic has no usable leading term.
    if (dd < 1e-18) return found;
    for (double sx : {-1.0, 1.0})
        for (double sy : {-1.0, 1.0})
            for (double sz : {-1.0, 1.0}) {
                // The eight corners as full spheres of radius r. The parts of them that lie inside
                // the grown box cannot give a false early hit, since a path from outside crosses
                // its surface first.
                const V q{sx * h.x, sy * h.y, sz * h.z};
                const V m = c - q;
                const double b = 2.0 * dot(m, d);
                const double cc = dot(m, m) - r * r;
                const double disc = b * b - 4.0 * dd * cc;
                if (disc < 0.0) continue;
                const double t = (-b - std::sqrt(disc)) / (2.0 * dd);
                consider(t, q, (c + d * t - q) * (1.0 / r));
            }
    return found;
}

}  // namespace

bool IsFinite(const NiPoint3& p) { return finite(p.x) && finite(p.y) && finite(p.z); }

// Builds the shape from the node's world-space collision values, so those must be up to date
// before the call. Answers false for a node without a volume or with values that are not finite;
// out may then be partly written.
bool WorldShape(const NiAVObject& node, Shape& out) {
    const NiCollisionVolume& v = node.GetCollisionVolume();
    switch (v.type) {
    case NiCollisionVolume::NONE:
        return false;
    case NiCollisionVolume::SPHERE:
        out.kind = Shape::SPHERE;
        out.sphere.center = node.GetCollisionWorldCenter();
        out.sphere.radius = std::fabs(node.GetCollisionWorldRadius());
        return validSphere(out.sphere);
    case NiCollisionVolume::BOX: {
        out.kind = Shape::BOX;
        out.box.center = node.GetCollisionWorldCenter();
        const NiPoint3 h = node.GetCollisionWorldHalfExtents();
        out.box.halfExtents = {std::fabs(h.x), std::fabs(h.y), std::fabs(h.z)};
        const NiMatrix3& r = node.GetWorldRotate();
        for (int i = 0; i < 3; ++i) {
            NiPoint3 col = r.GetCol(i);
            // The columns of the rotation become the box axes. Normalizing them keeps the
            // projections in Frame true lengths, and a column of zero length has no direction to
            // offer.
            if (!IsFinite(col) || col.Unitize() <= 0.0f) return false;
            out.box.axis[i] = col;
        }
        return validBox(out.box);
    }
    }
    return false;
}

Aabb BoundsOf(const Shape& s) {
    if (s.kind == Shape::SPHERE) {
        const NiPoint3 r(s.sphere.radius, s.sphere.radius, s.sphere.radius);
        return {s.sphere.center - r, s.sphere.center + r};
    }
    const Box& b = s.box;
    NiPoint3 e;
    // Along each world axis the box reaches the sum of its half extents weighted by the size of
    // that axis component. A square of half extent 1 turned by 45 degrees reaches 0.707 + 0.707 =
    // 1.414 in both directions.
    for (int c = 0; c < 3; ++c)
        e[c] = std::fabs(b.axis[0][c]) * b.halfExtents.x + std::fabs(b.axis[1][c]) * b.halfExtents.y +
               std::fabs(b.axis[2][c]) * b.halfExtents.z;
    return {b.center - e, b.center + e};
}

bool PointInBox(const NiPoint3& p, const Box& b) {
    if (!IsFinite(p) || !validBox(b)) return false;
    const Frame f(b);
    const V l = f.local(toV(p));
    const double eps = overlapTolerance(std::max({f.h.x, f.h.y, f.h.z}));
    return std::fabs(l.x) <= f.h.x + eps && std::fabs(l.y) <= f.h.y + eps && std::fabs(l.z) <= f.h.z + eps;
}

// Clamping in the box's frame and going back to the world gives the nearest point. A point already
// inside comes back as itself, up to rounding, and is not moved to the surface.
NiPoint3 ClosestPointOnBox(const NiPoint3& p, const Box& b) {
    const Frame f(b);
    return toP(f.world(clampToBox(f.local(toV(p)), f.h)));
}

bool SphereSphere(const Sphere& a, const Sphere& b) {
    if (!validSphere(a) || !validSphere(b)) return false;
    const double reach = std::fabs(a.radius) + std::fabs(b.radius);
    return len(toV(a.center) - toV(b.center)) <= reach + overlapTolerance(reach);
}

bool SphereBox(const Sphere& s, const Box& b) {
    if (!validSphere(s) || !validBox(b)) return false;
    const Frame f(b);
    const V l = f.local(toV(s.center));
    const double r = std::fabs(s.radius);
    // The distance from the centre to its clamped copy is the distance to the box, and it is 0 for
    // a centre inside, which therefore overlaps at any radius.
    return len(l - clampToBox(l, f.h)) <= r + overlapTolerance(r + std::max({f.h.x, f.h.y, f.h.z}));
}

bool BoxBox(const Box& a, const Box& b) {
    if (!validBox(a) || !validBox(b)) return false;
    V axis;
    const double scale = len(toV(a.halfExtents)) + len(toV(b.halfExtents));
    // The overlap test and the contact search in Touching share this separation, but here the axis
    // is ignored and the tolerance follows the size of both boxes.
    return boxBoxSeparation(a, b, axis) <= overlapTolerance(scale);
}

bool TriTri(const Triangle& a, const Triangle& b) {
    for (int i = 0; i < 3; ++i)
        if (!IsFinite(a.v[i]) || !IsFinite(b.v[i])) return false;
    const V ta[3] = {toV(a.v[0]), toV(a.v[1]), toV(a.v[2])};
    const V tb[3] = {toV(b.v[0]), toV(b.v[1]), toV(b.v[2])};
    const V ea[3] = {ta[1] - ta[0], ta[2] - ta[1], ta[0] - ta[2]};
    const V eb[3] = {tb[1] - tb[0], tb[2] - tb[1], tb[0] - tb[2]};
    // The normals are left at their raw length; separation scales each axis itself and skips the
    // zero normal of a triangle that has collapsed to a line.
    const V na = cross(ea[0], ea[1]), nb = cross(eb[0], eb[1]);
    // Both normals, the nine edge pairs, and the in-plane edge normals for coplanar triangles.
    V axes[17];
    int n = 0;
    axes[n++] = na;
    axes[n++] = nb;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) axes[n++] = cross(ea[i], eb[j]);
    // Coplanar triangles have parallel normals and edge cross products that all point along them,
    // so without these in-plane axes two triangles lying apart in one plane would seem to overlap.
    for (int i = 0; i < 3; ++i) axes[n++] = cross(na, ea[i]);
    for (int i = 0; i < 3; ++i) axes[n++] = cross(nb, eb[i]);
    double scale = 0.0;
    for (int i = 0; i < 3; ++i) scale = std::max({scale, len(ea[i]), len(eb[i])});
    V axis;
    // The zero direction leaves the sign of the axis as it comes, which is fine here because the
    // gap alone is used.
    const double gap = separation(axes, n, V{},
                                  [&](const V& l, double& aMin, double& aMax, double& bMin, double& bMax) {
                                      projectTriangle(ta, l, aMin, aMax);
                                      projectTriangle(tb, l, bMin, bMax);
                                  },
                                  axis);
    // The exact comparison is sound because the start value is returned untouched when no axis was
    // long enough.
    if (gap == -1e300) {
        // Every axis degenerate (points, or segments on one line): the world axes and the
        // directions across the longest edge decide.
        V along = ea[0];
        for (const V& e : {ea[1], ea[2], eb[0], eb[1], eb[2]})
            if (len(e) > len(along)) along = e;
        const V fallback[6] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, cross(along, {1, 0, 0}), cross(along, {0, 1, 0}),
                               cross(along, {0, 0, 1})};
        return separation(fallback, 6, V{},
                          [&](const V& l, double& aMin, double& aMax, double& bMin, double& bMax) {
                              projectTriangle(ta, l, aMin, aMax);
                              projectTriangle(tb, l, bMin, bMax);
                          },
                          axis) <= overlapTolerance(scale);
    }
    return gap <= overlapTolerance(scale);
}

// Thirteen axes are tested: three of the box, the triangle's normal and the nine products of box
// axes with triangle edges. A collapsed triangle merely loses the axes that come out too short, as
// the box axes remain.
bool TriBox(const Triangle& t, const Box& b) {
    for (int i = 0; i < 3; ++i)
        if (!IsFinite(t.v[i])) return false;
    if (!validBox(b)) return false;
    const Frame f(b);
    const V tv[3] = {toV(t.v[0]), toV(t.v[1]), toV(t.v[2])};
    const V e[3] = {tv[1] - tv[0], tv[2] - tv[1], tv[0] - tv[2]};
    V axes[13];
    int n = 0;
    for (int i = 0; i < 3; ++i) axes[n++] = f.a[i];
    axes[n++] = cross(e[0], e[1]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) axes[n++] = cross(f.a[i], e[j]);
    V axis;
    const double gap = separation(axes, n, V{},
                                  [&](const V& l, double& aMin, double& aMax, double& bMin, double& bMax) {
                                      projectTriangle(tv, l, aMin, aMax);
                                      const double cb = dot(f.c, l), rb = radiusAlong(f, l);
                                      bMin = cb - rb, bMax = cb + rb;
                                  },
                                  axis);
    return gap <= overlapTolerance(len(f.h) + len(e[0]) + len(e[1]));
}

bool Overlap(const Shape& a, const Shape& b) {
    if (a.kind == Shape::SPHERE)
        return b.kind == Shape::SPHERE ? SphereSphere(a.sphere, b.sphere) : SphereBox(a.sphere, b.box);
    // The overlap of a sphere and a box does not depend on their order, so the arguments are
    // swapped to fit SphereBox.
    return b.kind == Shape::SPHERE ? SphereBox(b.sphere, a.box) : BoxBox(a.box, b.box);
}

// Finds one contact between the shapes. The normal points from b toward a, the point lies on b,
// and the separation is negative when they penetrate. A pair counts as touching while its
// separation is at most slop; otherwise the answer is false and out is left as it was.
bool Touching(const Shape& a, const Shape& b, float slop, Touch& out) {
    if (!validShape(a) || !validShape(b) || !finite(slop)) return false;
    V point, normal;
    double sep;
    if (a.kind == Shape::SPHERE && b.kind == Shape::SPHERE) {
        const V ca = toV(a.sphere.center), cb = toV(b.sphere.center);
        const V d = ca - cb;
        const double dist = len(d);
        // Spheres with the same centre have no direction between them, so +z is used.
        normal = dist > 1e-9 ? d * (1.0 / dist) : V{0.0, 0.0, 1.0};
        sep = dist - std::fabs(a.sphere.radius) - std::fabs(b.sphere.radius);
        point = cb + normal * std::fabs(b.sphere.radius);
    } else if (a.kind == Shape::SPHERE) {
        const Frame f(b.box);
        const V l = f.local(toV(a.sphere.center));
        const V q = clampToBox(l, f.h);
        const double dist = len(l - q);
        // When the centre is outside the box, the line from the clamped point to it is the normal.
        // When it is inside, that line has no length and the nearest face must supply the
        // direction.
        if (dist > 1e-9) {
            normal = f.worldDir((l - q) * (1.0 / dist));
            sep = dist - std::fabs(a.sphere.radius);
            point = f.world(q);
        } else {
            int axis;
            double side;
            nearestFace(l, f.h, axis, side);
            V n, s = l;
            n[axis] = side;
            s[axis] = side * f.h[axis];
            normal = f.worldDir(n);
            // The sphere must travel to the face and then a full radius beyond it. With h = 1, a
            // local coordinate of 0.7 and a radius of 0.5 the separation is -0.3 - 0.5 = -0.8.
            sep = -(f.h[axis] - std::fabs(l[axis])) - std::fabs(a.sphere.radius);
            point = f.world(s);
        }
    } else if (b.kind == Shape::SPHERE) {
        const Frame f(a.box);
        const V cb = toV(b.sphere.center);
        // The roles are reversed: the box is a, so the normal runs from the sphere's centre toward
        // the box, and the contact point is placed on the sphere.
        const V q = f.world(clampToBox(f.local(cb), f.h));
        const double dist = len(q - cb);
        const double rb = std::fabs(b.sphere.radius);
        if (dist > 1e-9) {
            normal = (q - cb) * (1.0 / dist);
            sep = dist - rb;
        } else {
            // With the sphere's centre inside the box, the nearest point is the centre itself, so
            // the direction to the middle of the box stands in for the normal.
            normal = len(f.c - cb) > 1e-9 ? unit(f.c - cb) : V{0.0, 0.0, 1.0};
            sep = -rb;
        }
        point = cb + normal * rb;
    } else {
        sep = boxBoxSeparation(a.box, b.box, normal);
        // The corner of a reaching furthest toward b, brought onto b.
        const Frame fa(a.box), fb(b.box);
        V support = fa.c;
        // The normal points away from b, so stepping against it along each axis of a reaches the
        // corner deepest toward b. An axis at right angles to the normal picks the corner on one
        // side, since 0 counts as positive.
        for (int i = 0; i < 3; ++i) support = support - fa.a[i] * (fa.h[i] * (dot(fa.a[i], normal) < 0.0 ? -1.0 : 1.0));
        point = fb.world(clampToBox(fb.local(support), fb.h));
    }
    if (sep > slop) return false;
    out.point = toP(point);
    out.normal = toP(unit(normal));
    out.separation = static_cast<float>(sep);
    return true;
}

// Answers the first contact as a fraction of delta, with the point on the target and the normal
// toward the moving sphere. A sphere that touches at the start gives fraction 0 with the last
// field of the hit set to true, even if it is moving away.
bool SweepSphere(const Sphere& moving, const NiPoint3& delta, const Shape& target, SweepHit& hit) {
    if (!validSphere(moving) || !IsFinite(delta) || !validShape(target)) return false;
    const double r = std::fabs(moving.radius);
    const V c = toV(moving.center), d = toV(delta);
    // Used as the normal when both centres coincide: against the movement, or +z when there is
    // none.
    const V against = len(d) > 0.0 ? unit(-d) : V{0.0, 0.0, 1.0};
    if (target.kind == Shape::SPHERE) {
        const V ct = toV(target.sphere.center);
        const double rt = std::fabs(target.sphere.radius), reach = r + rt;
        const V m = c - ct;
        const double dist = len(m);
        if (dist <= reach + kTouchTolerance) {
            const V n = dist > 1e-9 ? m * (1.0 / dist) : against;
            hit = {0.0f, toP(ct + n * rt), toP(n), true};
            return true;
        }
        const double a = dot(d, d);
        // A sphere that does not move can hit just what it touches already, and that was settled
        // above.
        if (a <= 0.0) return false;
        // Solves for the time at which the centres are exactly reach apart. Starting 5 before the
        // target with a move of 4 and a reach of 3: a = 16, b = -40, cc = 16, the root of 576 is
        // 24, and t = (40 - 24) / 32 = 0.5.
        const double b = 2.0 * dot(m, d), cc = dist * dist - reach * reach;
        const double disc = b * b - 4.0 * a * cc;
        if (disc < 0.0) return false;
        const double t = (-b - std::sqrt(disc)) / (2.0 * a);
        if (t < 0.0 || t > 1.0) return false;
        const V n = unit(c + d * t - ct);
        hit = {static_cast<float>(t), toP(ct + n * rt), toP(n), false};
        return true;
    }
    const Frame f(target.box);
    // Turning start and movement into the box's frame does not change fractions of the move, so t
    // carries over to the hit as it is; the point and the normal must be turned back.
    const V l = f.local(c), ld = f.localDir(d);
    const V q = clampToBox(l, f.h);
    const double dist = len(l - q);
    if (dist <= r + kTouchTolerance) {
        V n, s = q;
        if (dist > 1e-9) {
            n = (l - q) * (1.0 / dist);
        } else {
            // The centre is inside the box, so the nearest face gives both the way out and the
            // surface point.
            int axis;
            double side;
            nearestFace(l, f.h, axis, side);
            n[axis] = side;
            s[axis] = side * f.h[axis];
        }
        hit = {0.0f, toP(f.world(s)), toP(unit(f.worldDir(n))), true};
        return true;
    }
    double t;
    V surf, n;
    // sweepLocalBox expects a sphere that is clear of the box at the start, which the touch test
    // above has ensured.
    if (!sweepLocalBox(l, ld, r, f.h, f.eps(), t, surf, n)) return false;
    hit = {static_cast<float>(t), toP(f.world(surf)), toP(unit(f.worldDir(n))), false};
    return true;
}

namespace {
// The ray's interval inside a box: enter and leave distances and the axes they lie on.
bool slabs(const Frame& f, const V& o, const V& u, double& tIn, int& axisIn, double& tOut, int& axisOut) {
    // Clips the ray against the pair of planes of each axis. For h = 1, o = -3 and u = 1 on one
    // axis the interval is 2 to 4; the latest entry and the earliest exit over the three axes are
    // kept.
    tIn = -1e300, tOut = 1e300;
    axisIn = axisOut = -1;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(u[i]) < 1e-12) {
            // A ray parallel to this pair of planes either misses the box altogether or is not
            // limited by them, and dividing by u would not be meaningful.
            if (std::fabs(o[i]) > f.h[i]) return false;
            continue;
        }
        double t1 = (-f.h[i] - o[i]) / u[i], t2 = (f.h[i] - o[i]) / u[i];
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > tIn) tIn = t1, axisIn = i;
        if (t2 < tOut) tOut = t2, axisOut = i;
    }
    // The interval may begin or end behind the origin; rayBox rejects negative distances itself.
    return tIn <= tOut;
}

bool rayBox(const NiPoint3& origin, const NiPoint3& dir, const Box& b, bool entry, float& distance, NiPoint3& normal) {
    const Frame f(b);
    const V o = f.local(toV(origin)), u = f.localDir(toV(dir));
    const bool inside = std::fabs(o.x) < f.h.x && std::fabs(o.y) < f.h.y && std::fabs(o.z) < f.h.z;
    // Entry needs an origin that is not strictly inside, exit one that is. An origin on the
    // surface counts as outside.
    if (inside == entry) return false;
    double tIn, tOut;
    int aIn, aOut;
    if (!slabs(f, o, u, tIn, aIn, tOut, aOut)) return false;
    const double t = entry ? tIn : tOut;
    const int axis = entry ? aIn : aOut;
    if (t < 0.0 || axis < 0) return false;
    V n;
    // The normal points out of the box in both modes. A ray going toward +x enters through the -x
    // face, giving -1, and leaves through the +x face, giving +1.
    n[axis] = (u[axis] > 0.0) == entry ? -1.0 : 1.0;
    distance = static_cast<float>(t);
    normal = toP(unit(f.worldDir(n)));
    return true;
}

bool raySphere(const NiPoint3& origin, const NiPoint3& dir, const Sphere& s, bool entry, float& distance,
               NiPoint3& normal) {
    const V c = toV(s.center), o = toV(origin), u = toV(dir);
    const double r = std::fabs(s.radius);
    const V m = o - c;
    // The quadratic is in its short form, without a leading term, which holds only for a direction
    // of unit length.
    const double b = dot(m, u), cc = dot(m, m) - r * r;
    const bool inside = cc < 0.0;
    if (inside == entry) return false;
    const double disc = b * b - cc;
    if (disc < 0.0) return false;
    // Entry takes the nearer root, exit the farther one. From 5 before the centre with r = 3: b =
    // -5, cc = 16, so the entry is 5 - 3 = 2. From 1 before the centre: b = -1, cc = -8, so the
    // exit is 1 + 3 = 4.
    const double t = entry ? -b - std::sqrt(disc) : -b + std::sqrt(disc);
    if (t < 0.0) return false;
    distance = static_cast<float>(t);
    const V p = o + u * t;
    // A sphere of radius 0 has no surface to take a normal from, so the normal faces back along
    // the ray.
    normal = toP(r > 0.0 ? unit(p - c) : -u);
    return true;
}

bool ray(const NiPoint3& origin, const NiPoint3& dir, const Shape& s, bool entry, float& distance, NiPoint3& normal) {
    if (!IsFinite(origin) || !IsFinite(dir) || !validShape(s)) return false;
    return s.kind == Shape::SPHERE ? raySphere(origin, dir, s.sphere, entry, distance, normal)
                                   : rayBox(origin, dir, s.box, entry, distance, normal);
}
}  // namespace

// The direction has to be unit length, as raySphere depends on it and the distance is measured in
// its length. Origins inside the shape get no entry; RayExit handles those.
bool RayEntry(const NiPoint3& origin, const NiPoint3& unitDir, const Shape& s, float& distance, NiPoint3& normal) {
    return ray(origin, unitDir, s, true, distance, normal);
}

bool RayExit(const NiPoint3& origin, const NiPoint3& unitDir, const Shape& s, float& distance, NiPoint3& normal) {
    return ray(origin, unitDir, s, false, distance, normal);
}

}  // namespace kxgeom
