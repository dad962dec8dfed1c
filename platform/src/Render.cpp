// The software picture of the camera's view: a depth-buffered rasteriser for the scene's
// volumes, the ground and the interface's outlines, and the BMP writer.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "data/DataFile.h"
#include "gadgetcore/KxConnLogic.h"
#include "stagecore/KxActor.h"
#include "stagecore/KxDirector.h"
#include "stagecore/KxPicture.h"
#include "stagecore/KxUI.h"
#include "stagecore/KxVisualParams.h"

// Rows run from the top, three bytes to a pixel: in a picture 100 wide, pixel (2, 1) starts at
// byte (100 + 2) * 3 = 306. Coordinates outside the picture give a default NiColor.
NiColor KxPicture::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return NiColor();
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return NiColor(rgb[i] / 255.0f, rgb[i + 1] / 255.0f, rgb[i + 2] / 255.0f);
}

namespace {
unsigned char channel(float v) {
    // The negated test sends NaN to 0 along with the negatives. Within the range the value is
    // rounded, so 0.5 becomes 128.
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return static_cast<unsigned char>(std::lround(v * 255.0f));
}
}  // namespace

// Pixels outside the picture are dropped, so the line and text drawing can run over the edges
// without clipping first.
void KxPicture::Put(int x, int y, const NiColor& c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    rgb[i] = channel(c.r);
    rgb[i + 1] = channel(c.g);
    rgb[i + 2] = channel(c.b);
}

