// Greedy insertion (Garland and Heckbert's method for height fields), with the outline of the
// covered ground kept as constrained edges:
// 1. the outline is cut at its corners into straight runs, and each run is simplified on its
//    own, in one dimension, walked in increasing sample order so that two rooms that share a
//    border line keep the same samples on it;
// 2. the room's rectangle is triangulated with the corners and the kept run samples as
//    vertices and the pieces of the runs between them as constrained edges;
// 3. while some triangle is farther than the bound from a sample under it, its worst sample
//    becomes a vertex; flips keep the triangulation constrained Delaunay;
// 4. the triangles that lie in the covered ground are the result. No triangle crosses the
//    outline, so each lies wholly inside or wholly outside the ground.
#include "height_simplifier.h"

#include "grid_triangulation.h"
#include "terrain.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Errors this small are rounding, not shape: planar ground needs no vertex at a bound of 0.
constexpr double rounding_tolerance = 1e-9;

// The corners of a square, numbered dj + 2 dn from its lowest sample (j, n), as SquareCorner.
enum Corner { pp = CORNER_PP, pc = CORNER_PC, cp = CORNER_CP, cc = CORNER_CC };

// Triangle t of the grid as a half of a square. Requires t < grid.triangles.size() / 3.
SquareHalf square_half(const HeightGrid& grid, size_t t)
{
    return square_half_of(&grid.triangles[t * 3], grid.columns, uint64_t(grid.columns) * grid.rows);
}

// The squares of `grid`'s triangles. Requires is_height_grid(grid).
GridSquares squares_of_triangles(const HeightGrid& grid)
{
    GridSquares squares;
    grid_squares(grid, &squares);
    return squares;
}

// True when the full mesh of `squares` has a triangle.
bool has_triangles(const GridSquares& squares)
{
    return std::any_of(squares.halves.begin(), squares.halves.end(),
                       [](uint8_t bits) { return bits != 0; });
}

// True when a triangle of the full mesh `halves` of `grid` has a corner at sample (j, n): a half
// of one of the four squares around it that keeps that corner. Found when it is asked for, so
// that no byte a sample holds it.
bool is_used(const HeightField& grid, const uint8_t* halves, uint32_t j, uint32_t n)
{
    const uint32_t c = grid.columns;
    // The squares by their pp sample, and the sample's corner in each: cc, cp, pc, pp.
    const int64_t square_j[4] = {int64_t(j) - 1, j, int64_t(j) - 1, j};
    const int64_t square_n[4] = {int64_t(n) - 1, int64_t(n) - 1, n, n};
    const int corner[4] = {cc, cp, pc, pp};
    for (int k = 0; k < 4; ++k) {
        if (square_j[k] < 0 || square_j[k] + 1 >= c || square_n[k] < 0 ||
            square_n[k] + 1 >= grid.rows)
            continue;
        const uint8_t bits = halves[size_t(square_n[k]) * (c - 1) + size_t(square_j[k])];
        if (bits & ~(1 << corner[k])) return true;
    }
    return false;
}

// The eight directions from a sample, as bits of an outline byte: (1, 0), (1, 1), (0, 1),
// (-1, 1), then the opposite of each, so bit d and bit d + 4 are opposite. The first four go
// to higher sample numbers: by this many.
uint32_t forward_step(uint32_t columns, int direction)
{
    const uint32_t steps[4] = {1, columns + 1, columns, columns - 1};
    return steps[direction];
}

// The edges of each half of a square, by the corner they leave out: each edge as its lower
// corner and its direction from there.
struct HalfEdges {
    int corner[3], direction[3];
};
constexpr HalfEdges half_edges[4] = {
    {{pc, pc, cp}, {2, 3, 0}},  // without pp: pc-cc, pc-cp, cp-cc
    {{pp, pp, cp}, {1, 2, 0}},  // without pc: pp-cc, pp-cp, cp-cc
    {{pp, pp, pc}, {0, 1, 2}},  // without cp: pp-pc, pp-cc, pc-cc
    {{pp, pp, pc}, {0, 2, 3}},  // without cc: pp-pc, pp-cp, pc-cp
};

