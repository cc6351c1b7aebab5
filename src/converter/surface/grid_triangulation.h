// A triangulation of samples of a grid, for the height simplifier: Delaunay where it may be,
// with constrained edges that no flip touches. Sample s lies at (s % columns, s / columns);
// the coordinates are small integers, so every predicate is exact in 64-bit arithmetic.
//
// Triangle t is half-edges 4t, 4t + 1, 4t + 2, counter-clockwise in (j, n) (a positive
// orientation below), numbered so that a shift finds a half-edge's triangle; half-edge e runs
// from its start to the start of the next half-edge of its triangle. Triangle slots are reused
// when triangles are split or flipped, so triangles only ever grow in number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

// One triangle's words side by side, in 32 bytes aligned to 32, so that a triangle lies in one
// cache line: a flip or a scan reaches a neighbour's triangle at a random place, and one
// miss there costs more than the rest of the step.
struct alignas(32) TriangleSlot {
    uint32_t start[3] = {};  // per half-edge, the sample it starts at
    uint32_t link[3] = {};   // per half-edge, twice (the other half of its edge + 1), 0 on the
                             // hull, plus 1 where the edge is constrained: no flip may go
                             // (fewer than 2^29 triangles on max_grid_side^2 samples keep
                             // the half-edges below 2^31)
    uint32_t mark = 0;       // two words for the triangulation's user, which it never reads:
    int32_t note = 0;        // 0 in a new slot, kept as they are when the slot is reused
};

struct GridTriangulation {
    uint32_t columns = 1;
    uint64_t row_multiplier = (uint64_t(1) << 42) + 1;  // see row_of
    std::vector<TriangleSlot> slots;   // per triangle
    // Per vertex, a half-edge that starts there, until end_vertex_lookup: an array over all
    // samples (-1 for no vertex) when many are expected, else a map, so that a grid with a short
    // outline spares 4 bytes a sample.
    std::vector<int32_t> edge_from;
    std::unordered_map<uint32_t, int32_t> edge_from_map;
    bool dense_vertices = true;        // edge_from, not edge_from_map
    bool tracks_vertices = true;       // either is kept
    std::vector<uint32_t> changed;     // triangles made or remade; the caller clears it
};

// The triangle of half-edge e, and the first half-edge of triangle t.
inline uint32_t triangle_of(uint32_t e) { return e >> 2; }
inline uint32_t first_edge(uint32_t t) { return t << 2; }

// The sample that half-edge e starts at. Requires e a half-edge of a triangle of tr.
inline uint32_t start_of(const GridTriangulation& tr, uint32_t e)
{
    return tr.slots[e >> 2].start[e & 3];
}

// The other half of half-edge e's edge, or -1 on the hull. Requires e a half-edge of a
// triangle of tr.
inline int32_t twin_of(const GridTriangulation& tr, uint32_t e)
{
    return int32_t(tr.slots[e >> 2].link[e & 3] >> 1) - 1;
}

// Whether no flip may go across half-edge e. Requires e a half-edge of a triangle of tr.
inline bool is_constrained(const GridTriangulation& tr, uint32_t e)
{
    return (tr.slots[e >> 2].link[e & 3] & 1) != 0;
}

// The largest number of columns or rows whose in-circle test fits in 64 bits.
constexpr uint32_t max_grid_side = 16384;

// The row of sample s, s / columns, found by a multiplication: a division by a number known
// only at run time was the largest cost of the predicates. With row_multiplier =
// floor(2^42 / columns) + 1 the product overshoots s / columns by less than s / 2^42, which
// is below 1 / columns since s * columns < 2^42 (both sides at most 2^14): the floor is
// exact. Requires s < columns * rows.
inline uint32_t row_of(const GridTriangulation& tr, uint32_t s)
{
    return uint32_t((uint64_t(s) * tr.row_multiplier) >> 42);
}

// The column of sample s, s % columns. Requires s < columns * rows.
inline uint32_t column_of(const GridTriangulation& tr, uint32_t s)
{
    return s - row_of(tr, s) * tr.columns;
}

// Twice the signed area of samples a, b, c in (j, n): positive when they run counter-clockwise
// there (j to the right, n up). Requires a, b, c < columns * rows.
int64_t orientation(const GridTriangulation& tr, uint32_t a, uint32_t b, uint32_t c);

// The two triangles of the rectangle [0, columns - 1] x [0, rows - 1], to take about
// `vertices` vertices before end_vertex_lookup. Requires 2 <= columns, rows <= max_grid_side.
void start_rectangle(GridTriangulation* tr, uint32_t columns, uint32_t rows, size_t vertices);

// Adds `sample` as a vertex, found by a walk from the last triangle changed, keeping the
// triangulation Delaunay. Does nothing when it is a vertex already. Requires that no edge is
// constrained yet and that the sample lies in the rectangle.
void insert_point(GridTriangulation* tr, uint32_t sample);

// Adds `sample`, which lies in triangle t (inside it or on an edge, not a corner), and
// restores the Delaunay property by flips, none across a constrained edge. A constrained edge
// that the sample splits stays constrained in both halves.
void insert_point_in(GridTriangulation* tr, uint32_t t, uint32_t sample);

// Makes a-b an edge of the triangulation, by flipping the edges that cross it, and marks it
// constrained. Requires that a and b are vertices and that no constrained edge crosses a-b.
void constrain_segment(GridTriangulation* tr, uint32_t a, uint32_t b);

// Flips edges, none constrained, until the triangulation is constrained Delaunay.
void restore_delaunay(GridTriangulation* tr);

// Lets edge_from go and stops keeping it: after this only insert_point_in may change the
// triangulation, which needs no vertex found by its sample.
void end_vertex_lookup(GridTriangulation* tr);
