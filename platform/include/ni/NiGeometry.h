#pragma once
// The engine's geometry statistics: what the renderer drew since they were last cleared.
// The headless renderer draws nothing, so the counts are whatever the framework side adds.
class NiGeometry {
public:
    // The counts of the frame: vertices, polygons and triangles drawn.
    static void GetGeomStats(unsigned& vertices, unsigned& polygons, unsigned& triangles);
    static void ClearGeomStats();

    // --- framework side ---
    static void AddGeomStats(unsigned vertices, unsigned polygons, unsigned triangles);
};
