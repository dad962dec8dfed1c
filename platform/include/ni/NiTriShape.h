#pragma once
// A mesh of triangles over a list of vertices, without normals, colours or texture
// coordinates. The headless platform draws nothing: the vertices and triangles are plain
// data that their maker writes and reads back.
#include <array>
#include <utility>
#include <vector>

#include "ni/NiAVObject.h"
#include "ni/NiPoint3.h"

class NiTriShape : public NiAVObject {
    NI_DECLARE_RTTI;
    using Triangle = std::array<unsigned short, 3>;
    NiTriShape(std::vector<NiPoint3> vertices, std::vector<Triangle> triangles)
        : vertices_(std::move(vertices)), triangles_(std::move(triangles)) {}

    // The vertices in the shape's own coordinates; written in place, then MarkAsChanged.
    std::vector<NiPoint3>& GetVertices() { return vertices_; }
    const std::vector<NiPoint3>& GetVertices() const { return vertices_; }
    const std::vector<Triangle>& GetTriangles() const { return triangles_; }
    // Announces that the vertices were written (a renderer would reload them); counted.
    void MarkAsChanged() { ++changes_; }
    unsigned GetChangeCount() const { return changes_; }

private:
    std::vector<NiPoint3> vertices_;
    std::vector<Triangle> triangles_;
    unsigned changes_ = 0;
};