namespace {

// Indexed by character code less 32, for the codes 32 to 126, so the order of the entries matters.
// drawText reads each entry as seven rows from the top, with bit 0x10 as the leftmost of five
// columns.
const unsigned char kGlyphs[95][7] = {
    {0x00,0x00,0x00,0x00,0x00,0x00,0x00}, {0x04,0x04,0x04,0x04,0x04,0x00,0x04}, {0x0a,0x0a,0x0a,0x00,0x00,0x00,0x00}, {0x0a,0x0a,0x1f,0x0a,0x1f,0x0a,0x0a}, {0x04,0x0f,0x14,0x0e,0x05,0x1e,0x04}, {0x18,0x19,0x02,0x04,0x08,0x13,0x03},
    {0x0c,0x12,0x14,0x08,0x15,0x12,0x0d}, {0x04,0x04,0x08,0x00,0x00,0x00,0x00}, {0x02,0x04,0x08,0x08,0x08,0x04,0x02}, {0x08,0x04,0x02,0x02,0x02,0x04,0x08}, {0x00,0x04,0x15,0x0e,0x15,0x04,0x00}, {0x00,0x04,0x04,0x1f,0x04,0x04,0x00},
    {0x00,0x00,0x00,0x00,0x0c,0x04,0x08}, {0x00,0x00,0x00,0x1f,0x00,0x00,0x00}, {0x00,0x00,0x00,0x00,0x00,0x0c,0x0c}, {0x00,0x01,0x02,0x04,0x08,0x10,0x00}, {0x0e,0x11,0x13,0x15,0x19,0x11,0x0e}, {0x04,0x0c,0x04,0x04,0x04,0x04,0x0e},
    {0x0e,0x11,0x01,0x02,0x04,0x08,0x1f}, {0x1f,0x02,0x04,0x02,0x01,0x11,0x0e}, {0x02,0x06,0x0a,0x12,0x1f,0x02,0x02}, {0x1f,0x10,0x1e,0x01,0x01,0x11,0x0e}, {0x06,0x08,0x10,0x1e,0x11,0x11,0x0e}, {0x1f,0x01,0x02,0x04,0x08,0x08,0x08},
    {0x0e,0x11,0x11,0x0e,0x11,0x11,0x0e}, {0x0e,0x11,0x11,0x0f,0x01,0x02,0x0c}, {0x00,0x0c,0x0c,0x00,0x0c,0x0c,0x00}, {0x00,0x0c,0x0c,0x00,0x0c,0x04,0x08}, {0x02,0x04,0x08,0x10,0x08,0x04,0x02}, {0x00,0x00,0x1f,0x00,0x1f,0x00,0x00},
    {0x08,0x04,0x02,0x01,0x02,0x04,0x08}, {0x0e,0x11,0x01,0x02,0x04,0x00,0x04}, {0x0e,0x11,0x01,0x0d,0x15,0x15,0x0e}, {0x0e,0x11,0x11,0x1f,0x11,0x11,0x11}, {0x1e,0x11,0x11,0x1e,0x11,0x11,0x1e}, {0x0e,0x11,0x10,0x10,0x10,0x11,0x0e},
    {0x1e,0x11,0x11,0x11,0x11,0x11,0x1e}, {0x1f,0x10,0x10,0x1e,0x10,0x10,0x1f}, {0x1f,0x10,0x10,0x1e,0x10,0x10,0x10}, {0x0e,0x11,0x10,0x17,0x11,0x11,0x0f}, {0x11,0x11,0x11,0x1f,0x11,0x11,0x11}, {0x0e,0x04,0x04,0x04,0x04,0x04,0x0e},
    {0x07,0x02,0x02,0x02,0x02,0x12,0x0c}, {0x11,0x12,0x14,0x18,0x14,0x12,0x11}, {0x10,0x10,0x10,0x10,0x10,0x10,0x1f}, {0x11,0x1b,0x15,0x15,0x11,0x11,0x11}, {0x11,0x11,0x19,0x15,0x13,0x11,0x11}, {0x0e,0x11,0x11,0x11,0x11,0x11,0x0e},
    {0x1e,0x11,0x11,0x1e,0x10,0x10,0x10}, {0x0e,0x11,0x11,0x11,0x15,0x12,0x0d}, {0x1e,0x11,0x11,0x1e,0x14,0x12,0x11}, {0x0f,0x10,0x10,0x0e,0x01,0x01,0x1e}, {0x1f,0x04,0x04,0x04,0x04,0x04,0x04}, {0x11,0x11,0x11,0x11,0x11,0x11,0x0e},
    {0x11,0x11,0x11,0x11,0x11,0x0a,0x04}, {0x11,0x11,0x11,0x15,0x15,0x15,0x0a}, {0x11,0x11,0x0a,0x04,0x0a,0x11,0x11}, {0x11,0x11,0x0a,0x04,0x04,0x04,0x04}, {0x1f,0x01,0x02,0x04,0x08,0x10,0x1f}, {0x0e,0x08,0x08,0x08,0x08,0x08,0x0e},
    {0x00,0x10,0x08,0x04,0x02,0x01,0x00}, {0x0e,0x02,0x02,0x02,0x02,0x02,0x0e}, {0x0e,0x11,0x01,0x02,0x04,0x00,0x04}, {0x00,0x00,0x00,0x00,0x00,0x00,0x1f}, {0x0e,0x11,0x01,0x02,0x04,0x00,0x04}, {0x0e,0x11,0x11,0x1f,0x11,0x11,0x11},
    {0x1e,0x11,0x11,0x1e,0x11,0x11,0x1e}, {0x0e,0x11,0x10,0x10,0x10,0x11,0x0e}, {0x1e,0x11,0x11,0x11,0x11,0x11,0x1e}, {0x1f,0x10,0x10,0x1e,0x10,0x10,0x1f}, {0x1f,0x10,0x10,0x1e,0x10,0x10,0x10}, {0x0e,0x11,0x10,0x17,0x11,0x11,0x0f},
    {0x11,0x11,0x11,0x1f,0x11,0x11,0x11}, {0x0e,0x04,0x04,0x04,0x04,0x04,0x0e}, {0x07,0x02,0x02,0x02,0x02,0x12,0x0c}, {0x11,0x12,0x14,0x18,0x14,0x12,0x11}, {0x10,0x10,0x10,0x10,0x10,0x10,0x1f}, {0x11,0x1b,0x15,0x15,0x11,0x11,0x11},
    {0x11,0x11,0x19,0x15,0x13,0x11,0x11}, {0x0e,0x11,0x11,0x11,0x11,0x11,0x0e}, {0x1e,0x11,0x11,0x1e,0x10,0x10,0x10}, {0x0e,0x11,0x11,0x11,0x15,0x12,0x0d}, {0x1e,0x11,0x11,0x1e,0x14,0x12,0x11}, {0x0f,0x10,0x10,0x0e,0x01,0x01,0x1e},
    {0x1f,0x04,0x04,0x04,0x04,0x04,0x04}, {0x11,0x11,0x11,0x11,0x11,0x11,0x0e}, {0x11,0x11,0x11,0x11,0x11,0x0a,0x04}, {0x11,0x11,0x11,0x15,0x15,0x15,0x0a}, {0x11,0x11,0x0a,0x04,0x0a,0x11,0x11}, {0x11,0x11,0x0a,0x04,0x04,0x04,0x04},
    {0x1f,0x01,0x02,0x04,0x08,0x10,0x1f}, {0x0e,0x11,0x01,0x02,0x04,0x00,0x04}, {0x04,0x04,0x04,0x04,0x04,0x04,0x04}, {0x0e,0x11,0x01,0x02,0x04,0x00,0x04}, {0x0e,0x11,0x01,0x02,0x04,0x00,0x04},
};

// The colour the walk of the scene starts with; it stays in force until an environment or an actor
// replaces it for its own subtree.
constexpr NiColor kNoActorColour{0.6f, 0.6f, 0.6f};
constexpr NiColor kButtonOutline{1.0f, 0.85f, 0.2f};
constexpr NiColor kTextOutline{0.85f, 0.85f, 0.85f};
constexpr NiColor kOtherOutline{0.55f, 0.75f, 1.0f};
constexpr NiColor kTextColour{1.0f, 1.0f, 1.0f};
// Ground pixels lie a little behind what they touch, so a box standing on the plane wins.
constexpr float kGroundDepthBias = 1.002f;
// Beyond this distance the ground fades into the background, as a horizon would.
constexpr float kGroundReach = 20000.0f;
// Ten stacks of 18 degrees from pole to pole and sixteen slices of 22.5 degrees around make 160
// faces, 32 of them triangles at the poles.
constexpr int kSphereSlices = 16, kSphereStacks = 10;

NiColor scaled(const NiColor& c, float s) { return NiColor(c.r * s, c.g * s, c.b * s); }

// Faces turned up get their full colour; the sides differ by their direction so that a box's
// edges show.
float shade(const NiPoint3& normal) {
    // A normal of (0, 0, 1) gives the full 1.0, (1, 0, 0) gives 0.65 and (-1, 0, 0) gives 0.35.
    // Straight down would give 0, which the lower bound lifts to 0.2 so that the face keeps some
    // colour.
    return std::clamp(0.5f + 0.5f * normal.z + 0.15f * normal.x - 0.08f * normal.y, 0.2f, 1.0f);
}

// A point in the camera's terms: across the view, up it, and ahead of the camera.
struct CamPoint {
    float right, up, ahead;
};

// The state shared by the 3D drawing functions. Draw sets the sizes, camera and viewport before
// any of them runs, and both buffers must match the picture's width and height.
struct Canvas {
    KxPicture picture;
    std::vector<float> depth;  // 1 / ahead of what a pixel shows; 0: nothing yet
    NiPoint3 position;
    NiPoint3 forward, upAxis, rightAxis;
    // The half sizes of the view at a distance of 1 ahead, so they are tangents of the half
    // angles, not pixels.
    float halfWidth = 1.0f, halfHeight = 1.0f, nearDistance = 1.0f;
    // The viewport in pixels.
    float left = 0.0f, top = 0.0f, viewWidth = 1.0f, viewHeight = 1.0f;

