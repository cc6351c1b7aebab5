// Smooth normals of a terrain, from its full-resolution triangles: at each vertex the sum of the
// normals of the triangles around it, each as long as twice its area, so that large triangles
// count more. A place that several rooms share (the same x, y and z) is one point: its sum runs
// over the triangles of all of them, so that the rooms' normals there are equal and lighting
// runs on smoothly across rooms. Normals point to the side the triangles face.
#pragma once

#include "terrain.h"

#include <vector>

// Per vertex of `terrain`, numbered as TerrainRoom::first_vertex counts, its unit normal: x, y,
// z. A vertex that no triangle of some area touches gets (0, 1, 0), straight up.
std::vector<float> vertex_normals(const Terrain& terrain);