// Per sample, a bit per direction in which an outline edge leaves it: an edge that only one
// triangle of the full mesh uses. `halves` is GridSquares::halves of the grid.
std::vector<uint8_t> outline_directions(const HeightField& grid, const uint8_t* halves)
{
    // Uses of each edge, by its lower sample and forward direction. A row of squares uses the
    // edges of its two rows of samples only, so two rows of counts serve: when a row of
    // squares is done, its first row of samples is complete, and its counts are read and
    // cleared for the row two on.
    const size_t c = grid.columns;
    std::vector<uint8_t> directions(grid.samples, 0);
    std::vector<uint8_t> uses(2 * c * 4, 0);
    const auto finish_row = [&](uint32_t n) {
        uint8_t* const counts = &uses[(n % 2) * c * 4];
        for (size_t j = 0; j < c; ++j) {
            const size_t low = n * c + j;
            for (int d = 0; d < 4; ++d) {
                if (counts[j * 4 + size_t(d)] != 1) continue;
                const size_t high = low + forward_step(grid.columns, d);
                directions[low] |= uint8_t(1 << d);
                directions[high] |= uint8_t(1 << (d + 4));
            }
        }
        std::fill(counts, counts + c * 4, uint8_t(0));
    };
    for (uint32_t n = 0; n + 1 < grid.rows; ++n) {
        for (uint32_t j = 0; j + 1 < grid.columns; ++j) {
            const uint8_t bits = halves[size_t(n) * (grid.columns - 1) + j];
            if (bits == 0) continue;
            for (int missing = 0; missing < 4; ++missing) {
                if (!(bits & 1 << missing)) continue;
                for (int k = 0; k < 3; ++k) {
                    const HalfEdges& e = half_edges[missing];
                    const int corner = e.corner[k];
                    // pp and pc lie on row n, cp and cc on row n + 1; pc and cc one column on.
                    const size_t row = (n + uint32_t(corner >= cp)) % 2;
                    const size_t column = j + uint32_t(corner & 1);
                    ++uses[(row * c + column) * 4 + size_t(e.direction[k])];
                }
            }
        }
        finish_row(n);
    }
    finish_row(grid.rows - 1);
    return directions;
}

// Whether the outline runs straight through a sample with these outline bits.
bool is_straight(uint8_t bits)
{
    return bits == 0x11 || bits == 0x22 || bits == 0x44 || bits == 0x88;
}

// Per sample, 1 where the outline must keep a vertex whatever the heights.
std::vector<uint8_t> corners_of(const HeightField& grid, const std::vector<uint8_t>& directions)
{
    std::vector<uint8_t> corners(directions.size(), 0);
    for (size_t s = 0; s < directions.size(); ++s) {
        corners[s] = directions[s] != 0 && !is_straight(directions[s]);
    }
    const size_t last_row = size_t(grid.rows - 1) * grid.columns;
    for (size_t s : {size_t(0), size_t(grid.columns - 1), last_row, last_row + grid.columns - 1}) {
        corners[s] = 1;
    }
    return corners;
}