    // Takes the offset from the camera along its three axes. This gives true distances as long as
    // the axes have unit length and are perpendicular.
    CamPoint toCamera(const NiPoint3& p) const {
        const NiPoint3 v = p - position;
        return {v.Dot(rightAxis), v.Dot(upAxis), v.Dot(forward)};
    }
    // Pixel coordinates of a camera point ahead of the near plane.
    void toPixel(const CamPoint& c, float& x, float& y) const {
        // The division by ahead makes the perspective, so ahead must be above zero. With left 0,
        // halfWidth 1 and a viewport 640 wide, a point 5 to the right and 10 ahead lands at (0.5 +
        // 1) * 0.5 * 640 = 480.
        x = left + (c.right / c.ahead / halfWidth + 1.0f) * 0.5f * viewWidth;
        // The sign is turned because pixel rows count downwards while up counts upwards.
        y = top + (1.0f - c.up / c.ahead / halfHeight) * 0.5f * viewHeight;
    }
    // The viewport's pixels: the 3D view is drawn inside them only.
    int clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
    // A pass records the new depth at once, so the caller must then write the pixel. At equal
    // depth what was drawn first stays.
    bool test(int x, int y, float inverseDepth) {
        // This also guards the index below: Draw keeps the clip edges within the picture.
        if (x < clipLeft || y < clipTop || x >= clipRight || y >= clipBottom) return false;
        float& d = depth[static_cast<std::size_t>(y) * picture.width + x];
        if (inverseDepth <= d) return false;
        d = inverseDepth;
        return true;
    }
};

// A convex polygon of camera points, cut at the near plane, filled flat.
void fillPolygon(Canvas& cv, std::vector<CamPoint> poly, const NiColor& colour) {
    // Walks the edges in order: each corner beyond the near plane is kept, and each edge that
    // crosses the plane adds its crossing point. A triangle with one corner cut off thus becomes a
    // quadrilateral. Cutting has to come before toPixel, whose division fails for points at or
    // behind the camera.
    std::vector<CamPoint> clipped;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const CamPoint& a = poly[i];
        const CamPoint& b = poly[(i + 1) % poly.size()];
        const bool aIn = a.ahead >= cv.nearDistance, bIn = b.ahead >= cv.nearDistance;
        if (aIn) clipped.push_back(a);
        if (aIn != bIn) {
            // The ends lie on different sides of the plane, so the divisor isn't zero. With the
            // plane at 1, a at 3 and b at -1, t = -2 / -4 = 0.5.
            const float t = (cv.nearDistance - a.ahead) / (b.ahead - a.ahead);
            clipped.push_back({a.right + (b.right - a.right) * t, a.up + (b.up - a.up) * t, cv.nearDistance});
        }
    }
    if (clipped.size() < 3) return;
    struct Vertex {
        float x, y, w;  // pixel position and 1 / ahead
    };
    std::vector<Vertex> v;
    for (const CamPoint& c : clipped) {
        Vertex p{};
        cv.toPixel(c, p.x, p.y);
        // The inverse distance varies linearly across the screen while the distance itself
        // doesn't, so the weights below can interpolate it directly.
        p.w = 1.0f / c.ahead;
        v.push_back(p);
    }
    // A fan of triangles; pixel centres inside each (edges by the usual top-left rule's
    // cheaper cousin: both sides of a shared edge may take its pixels, the depth test decides).
    for (std::size_t k = 1; k + 1 < v.size(); ++k) {
        const Vertex &a = v[0], &b = v[k], &c = v[k + 1];
        // Twice the signed area; its sign follows the winding. Dividing the weights by it makes
        // them positive inside for either winding, and slivers near zero are skipped before that
        // division.
        const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        if (std::fabs(area) < 1e-6f) continue;
        // The bounding box is cut to the picture, which leaves an empty range for a triangle
        // wholly outside it.
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
        const int x1 = std::min(cv.picture.width - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
        const int y1 = std::min(cv.picture.height - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
        for (int y = y0; y <= y1; ++y) {
            const float py = y + 0.5f;
            for (int x = x0; x <= x1; ++x) {
                const float px = x + 0.5f;
                // Each weight is the share of the triangle that lies opposite its corner: 1 at
                // that corner, 0 on the far edge. The three add up to 1, so the last one follows
                // from the others.
                const float wa = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
                const float wb = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
                const float wc = 1.0f - wa - wb;
                // The small margin absorbs rounding, so a pixel centre on an edge shared by two
                // triangles isn't lost by both.
                if (wa < -1e-5f || wb < -1e-5f || wc < -1e-5f) continue;
                if (cv.test(x, y, wa * a.w + wb * b.w + wc * c.w)) cv.picture.Put(x, y, colour);
            }
        }
    }
}

// One face of a closed volume, drawn when it faces the camera.
void drawFace(Canvas& cv, const std::vector<NiPoint3>& corners, const NiPoint3& normal, const NiColor& colour) {
    // The normal must point out of the volume. One corner is enough, since all of them lie in the
    // same plane: for a camera at the origin and a face at x = 10 with the normal (-1, 0, 0), the
    // product is -10 and the face is drawn.
    if ((corners[0] - cv.position).Dot(normal) >= 0.0f) return;
    std::vector<CamPoint> poly;
    for (const NiPoint3& p : corners) poly.push_back(cv.toCamera(p));
    fillPolygon(cv, std::move(poly), scaled(colour, shade(normal)));
}

void drawBox(Canvas& cv, const NiPoint3& centre, const NiMatrix3& rotation, const NiPoint3& half, const NiColor& colour) {
    // The columns of the rotation are the box's own axes in the world; scaled by the half extents
    // they reach from the centre to the faces.
    const NiPoint3 axes[3] = {rotation.GetCol(0) * half.x, rotation.GetCol(1) * half.y, rotation.GetCol(2) * half.z};
    for (int axis = 0; axis < 3; ++axis) {
        // The other two axes span the face: for axis 2 these are 0 and 1.
        const NiPoint3& u = axes[(axis + 1) % 3];
        const NiPoint3& w = axes[(axis + 2) % 3];
        for (float side : {1.0f, -1.0f}) {
            const NiPoint3 mid = centre + axes[axis] * side;
            NiPoint3 normal = axes[axis] * side;
            // A half extent of zero gives the face no direction, so that pair of faces is skipped.
            if (normal.Unitize() == 0.0f) continue;
            // The corners go round the face in order; fillPolygon's fan needs that to cover it
            // once.
            drawFace(cv, {mid - u - w, mid + u - w, mid + u + w, mid - u + w}, normal, colour);
        }
    }
}

void drawSphere(Canvas& cv, const NiPoint3& centre, float radius, const NiColor& colour) {
    if (!(radius > 0.0f)) return;
    constexpr float kPi = 3.14159265f;
    // A point on the unit sphere: stack 0 is the pole at +z, the last stack the one at -z.
    auto point = [&](int stack, int slice) {
        const float polar = kPi * stack / kSphereStacks;
        const float around = 2.0f * kPi * slice / kSphereSlices;
        return NiPoint3(std::sin(polar) * std::cos(around), std::sin(polar) * std::sin(around), std::cos(polar));
    };
    for (int i = 0; i < kSphereStacks; ++i)
        for (int j = 0; j < kSphereSlices; ++j) {
            const NiPoint3 a = point(i, j), b = point(i + 1, j), c = point(i + 1, j + 1), d = point(i, j + 1);
            // The sum of the four corner directions points out through the middle of the face. It
            // serves for both the shading and the test of which way the face looks.
            NiPoint3 normal = a + b + c + d;
            if (normal.Unitize() == 0.0f) continue;
            // The caps are triangles: the pole is one corner.
            std::vector<NiPoint3> corners;
            // In the first stack a and d are both the pole, in the last b and c are, so one of
            // each pair is left out.
            if (i == 0) corners = {centre + a * radius, centre + b * radius, centre + c * radius};
            else if (i + 1 == kSphereStacks) corners = {centre + a * radius, centre + b * radius, centre + d * radius};
            else corners = {centre + a * radius, centre + b * radius, centre + c * radius, centre + d * radius};
            drawFace(cv, corners, normal, colour);
        }
}

// A thick line through the world (a connection's course), depth-tested.
void drawWorldLine(Canvas& cv, const NiPoint3& from, const NiPoint3& to, const NiColor& colour) {
    CamPoint a = cv.toCamera(from), b = cv.toCamera(to);
    // With both ends short of the near plane nothing is visible. Past this test at most one end
    // needs cutting, so the divisor in cut isn't zero.
    if (a.ahead < cv.nearDistance && b.ahead < cv.nearDistance) return;
    auto cut = [&](CamPoint& p, const CamPoint& q) {
        const float t = (cv.nearDistance - p.ahead) / (q.ahead - p.ahead);
        p = {p.right + (q.right - p.right) * t, p.up + (q.up - p.up) * t, cv.nearDistance};
    };
    if (a.ahead < cv.nearDistance) cut(a, b);
    if (b.ahead < cv.nearDistance) cut(b, a);
    float ax, ay, bx, by;
    cv.toPixel(a, ax, ay);
    cv.toPixel(b, bx, by);
    // Steps follow the longer side, so neighbouring samples lie at most a pixel apart: 300 by 40
    // pixels takes 301 steps. The added 1 avoids a division by zero for a line within one point,
    // and the cap bounds the work when an end projects far outside the picture.
    const int steps = std::min(100000, static_cast<int>(std::ceil(std::max(std::fabs(bx - ax), std::fabs(by - ay)))) + 1);
    for (int s = 0; s <= steps; ++s) {
        const float t = static_cast<float>(s) / steps;
        // Interpolates the inverse distance, which is linear along the line on the screen as it is
        // across a polygon.
        const float w = (1.0f - t) / a.ahead + t / b.ahead;
        const int x = static_cast<int>(std::floor(ax + (bx - ax) * t)), y = static_cast<int>(std::floor(ay + (by - ay) * t));
        // Lines win over the faces they lie on.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (cv.test(x + dx, y + dy, w * 1.01f)) cv.picture.Put(x + dx, y + dy, colour);
    }
}

// Sends a ray through the centre of each viewport pixel to the plane z = 0 and colours the square
// it meets. The hits go through the depth test, so scene volumes can cover the ground.
void drawGround(Canvas& cv, const NiColor& background) {
    for (int y = cv.clipTop; y < cv.clipBottom; ++y)
        for (int x = cv.clipLeft; x < cv.clipRight; ++x) {
            // The inverse of toPixel: the viewport's edges map to -1 and 1. In a viewport 100 wide
            // starting at 0, pixel 49 gives 49.5 / 100 * 2 - 1 = -0.01.
            const float fx = ((x + 0.5f) - cv.left) / cv.viewWidth * 2.0f - 1.0f;
            const float fy = 1.0f - ((y + 0.5f) - cv.top) / cv.viewHeight * 2.0f;
            const NiPoint3 dir = cv.forward + cv.rightAxis * (fx * cv.halfWidth) + cv.upAxis * (fy * cv.halfHeight);
            if (dir.z == 0.0f) continue;
            // From a height of 100 with dir.z at -0.5 this gives 200. A ray that climbs from above
            // the plane gets a negative value and is dropped by the next test.
            const float t = -cv.position.z / dir.z;  // dir has unit length ahead
            if (!(t >= cv.nearDistance) || !std::isfinite(t)) continue;
            const NiPoint3 hit = cv.position + dir * t;
            // The straight distance, which exceeds t away from the centre of the view. Reach and
            // fade go by it, while the depth test needs t, the distance ahead.
            const float distance = t * dir.Length();
            if (distance > kGroundReach) continue;
            // Rounded down, not towards zero, or the squares on both sides of an axis would merge:
            // -0.5 falls in square -1 and 0.5 in square 0.
            const long sx = static_cast<long>(std::floor(hit.x / KxPictures::kGroundSquare));
            const long sy = static_cast<long>(std::floor(hit.y / KxPictures::kGroundSquare));
            const NiColor& square = ((sx + sy) & 1) == 0 ? KxPictures::kGroundLight : KxPictures::kGroundDark;
            // No fading up to 10000, half at 15000, and the pure background at 20000, so the cut
            // at the reach doesn't show as an edge.
            const float fade = std::clamp((distance - 0.5f * kGroundReach) / (0.5f * kGroundReach), 0.0f, 1.0f);
            const NiColor c(square.r + (background.r - square.r) * fade, square.g + (background.g - square.g) * fade,
                            square.b + (background.b - square.b) * fade);
            if (cv.test(x, y, 1.0f / (t * kGroundDepthBias))) cv.picture.Put(x, y, c);
        }
}

// Draws the object, then its children, handing down its own colour: parts below an actor take the
// actor's colour unless they bring one themselves. A culled object hides its whole subtree, and
// empty child slots end at the null test.
void drawNode(Canvas& cv, const NiAVObject* object, const NiColor& colour) {
    if (!object || object->GetAppCulled()) return;
    NiColor own = colour;
    // The level's environment is its ground: drawn in the ground's colour, its units in theirs.
    if (NiDynamicCast<KxEnv>(object)) own = KxPictures::kEnvironment;
    else if (const auto* actor = NiDynamicCast<KxActor>(object)) own = KxPictures::ActorColour(actor->GetInstanceName());
    const NiCollisionVolume& v = object->GetCollisionVolume();
    if (v.type == NiCollisionVolume::BOX)
        drawBox(cv, object->GetCollisionWorldCenter(), object->GetWorldRotate(), object->GetCollisionWorldHalfExtents(), own);
    else if (v.type == NiCollisionVolume::SPHERE)
        drawSphere(cv, object->GetCollisionWorldCenter(), object->GetCollisionWorldRadius(), own);
    // Starts at the second point, since each segment joins a point to the one before; a course
    // with fewer than two points draws nothing.
    if (const auto* geom = NiDynamicCast<KxConnGeom>(object))
        for (std::size_t i = 1; i < geom->course.size(); ++i) drawWorldLine(cv, geom->course[i - 1], geom->course[i], own);
    if (const auto* node = NiDynamicCast<NiNode>(object))
        for (unsigned i = 0; i < node->GetArrayCount(); ++i) drawNode(cv, node->GetAt(i), own);
}

// ---------------------------------------------------------------- the interface

void drawLine2d(KxPicture& p, float x0, float y0, float x1, float y1, const NiColor& c) {
    // Sampled like drawWorldLine but without depth, so it covers whatever is there; Put drops the
    // pixels outside the picture.
    const int steps = std::min(100000, static_cast<int>(std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)))) + 1);
    for (int s = 0; s <= steps; ++s) {
        const float t = static_cast<float>(s) / steps;
        p.Put(static_cast<int>(std::floor(x0 + (x1 - x0) * t)), static_cast<int>(std::floor(y0 + (y1 - y0) * t)), c);
    }
}

