// Simplifies one room of a terrain: the full mesh over a grid of height samples becomes fewer
// triangles whose surface lies within a vertical error bound of every sample the full mesh
// covers, over exactly the same ground (holes keep their rims, the outer edge its place).
//
// Terms, in grid units: sample (column j, row n) is number n * columns + j and lies at (j, n);
// a square is the four samples (j-1, n-1), (j, n-1), (j-1, n), (j, n); every full-mesh triangle
// is one half of a square, cut along either diagonal. The covered ground is the union of the
// full mesh's triangles; its outline is made of the triangle edges that only one triangle uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct HeightGrid {
    uint32_t columns = 0;
    uint32_t rows = 0;
    std::vector<float> heights;       // per sample, row by row
    std::vector<uint32_t> triangles;  // the full mesh: three sample numbers each, all wound alike
};

// The full mesh of a height grid square by square, classified once: what the functions below
// work on. A grid room of the terrain record has it as it is; a HeightGrid's triangles give it
// through grid_squares.
struct GridSquares {
    std::vector<uint8_t> halves;  // per square, its halves byte (see terrain.h); empty when the
                                  // full mesh has no triangle
    bool clockwise = false;       // the triangles run clockwise in (j, n)
};

// A height grid as the simplifier reads it: views of arrays held elsewhere, so that a grid room
// of the terrain record is simplified where it lies, without a copy of its heights or squares.
struct HeightField {
    uint32_t columns = 0;
    uint32_t rows = 0;
    size_t samples = 0;               // columns * rows
    const float* heights = nullptr;   // per sample, row by row
    const uint8_t* halves = nullptr;  // per square, its halves byte; nullptr when the full mesh
                                      // has no triangle
    bool clockwise = false;           // the triangles run clockwise in (j, n)
};

// The field of `grid`'s heights with the full mesh `squares`; it points into both.
HeightField height_field(const HeightGrid& grid, const GridSquares& squares);

// True when every triangle of `grid` is one half of a grid square, no two overlap, all are
// wound alike, and heights holds columns * rows values: what the functions below require. A
// grid with triangles also needs 2 to 16384 columns and rows (the exact predicates of the
// triangulation work in 64-bit integers); one without any is always fine.
bool is_height_grid(const HeightGrid& grid);

// As is_height_grid, and sets `squares` to the squares of grid's triangles when it is true.
bool grid_squares(const HeightGrid& grid, GridSquares* squares);

// Per sample, 1 where the outline of the covered ground needs a vertex whatever the heights:
// where it turns, forks or ends, at the room's corners (always, covered or not), and where it
// meets the room's border from inside; else 0. Requires is_height_grid(grid).
std::vector<uint8_t> outline_corners(const HeightGrid& grid);

// The same for `grid`'s heights with the full mesh `squares`, whatever grid.triangles holds.
// Requires squares.halves empty or of (columns - 1) * (rows - 1) bytes.
std::vector<uint8_t> outline_corners(const HeightGrid& grid, const GridSquares& squares);

// The same for `field`. Requires field.halves nullptr or of (columns - 1) * (rows - 1) bytes.
std::vector<uint8_t> outline_corners(const HeightField& field);

// Returns the simplified triangles of `grid`, three sample numbers each, wound as the full
// mesh's. Every sample that the full mesh covers differs from the simplified surface at its
// (j, n) by at most `max_error` (>= 0) in height; samples on the outline are dropped only where
// the outline runs straight through them and the heights along it stay within `max_error`.
// `keep` holds one byte per sample: the samples with a non-zero byte that a full-mesh triangle
// uses stay vertices (a neighbour's outline corners on a shared border, or a whole border kept
// as it is). The same inputs along a border line give the same vertices on it, so that two
// rooms that share a border and pass each other's outline corners there stitch exactly.
// The scans of large triangles for their worst samples run on up to `scan_threads` threads
// (the same result on any number): more than 1 only where no other room is simplified at the
// same time. Requires is_height_grid(grid) and keep.size() == columns * rows.
std::vector<uint32_t> simplify_room(const HeightGrid& grid, const std::vector<uint8_t>& keep,
                                    double max_error, int scan_threads = 1);

// The same for `grid`'s heights with the full mesh `squares`, whatever grid.triangles holds;
// the grid needs 2 to 16384 columns and rows when it has a triangle.
std::vector<uint32_t> simplify_room(const HeightGrid& grid, const GridSquares& squares,
                                    const std::vector<uint8_t>& keep, double max_error,
                                    int scan_threads = 1);

// The same for `field`, which needs 2 to 16384 columns and rows when it has a triangle. `keep`
// is taken, to be let go as soon as it is read.
std::vector<uint32_t> simplify_room(const HeightField& field, std::vector<uint8_t> keep,
                                    double max_error, int scan_threads = 1);