// Keeps, of the samples strictly inside run[0 .. count - 1] (one outline line, in increasing
// sample order), those that one-dimensional greedy insertion needs within `limit`: the worst
// sample of a piece first, against the line through the piece's ends. Sets bit 2 of keep[s]. The
// result does not depend on the direction of the walk, so that a neighbour whose samples run
// the other way along a shared border keeps the same ones: the line is computed alike from
// both ends, of equally bad samples the one nearest the piece's middle is kept, and both are
// when they lie equally near it.
void simplify_run(const HeightField& grid, const uint32_t* run, size_t count, double limit,
                  std::vector<uint8_t>* keep, std::vector<std::pair<size_t, size_t>>* pieces)
{
    pieces->assign(1, {0, count - 1});
    while (!pieces->empty()) {
        const auto [lo, hi] = pieces->back();
        pieces->pop_back();
        const double h_lo = grid.heights[run[lo]], h_hi = grid.heights[run[hi]];
        const auto off_middle = [lo = lo, hi = hi](size_t i) {
            return i + i > lo + hi ? i + i - lo - hi : lo + hi - i - i;
        };
        double worst = limit;
        size_t at = 0, mirror = 0;
        for (size_t i = lo + 1; i < hi; ++i) {
            const double line =
                (h_lo * double(hi - i) + h_hi * double(i - lo)) / double(hi - lo);
            const double error = std::fabs(line - grid.heights[run[i]]);
            if (!(error > limit)) continue;
            if (at == 0 || error > worst || (error == worst && off_middle(i) < off_middle(at))) {
                worst = error, at = i, mirror = 0;
            } else if (error == worst && off_middle(i) == off_middle(at)) {
                mirror = i;
            }
        }
        if (at == 0) continue;
        (*keep)[run[at]] |= 2;
        pieces->push_back({lo, at});
        if (mirror == 0) {
            pieces->push_back({at, hi});
            continue;
        }
        (*keep)[run[mirror]] |= 2;
        pieces->push_back({at, mirror});
        pieces->push_back({mirror, hi});
    }
}

// The outline's vertices: the runs go from one sample of `vertex` (the corners and the kept
// samples) to the next along the outline's straight lines. Sets vertex[s] to 2 for each
// sample a run keeps, and returns the constrained segments between consecutive vertices
// along each run, two samples each.
std::vector<uint32_t> outline_segments(const HeightField& grid,
                                       const std::vector<uint8_t>& directions, double limit,
                                       std::vector<uint8_t>* vertex)
{
    // The ends are the samples with bit 1 of `vertex`; the runs mark the samples they keep
    // with bit 2, so that the ends need no copy.
    std::vector<uint32_t> segments, run;
    std::vector<std::pair<size_t, size_t>> pieces;
    for (uint32_t s = 0; s < directions.size(); ++s) {
        if (!((*vertex)[s] & 1)) continue;
        for (int d = 0; d < 4; ++d) {
            if (!(directions[s] & (1 << d))) continue;
            // Every sample between two ends has the outline straight through it.
            run.assign(1, s);
            do run.push_back(run.back() + forward_step(grid.columns, d));
            while (!((*vertex)[run.back()] & 1));
            simplify_run(grid, run.data(), run.size(), limit, vertex, &pieces);
            uint32_t from = s;
            for (size_t i = 1; i < run.size(); ++i) {
                if (!(*vertex)[run[i]]) continue;
                segments.insert(segments.end(), {from, run[i]});
                from = run[i];
            }
        }
    }
    return segments;
}

// A triangle's worst candidate sample and its vertical error.
struct Worst {
    int32_t sample = -1;
    double error = 0;
};

// floor(a / b) for b > 0.
int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Takes into `worst` the candidates among samples row + low to row + high (j = low to high)
// farther than it from the plane base + gx j, the first of equally far ones. Two passes, both
// without branches in the loop: the largest error of the row first, and only when it beats the
// worst so far, the first sample with it. The errors are computed alike in both, so the sample is the one a single pass that
// keeps the first of equally far ones finds.
void scan_row(const HeightField& grid, const std::vector<uint8_t>& candidate, size_t row,
              int64_t low, int64_t high, double base, double gx, Worst* worst)
{
    const float* const heights = grid.heights + row;
    const uint8_t* const candidates = candidate.data() + row;
    // The column as a double that counts up by one, exact, instead of a conversion of a 64-bit
    // integer, which has no vector instruction.
    const auto error_at = [heights, candidates, base, gx](int64_t j, double column) {
        const double error = std::fabs(base + gx * column - double(heights[j]));
        return error * double(int32_t(candidates[j]));  // candidate is 0 or 1
    };
    // Four largest errors, of every fourth sample, so that four comparisons run at once rather
    // than each waiting for the one before. Each holds a number >= 0 (a NaN error is never
    // taken), so the largest of the four is the row's whatever the order.
    double largest4[4] = {0, 0, 0, 0};
    double column = double(low);
    int64_t j = low;
    for (; j + 3 <= high; j += 4, column += 4) {
        for (int k = 0; k < 4; ++k) {
            const double error = error_at(j + k, column + k);
            largest4[k] = error > largest4[k] ? error : largest4[k];
        }
    }
    for (; j <= high; ++j, column += 1) {
        const double error = error_at(j, column);
        largest4[0] = error > largest4[0] ? error : largest4[0];
    }
    const double largest = std::max(std::max(largest4[0], largest4[1]),
                                    std::max(largest4[2], largest4[3]));
    if (!(largest > worst->error)) return;
    j = low;
    while (error_at(j, double(j)) != largest) ++j;
    worst->error = largest, worst->sample = int32_t(row + size_t(j));
}