// The text without its inline tags.
std::string plainText(const char* text) {
    // "a[b]c" becomes "ac". A bracket that is never closed swallows the rest, a closing one
    // outside a tag is kept as text, and null gives an empty string.
    std::string out;
    bool inTag = false;
    for (const char* s = text ? text : ""; *s; ++s) {
        if (*s == '[') inTag = true;
        else if (*s == ']' && inTag) inTag = false;
        else if (!inTag) out += *s;
    }
    return out;
}

// Lines of text from the top left of a box, clipped to its right and bottom edges.
void drawText(KxPicture& p, const std::string& text, int left, int top, int right, int bottom, float lineHeight,
              float charWidth) {
    // Glyphs grow by whole factors to keep their pixels square: a line height of 25 gives a scale
    // of 2. The minimum steps of 6 and 9 cells leave a gap around the 5 by 7 glyph even when the
    // caller asks for less.
    const int scale = std::max(1, static_cast<int>(lineHeight / 10.0f));
    const float advance = std::max(6.0f * scale, charWidth);
    const float lineStep = std::max(9.0f * scale, lineHeight);
    float x = static_cast<float>(left), y = static_cast<float>(top);
    for (char ch : text) {
        if (ch == '\n') {
            x = static_cast<float>(left);
            y += lineStep;
            continue;
        }
        // Plain char may be signed; converted, bytes from 128 up fail the range test instead of
        // giving a negative index.
        const unsigned char u = static_cast<unsigned char>(ch);
        // A character that doesn't fit or has no glyph is left out, but its width is still added.
        // Text isn't wrapped; only a newline starts another line.
        if (x + 5 * scale <= right && y + 7 * scale <= bottom && u >= 32 && u < 127) {
            const unsigned char* g = kGlyphs[u - 32];
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (g[row] & (0x10 >> col))
                        for (int sy = 0; sy < scale; ++sy)
                            for (int sx = 0; sx < scale; ++sx)
                                p.Put(static_cast<int>(x) + col * scale + sx, static_cast<int>(y) + row * scale + sy, kTextColour);
        }
        x += advance;
    }
}

