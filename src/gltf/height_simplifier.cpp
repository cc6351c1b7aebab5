#include "height_simplifier.h"

// A stand-in until the greedy insertion lands: the full mesh is within every bound.
bool is_height_grid(const HeightGrid& grid)
{
    return grid.heights.size() == uint64_t(grid.columns) * grid.rows;
}

std::vector<uint8_t> outline_corners(const HeightGrid& grid)
{
    return std::vector<uint8_t>(grid.heights.size(), 0);
}

std::vector<uint32_t> simplify_room(const HeightGrid& grid, const std::vector<uint8_t>&, double)
{
    return grid.triangles;
}