// The candidate under triangle t (inside it or on its boundary) farthest in height from the
// triangle's plane, the first in sample order of equally far ones. `candidate` has 1 per
// sample that may become a vertex; no vertex of the triangulation is one.
Worst worst_sample(const GridTriangulation& tr, const HeightField& grid,
                   const std::vector<uint8_t>& candidate, uint32_t t)
{
    const uint32_t* v = &tr.start[size_t(t) * 3];
    int64_t x[3], y[3];
    for (int k = 0; k < 3; ++k) x[k] = column_of(tr, v[k]), y[k] = row_of(tr, v[k]);
    const int64_t x1 = x[1] - x[0], y1 = y[1] - y[0], x2 = x[2] - x[0], y2 = y[2] - y[0];
    const int64_t twice_area = x1 * y2 - y1 * x2;
    // By Pick's theorem a triangle of twice the area 1 holds no sample but its corners: most
    // triangles of a field that keeps nearly every sample end up so.
    if (twice_area == 1) return {};
    double h[3];
    for (int k = 0; k < 3; ++k) h[k] = grid.heights[v[k]];
    // The plane h = h0 + gx (j - x0) + gy (n - y0).
    const double area = double(twice_area);
    const double gx = ((h[1] - h[0]) * double(y2) - (h[2] - h[0]) * double(y1)) / area;
    const double gy = ((h[2] - h[0]) * double(x1) - (h[1] - h[0]) * double(x2)) / area;
    Worst worst;
    if (twice_area == 2) {
        // Then its one sample besides the corners is the middle of the edge whose ends lie an
        // even number of columns and of rows apart (Pick's theorem again): no rows to bound.
        for (int k = 0; k < 3; ++k) {
            const int k1 = (k + 1) % 3;
            if ((x[k1] - x[k]) % 2 != 0 || (y[k1] - y[k]) % 2 != 0) continue;
            const int64_t j = (x[k] + x[k1]) / 2, n = (y[k] + y[k1]) / 2;
            const double row_base = h[0] + gy * double(n - y[0]) - gx * double(x[0]);
            scan_row(grid, candidate, size_t(n) * grid.columns, j, j, row_base, gx, &worst);
        }
        return worst;
    }
    const int64_t row_low = std::min({y[0], y[1], y[2]}), row_high = std::max({y[0], y[1], y[2]});
    for (int64_t n = row_low; n <= row_high; ++n) {
        // Each edge a-b keeps the samples with (bx - ax)(n - ay) - (by - ay)(j - ax) >= 0.
        int64_t low = std::min({x[0], x[1], x[2]}), high = std::max({x[0], x[1], x[2]});
        for (int k = 0; k < 3; ++k) {
            const int k1 = (k + 1) % 3;
            const int64_t slope = -(y[k1] - y[k]);
            const int64_t rest = (x[k1] - x[k]) * (n - y[k]) + (y[k1] - y[k]) * x[k];
            if (slope > 0) low = std::max(low, -floor_div(rest, slope));
            else if (slope < 0) high = std::min(high, floor_div(rest, -slope));
            else if (rest < 0) high = low - 1;
        }
        const double row_base = h[0] + gy * double(n - y[0]) - gx * double(x[0]);
        scan_row(grid, candidate, size_t(n) * grid.columns, low, high, row_base, gx, &worst);
    }
    return worst;
}