void drawInterface(KxPicture& p) {
    // Element positions are fractions of the whole picture, not of the 3D viewport, with y counted
    // from the bottom.
    const float W = static_cast<float>(p.width), H = static_cast<float>(p.height);
    for (const UIElement* e : KxUIManager::Elements()) {
        if (!e->IsShown() || !(e->GetAlpha() > 0.01f)) continue;
        const std::string_view kind = e->GetKind();
        // In a picture 600 high, an element with y 0.25 and height 0.5 gets y0 = 450 and y1 = 150.
        const float x0 = e->GetX() * W, x1 = (e->GetX() + e->GetWidth()) * W;
        const float y0 = (1.0f - e->GetY()) * H, y1 = (1.0f - e->GetY() - e->GetHeight()) * H;  // y1: the top
        // Handled before the edges are put in order, because the signs of a line's width and
        // height decide which way it slopes.
        if (kind == "line") {
            drawLine2d(p, x0, y0, x1, y1, kOtherOutline);
            continue;
        }
        const NiColor& outline = kind == "button" ? kButtonOutline : kind == "rectangle" ? kOtherOutline : kTextOutline;
        // Whole pixels: the edges of neighbouring elements meet without a gap or a float's wobble.
        const float l = std::round(std::min(x0, x1)), r = std::round(std::max(x0, x1)) - 1.0f;
        const float t = std::round(std::min(y0, y1)), b = std::round(std::max(y0, y1)) - 1.0f;
        if (kind != "string") {
            drawLine2d(p, l, t, r, t, outline);
            drawLine2d(p, r, t, r, b, outline);
            drawLine2d(p, r, b, l, b, outline);
            drawLine2d(p, l, b, l, t, outline);
        }
        // The casts in these branches rest on the kind's name alone, so an element that reports
        // one of these kinds must be of the matching class.
        if (kind == "button") {
            // A button draws its current state's text itself.
            const auto* button = static_cast<const KxUIButton*>(e);
            drawText(p, plainText(button->GetText()), static_cast<int>(l) + 3, static_cast<int>(t) + 3, static_cast<int>(r),
                     static_cast<int>(b) + 1, UITextWin::kLineHeight * H, UITextWin::kCharWidth * W);
        } else if (kind == "text") {
            // Character width grows in step with the text size: at twice kLineHeight the
            // characters are twice as wide, before the width factor is applied.
            const auto* text = static_cast<const UITextWin*>(e);
            drawText(p, plainText(text->GetText()), static_cast<int>(l) + 2, static_cast<int>(t) + 2, static_cast<int>(r),
                     static_cast<int>(b) + 1, text->GetSize() * H,
                     UITextWin::kCharWidth * W * text->GetWidthFactor() * text->GetSize() / UITextWin::kLineHeight);
        } else if (kind == "string") {
            const auto* s = static_cast<const UIString*>(e);
            // A string without a height of its own takes the standard line height. It is clipped
            // by the picture's edges, not by its box.
            const float size = e->GetHeight() > 0.0f ? e->GetHeight() : UITextWin::kLineHeight;
            drawText(p, plainText(s->GetText()), static_cast<int>(l), static_cast<int>(t), p.width, p.height, size * H,
                     UITextWin::kCharWidth * W * size / UITextWin::kLineHeight);
        }
    }
}

}  // namespace

