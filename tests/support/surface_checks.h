// Checks of a simplified terrain surface against the full one, in world coordinates, from the
// triangles alone: they know nothing of how the simplified surface was made. Positions are
// compared with a tolerance of a billionth of the surfaces' extent, so that grid positions
// written as decimals (multiples of a scale such as 0.1) count as on the grid.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Surface {
    std::vector<double> xyz;          // x, y (height, up), z per vertex
    std::vector<uint32_t> triangles;  // three vertex numbers each
};

// Largest |height| difference, over the vertices of `full` that a triangle uses, between the
// vertex and the surface of `simplified` at its x, z; +infinity where no triangle of
// `simplified` covers that x, z. Where several triangles of `simplified` cover it (an edge),
// the largest of their differences counts, so a crack in height shows too.
double worst_vertical_error(const Surface& full, const Surface& simplified);

// "" when both cover the same ground (the same x-z area, and every triangle of each lies in
// the other's ground), else a sentence saying where they differ. Requires that the triangles
// of `full` do not overlap; an overlap in `simplified` shows as a larger area.
std::string ground_difference(const Surface& full, const Surface& simplified);

// +1 when every triangle runs counter-clockwise seen from above (+y), -1 when every one runs
// clockwise, 0 when mixed or degenerate (or when there is no triangle).
int winding(const Surface& surface);

// "" when no vertex of any triangle lies inside an edge of another triangle (no T-junction,
// no crack), else where. Use it on the union of all rooms of a terrain: vertices of different
// rooms at the same place are one point.
std::string t_junctions(const Surface& surface);