// The triangles whose worst sample lies beyond the bound, in buckets by error: bucket k holds
// the errors from k / BUCKETS_PER_UNIT up (the last one all the larger errors), each a stack,
// and a bit per bucket (in 64 words, with a word of which words have a bit) finds the worst
// bucket at once. So the insertion takes a worst sample within 1/16 of a height unit of the
// worst, which costs nothing measurable in triangles and makes every queue step constant
// time, where a heap's steps were most of the insertion's time on a field that keeps most of
// its samples. An entry is not removed when its triangle changes: it goes stale (its round no
// longer matches the triangle's) and is dropped when it comes to the top.
constexpr double BUCKETS_PER_UNIT = 16;
constexpr size_t BUCKETS = 64 * 64;

struct QueueEntry {
    uint32_t triangle;
    uint32_t round;
};

struct TriangleQueue {
    std::vector<std::vector<QueueEntry>> buckets = std::vector<std::vector<QueueEntry>>(BUCKETS);
    uint64_t filled[BUCKETS / 64] = {};  // bit k % 64 of word k / 64: bucket k holds entries
    uint64_t filled_words = 0;           // bit w: word w of filled is not 0
    std::vector<int32_t> worst;          // per triangle, its worst candidate (its error is spent)
    std::vector<uint32_t> round;         // per triangle, the last round that looked at it
    uint32_t rounds = 0;
};

// The bucket of an error; errors beyond the last bucket's start all go in the last.
size_t bucket_of(double error)
{
    const double scaled = error * BUCKETS_PER_UNIT;
    return scaled < double(BUCKETS - 1) ? size_t(scaled) : BUCKETS - 1;
}

// Finds the worst sample of every triangle changed since the last call, and queues those
// beyond `limit`; their older entries go stale.
void requeue_changed(GridTriangulation* tr, const HeightField& grid,
                     const std::vector<uint8_t>& candidate, double limit, TriangleQueue* q)
{
    const size_t triangles = tr->start.size() / 3;
    q->worst.resize(triangles, -1);
    q->round.resize(triangles, 0);
    ++q->rounds;
    for (uint32_t t : tr->changed) {
        if (q->round[t] == q->rounds) continue;  // changed twice
        q->round[t] = q->rounds;
        const Worst worst = worst_sample(*tr, grid, candidate, t);
        q->worst[t] = worst.sample;
        if (worst.sample < 0 || !(worst.error > limit)) continue;
        const size_t bucket = bucket_of(worst.error);
        q->buckets[bucket].push_back(QueueEntry{t, q->rounds});
        q->filled[bucket / 64] |= uint64_t(1) << (bucket % 64);
        q->filled_words |= uint64_t(1) << (bucket / 64);
    }
    tr->changed.clear();
}

// The index of the highest bit set in `bits`, which is not 0.
size_t highest_bit(uint64_t bits) { return 63 - size_t(__builtin_clzll(bits)); }

// Takes a triangle of the worst bucket off the queue, skipping stale entries; false when none
// is left.
bool pop_worst(TriangleQueue* q, uint32_t* triangle)
{
    while (q->filled_words != 0) {
        const size_t word = highest_bit(q->filled_words);
        const size_t bucket = word * 64 + highest_bit(q->filled[word]);
        std::vector<QueueEntry>& entries = q->buckets[bucket];
        const QueueEntry entry = entries.back();
        entries.pop_back();
        if (entries.empty()) {
            q->filled[word] &= ~(uint64_t(1) << (bucket % 64));
            if (q->filled[word] == 0) q->filled_words &= ~(uint64_t(1) << word);
        }
        if (entry.round == q->round[entry.triangle]) {
            *triangle = entry.triangle;
            return true;
        }
    }
    return false;
}