namespace KxPictures {

// The same name gives the same colour in every run, which needs no table of actors; null counts as
// an empty name.
NiColor ActorColour(const char* instanceName) {
    // FNV-1a over the name, then a hue from it: saturated enough to tell actors apart, light
    // enough that a shaded side stays visible.
    std::uint32_t h = 2166136261u;
    for (const char* s = instanceName ? instanceName : ""; *s; ++s) h = (h ^ static_cast<unsigned char>(*s)) * 16777619u;
    const float hue = static_cast<float>(h % 360u) / 60.0f;
    // Higher bits of the hash choose one of four saturations, 0.55 to 0.85, so names that share a
    // hue can still differ.
    const float saturation = 0.55f + static_cast<float>((h >> 9) % 4u) * 0.1f;
    const float value = 0.95f;
    // From hue, saturation and value to red, green and blue: c is the span between the strongest
    // and weakest channel, x the middle channel, and m lifts all three. Hue 1.5 at saturation 0.55
    // gives c = 0.5225, x = 0.26125 and m = 0.4275, hence about (0.689, 0.95, 0.4275).
    const float c = value * saturation;
    const float x = c * (1.0f - std::fabs(std::fmod(hue, 2.0f) - 1.0f));
    const float m = value - c;
    float r = 0, g = 0, b = 0;
    switch (static_cast<int>(hue)) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    // The hue stays below 6, so this is the last sector, 5.
    default: r = c, b = x; break;
    }
    return NiColor(r + m, g + m, b + m);
}

