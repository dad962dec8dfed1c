// The engine's statistics: geometry counts, cycle counters and the renderer's movie call.
#include "Internal.h"
#include "bundlestore/KxCycleCounter.h"
#include "ni/NiGeometry.h"
#include "ni/NiRenderer.h"

namespace {
unsigned g_vertices = 0, g_polygons = 0, g_triangles = 0;
unsigned long g_cycles[KxCycleCounter::kCount] = {};
// Guards each access to g_cycles below, so an index of -1 or kCount reads as 0 and writes nothing.
bool counterValid(int i) { return i >= 0 && i < KxCycleCounter::kCount; }
}  // namespace

void NiGeometry::GetGeomStats(unsigned& vertices, unsigned& polygons, unsigned& triangles) {
    vertices = g_vertices;
    polygons = g_polygons;
    triangles = g_triangles;
}
void NiGeometry::ClearGeomStats() { g_vertices = g_polygons = g_triangles = 0; }
// Totals build up over successive calls until ClearGeomStats; being unsigned, they wrap to small
// values on overflow.
void NiGeometry::AddGeomStats(unsigned vertices, unsigned polygons, unsigned triangles) {
    g_vertices += vertices;
    g_polygons += polygons;
    g_triangles += triangles;
}

unsigned long KxCycleCounter::Get(int counter) { return counterValid(counter) ? g_cycles[counter] : 0; }
void KxCycleCounter::Zero(int counter) {
    if (counterValid(counter)) g_cycles[counter] = 0;
}
void KxCycleCounter::Add(int counter, unsigned long cycles) {
    if (counterValid(counter)) g_cycles[counter] += cycles;
}
void KxCycleCounter::ZeroAll() {
    for (unsigned long& c : g_cycles) c = 0;
}

bool NiRenderer::PlayMovie(const char* path) {
    if (!path) return false;
    // The path is stored before the trace note, so the list grows even with no trace sink
    // installed. True means the request was recorded: the path is not checked here.
    moviesPlayed.emplace_back(path);
    kxinternal::NoteDevice("renderer", "movie", "play", path);
    return true;
}