// Whether triangle t lies in the covered ground: the half-square under a point just off its
// centroid is in the full mesh. The point is (X + d1, Y + d2) / 3 with (X, Y) three times the
// centroid and 0 < d2 << d1 << 1, so it lies on no grid line, and ties resolve exactly.
bool is_covered(const GridTriangulation& tr, const HeightField& grid,
                const uint8_t* halves, uint32_t t)
{
    const uint32_t* v = &tr.start[size_t(t) * 3];
    uint64_t x = 0, y = 0;
    for (int k = 0; k < 3; ++k) x += column_of(tr, v[k]), y += row_of(tr, v[k]);
    const uint64_t j = x / 3, n = y / 3;
    const int64_t u = int64_t(x - 3 * j), w = int64_t(y - 3 * n);  // in thirds, in the square
    const uint8_t bits = halves[n * (grid.columns - 1) + j];
    const bool below_main = u >= w;        // the side of the pp-cc diagonal that holds pc
    const bool beyond_cross = u + w >= 3;  // the side of the pc-cp diagonal that holds cc
    return ((bits & 1 << cp) && below_main) || ((bits & 1 << pc) && !below_main) ||
           ((bits & 1 << cc) && !beyond_cross) || ((bits & 1 << pp) && beyond_cross);
}

}  // namespace

bool grid_squares(const HeightGrid& grid, GridSquares* squares)
{
    if (grid.heights.size() != uint64_t(grid.columns) * grid.rows) return false;
    if (grid.triangles.size() % 3 != 0) return false;
    *squares = GridSquares{};
    if (grid.triangles.empty()) return true;
    if (grid.columns < 2 || grid.rows < 2) return false;
    if (grid.columns > max_grid_side || grid.rows > max_grid_side) return false;
    std::vector<uint8_t> halves(size_t(grid.columns - 1) * (grid.rows - 1), 0);
    int sign = 0;
    for (size_t t = 0; t < grid.triangles.size() / 3; ++t) {
        const SquareHalf half = square_half(grid, t);
        if (!half.valid) return false;
        uint8_t& bits = halves[size_t(half.n) * (grid.columns - 1) + half.j];
        const uint8_t bit = uint8_t(1 << half.missing);
        if (bits & bit) return false;
        bits |= bit;
        // Two halves overlap unless they are the two of one diagonal.
        if ((bits & (1 << pp | 1 << cc)) && (bits & (1 << pc | 1 << cp))) return false;
        const uint32_t* s = &grid.triangles[t * 3];
        const int64_t x0 = s[0] % grid.columns, y0 = s[0] / grid.columns;
        const int64_t x1 = s[1] % grid.columns, y1 = s[1] / grid.columns;
        const int64_t x2 = s[2] % grid.columns, y2 = s[2] / grid.columns;
        const int this_sign = (x1 - x0) * (y2 - y0) - (y1 - y0) * (x2 - x0) > 0 ? 1 : -1;
        if (sign != 0 && this_sign != sign) return false;
        sign = this_sign;
    }
    squares->halves = std::move(halves);
    squares->clockwise = sign < 0;
    return true;
}

bool is_height_grid(const HeightGrid& grid)
{
    GridSquares squares;
    return grid_squares(grid, &squares);
}

HeightField height_field(const HeightGrid& grid, const GridSquares& squares)
{
    HeightField field;
    field.columns = grid.columns;
    field.rows = grid.rows;
    field.samples = grid.heights.size();
    field.heights = grid.heights.data();
    if (has_triangles(squares)) field.halves = squares.halves.data();
    field.clockwise = squares.clockwise;
    return field;
}

std::vector<uint8_t> outline_corners(const HeightGrid& grid)
{
    return outline_corners(grid, squares_of_triangles(grid));
}

std::vector<uint8_t> outline_corners(const HeightGrid& grid, const GridSquares& squares)
{
    return outline_corners(height_field(grid, squares));
}