// Gives the colour as it reads back through At after a Put, so it can be compared exactly with a
// drawn pixel: 0.5 comes back as 128 / 255.
NiColor Quantised(const NiColor& c) { return NiColor(channel(c.r) / 255.0f, channel(c.g) / 255.0f, channel(c.b) / 255.0f); }

// Lays down the background, then the ground and the scene inside the viewport, and last the
// interface over the whole picture.
KxPicture Draw(const KxDirector& d) {
    Canvas cv;
    KxPicture& p = cv.picture;
    // Bounds the size before the buffers are allocated: at least one pixel, at most 8192, each
    // way.
    p.width = std::clamp(KxVisualParams::sm_width, 1, 8192);
    p.height = std::clamp(KxVisualParams::sm_height, 1, 8192);
    p.rgb.assign(static_cast<std::size_t>(p.width) * p.height * 3, 0);
    // Zero stands for infinitely far away, so the first surface at any finite distance passes the
    // test.
    cv.depth.assign(static_cast<std::size_t>(p.width) * p.height, 0.0f);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) p.Put(x, y, d.backgroundColor);

    cv.position = d.cameraPosition;
    // Forward, up and right are columns 0, 1 and 2, the layout that NiMatrix3::GetRotationToVector
    // builds.
    cv.forward = d.cameraRotation.GetCol(0);
    cv.upAxis = d.cameraRotation.GetCol(1);
    cv.rightAxis = d.cameraRotation.GetCol(2);
    cv.halfWidth = d.FrustumRight();
    cv.halfHeight = d.FrustumTop();
    // The floor keeps the near plane in front of the camera, so the divisions by ahead stay
    // finite; a NaN distance takes it too.
    cv.nearDistance = d.nearDistance > 0.01f ? d.nearDistance : 0.01f;
    cv.left = d.viewLeft * p.width;
    cv.viewWidth = (d.viewRight - d.viewLeft) * p.width;
    // The view's edges are fractions counted from the bottom. On 600 rows, a viewTop of 1 and a
    // viewBottom of 0.5 give top 0 and height 300, the upper half.
    cv.top = (1.0f - d.viewTop) * p.height;
    cv.viewHeight = (d.viewTop - d.viewBottom) * p.height;
    // Rounded to whole pixels and held within the picture, because the depth test relies on these
    // edges for its index.
    cv.clipLeft = std::clamp(static_cast<int>(std::lround(cv.left)), 0, p.width);
    cv.clipRight = std::clamp(static_cast<int>(std::lround(cv.left + cv.viewWidth)), 0, p.width);
    cv.clipTop = std::clamp(static_cast<int>(std::lround(cv.top)), 0, p.height);
    cv.clipBottom = std::clamp(static_cast<int>(std::lround(cv.top + cv.viewHeight)), 0, p.height);
    // A viewport under a pixel, a zero forward axis or a camera position that isn't finite skips
    // the 3D part; background and interface are still drawn.
    const bool viewable = cv.viewWidth >= 1.0f && cv.viewHeight >= 1.0f && cv.forward.SqrLength() > 0.0f &&
                          std::isfinite(cv.position.SqrLength());
    if (viewable) {
        drawGround(cv, d.backgroundColor);
        if (NiNode* root = const_cast<KxDirector&>(d).GetSceneRoot()) drawNode(cv, root, kNoActorColour);
    }
    drawInterface(p);
    return p;
}

