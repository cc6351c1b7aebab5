// Terrains written by hand in the geometry dialect the converter reads: rooms as grids of
// samples placed, turned and cut as a test needs, which vorn-terrain itself never writes (rooms
// whose samples run opposite ways, "-0" in a coordinate, fractional heights).
#pragma once

#include "terrain_reader.h"

#include <string>
#include <vector>

// A room of columns x rows samples: sample (j, n) at x = x0 + spacing j, z = z0 + spacing n,
// its height height(x, z). `squares` pictures its squares, one string per row of squares:
// '#' both halves cut along the (j, n)-(j+1, n+1) diagonal, '/' along the other, '.' none,
// 'a' to 'd' the one half without the square's corner (j, n), (j+1, n), (j, n+1) or
// (j+1, n+1). Empty means every square '#'. Triangles run clockwise in (j, n), so that their
// normals point up (+y) whether the spacing is 1 or -1.
struct HandRoom {
    int x0 = 0, z0 = 0, spacing = 1;
    int columns = 2, rows = 2;
    std::vector<std::string> squares;
    bool negative_zero = false;  // a coordinate of 0 is written "-0"
};

// The geometry file (naming "hand.mtl") and the material file of `rooms`, heights from
// `height`. Requires pictures of (rows - 1) strings of (columns - 1) squares, or none.
void hand_terrain_text(const std::vector<HandRoom>& rooms, double (*height)(double x, double z),
                       std::string* geometry, std::string* material);

// `rooms` parsed as the converter reads them. Returns false with `problem` set when the text
// is refused.
bool hand_terrain(const std::vector<HandRoom>& rooms, double (*height)(double x, double z),
                  Terrain* terrain, Problem* problem);