std::vector<uint8_t> outline_corners(const HeightField& grid)
{
    if (grid.columns == 0 || grid.rows == 0) return {};
    if (!grid.halves) return corners_of(grid, std::vector<uint8_t>(grid.samples));
    return corners_of(grid, outline_directions(grid, grid.halves));
}

std::vector<uint32_t> simplify_room(const HeightGrid& grid, const std::vector<uint8_t>& keep,
                                    double max_error)
{
    return simplify_room(grid, squares_of_triangles(grid), keep, max_error);
}

std::vector<uint32_t> simplify_room(const HeightGrid& grid, const GridSquares& squares,
                                    const std::vector<uint8_t>& keep, double max_error)
{
    return simplify_room(height_field(grid, squares), keep, max_error);
}

std::vector<uint32_t> simplify_room(const HeightField& grid, std::vector<uint8_t> keep,
                                    double max_error)
{
    if (!grid.halves) return {};
    const double limit = max_error + rounding_tolerance;
    const uint8_t* const halves = grid.halves;
    std::vector<uint8_t> directions = outline_directions(grid, halves);
    std::vector<uint8_t> vertex = corners_of(grid, directions);
    for (uint32_t n = 0; n < grid.rows; ++n) {
        for (uint32_t j = 0; j < grid.columns; ++j) {
            const size_t s = size_t(n) * grid.columns + j;
            if (keep[s] && !vertex[s] && is_used(grid, halves, j, n)) vertex[s] = 1;
        }
    }
    keep = std::vector<uint8_t>();
    const std::vector<uint32_t> segments = outline_segments(grid, directions, limit, &vertex);
    std::vector<uint32_t> vertices;
    for (uint32_t s = 0; s < vertex.size(); ++s)
        if (vertex[s]) vertices.push_back(s);
    // The outline's samples were settled along their runs; the others wait for the greedy
    // insertion. The candidates take the place of the vertex bytes, and the outline's bytes
    // go before the triangulation's arrays come.
    std::vector<uint8_t> candidate = std::move(vertex);
    for (uint32_t n = 0; n < grid.rows; ++n) {
        for (uint32_t j = 0; j < grid.columns; ++j) {
            const size_t s = size_t(n) * grid.columns + j;
            candidate[s] = !candidate[s] && directions[s] == 0 && is_used(grid, halves, j, n);
        }
    }
    directions = std::vector<uint8_t>();

    GridTriangulation tr;
    start_rectangle(&tr, grid.columns, grid.rows, vertices.size());
    for (const uint32_t s : vertices) insert_point(&tr, s);
    vertices = std::vector<uint32_t>();
    for (size_t i = 0; i < segments.size(); i += 2) {
        constrain_segment(&tr, segments[i], segments[i + 1]);
    }
    restore_delaunay(&tr);
    end_vertex_lookup(&tr);

    TriangleQueue queue;
    queue.worst.reserve(tr.start.capacity() / 3);
    queue.round.reserve(tr.start.capacity() / 3);
    requeue_changed(&tr, grid, candidate, limit, &queue);
    for (uint32_t t; pop_worst(&queue, &t);) {
        const uint32_t s = uint32_t(queue.worst[t]);
        candidate[s] = 0;
        insert_point_in(&tr, t, s);
        requeue_changed(&tr, grid, candidate, limit, &queue);
    }

    const bool clockwise = grid.clockwise;
    std::vector<uint32_t> result;
    // At most every triangle: taken at once, the result is not copied as it grows, and its
    // pages are touched only as they fill (each fresh page costs a fault).
    result.reserve(tr.start.size());
    for (uint32_t t = 0; t < tr.start.size() / 3; ++t) {
        if (!is_covered(tr, grid, halves, t)) continue;
        const uint32_t* v = &tr.start[size_t(t) * 3];
        if (clockwise) result.insert(result.end(), {v[0], v[2], v[1]});
        else result.insert(result.end(), {v[0], v[1], v[2]});
    }
    return result;
}