// Builds the whole file in memory and hands it over in one call, whose result and error text
// become this function's.
bool WriteBmp(const KxPicture& picture, const std::string& path, std::string& error) {
    if (picture.width <= 0 || picture.height <= 0) return error = path + ": an empty picture", false;
    // Rows are padded to a multiple of four bytes: five pixels make 15 bytes, stored as 16.
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(picture.width) * 3u + 3u) & ~3u;
    const std::uint32_t pixelBytes = rowBytes * static_cast<std::uint32_t>(picture.height);
    std::string out;
    out.reserve(54 + pixelBytes);
    // Numbers are written low byte first, as the format wants, whatever the byte order of the
    // machine.
    auto u16 = [&](std::uint32_t v) { out += static_cast<char>(v & 0xff), out += static_cast<char>((v >> 8) & 0xff); };
    auto u32 = [&](std::uint32_t v) { u16(v & 0xffff), u16(v >> 16); };
    out += "BM";
    // The file header takes 14 bytes: the mark, the file's size, a reserved zero and the offset of
    // the pixels. With the 40 bytes of the next header that offset is 54.
    u32(54 + pixelBytes);
    u32(0);
    u32(54);
    u32(40);
    u32(static_cast<std::uint32_t>(picture.width));
    u32(static_cast<std::uint32_t>(picture.height));  // positive: the bottom row first
    // One plane of 24 bits a pixel, so no palette follows the header and both palette counts at
    // its end are zero.
    u16(1);
    u16(24);
    u32(0);  // uncompressed
    u32(pixelBytes);
    u32(2835);  // 72 dots an inch
    u32(2835);
    u32(0);
    u32(0);
    for (int y = picture.height - 1; y >= 0; --y) {
        const std::size_t row = static_cast<std::size_t>(y) * picture.width * 3;
        for (int x = 0; x < picture.width; ++x) {
            const std::size_t i = row + static_cast<std::size_t>(x) * 3;
            // The format stores blue, green, red, the reverse of the picture's order.
            out += static_cast<char>(picture.rgb[i + 2]);
            out += static_cast<char>(picture.rgb[i + 1]);
            out += static_cast<char>(picture.rgb[i]);
        }
        for (std::uint32_t pad = static_cast<std::uint32_t>(picture.width) * 3u; pad < rowBytes; ++pad) out += '\0';
    }
    return kxdata::SaveAtomically(path, out, error);
}

}  // namespace KxPictures
