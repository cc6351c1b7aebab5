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
#include "job_pool.h"
#include "worst_sample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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

// The eight directions from a sample, as bits of an outline byte: (1, 0), (1, 1), (0, 1),
// (-1, 1), then the opposite of each, so bit d and bit d + 4 are opposite. The first four go
// to higher sample numbers: by this many.
uint32_t forward_step(uint32_t columns, int direction)
{
    const uint32_t steps[4] = {1, columns + 1, columns, columns - 1};
    return steps[direction];
}

// The outline byte of a sample: a bit per direction in which an outline edge leaves it (an
// edge that only one triangle of the full mesh uses), from the halves bytes of the four squares
// around it, those whose cc, cp, pc and pp corner it is (0 beyond the grid). The two halves
// that hold a side of a square overlap, so a square has at most one of them, and each use of an
// edge is one square's; a diagonal lies in both halves of its own. Halves bits: 1 without pp,
// 2 without pc, 4 without cp, 8 without cc.
uint8_t outline_bits(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    const auto any = [](uint32_t bits) { return uint32_t(bits != 0); };
    // A side of a square: pp-pc in the halves without cp or cc, cp-cc without pp or pc, pp-cp
    // without pc or cc, pc-cc without pp or cp; a diagonal is outline in one half alone.
    const uint32_t right = any(b & 3) ^ any(d & 12), left = any(a & 3) ^ any(c & 12);
    const uint32_t up = any(d & 10) ^ any(c & 5), down = any(b & 10) ^ any(a & 5);
    const uint32_t up_right = ((d >> 1) ^ (d >> 2)) & 1, down_left = ((a >> 1) ^ (a >> 2)) & 1;
    const uint32_t up_left = (c ^ (c >> 3)) & 1, down_right = (b ^ (b >> 3)) & 1;
    return uint8_t(right | up_right << 1 | up << 2 | up_left << 3 | left << 4 | down_left << 5 |
                   down << 6 | down_right << 7);
}

// Whether a triangle of the full mesh has a corner at the sample with those four squares
// around it: a half of one of them that keeps that corner.
bool is_used_by(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return ((a & 7) | (b & 11) | (c & 13) | (d & 14)) != 0;
}

// Sets directions[j] to the outline byte and used[j] to the use (0 or 1) of each sample (j, n)
// of row n of `grid`, which has halves. `zeros` holds columns - 1 zero bytes: the squares
// beyond the grid.
void outline_row(const HeightField& grid, uint32_t n, const uint8_t* zeros, uint8_t* directions,
                 uint8_t* used)
{
    const size_t squares = grid.columns - 1;
    const uint8_t* const below = n > 0 ? grid.halves + size_t(n - 1) * squares : zeros;
    const uint8_t* const above = n + 1 < grid.rows ? grid.halves + size_t(n) * squares : zeros;
    directions[0] = outline_bits(0, below[0], 0, above[0]);
    used[0] = is_used_by(0, below[0], 0, above[0]);
    for (size_t j = 1; j < squares; ++j) {
        const uint32_t a = below[j - 1], b = below[j], c = above[j - 1], d = above[j];
        directions[j] = outline_bits(a, b, c, d);
        used[j] = is_used_by(a, b, c, d);
    }
    directions[squares] = outline_bits(below[squares - 1], 0, above[squares - 1], 0);
    used[squares] = is_used_by(below[squares - 1], 0, above[squares - 1], 0);
}

// Whether the outline runs straight through a sample with these outline bits.
bool is_straight(uint8_t bits)
{
    return bits == 0x11 || bits == 0x22 || bits == 0x44 || bits == 0x88;
}

// Whether sample s of `grid` is one of its room's four corners.
bool is_room_corner(const HeightField& grid, size_t s)
{
    const size_t last_row = size_t(grid.rows - 1) * grid.columns;
    return s == 0 || s == grid.columns - 1 || s == last_row || s == last_row + grid.columns - 1;
}

// Whether the outline needs a vertex at a sample with these outline bits whatever the heights:
// where it turns, forks or ends.
bool is_outline_corner(uint8_t bits) { return bits != 0 && !is_straight(bits); }

// The first k from `from` up to `end` with bytes[k] != 0, or `end`: 8 bytes at a time where
// they are all 0, as they mostly are.
size_t next_nonzero(const uint8_t* bytes, size_t from, size_t end)
{
    while (from < end && from % 8 != 0 && bytes[from] == 0) ++from;
    for (; from + 8 <= end; from += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + from, 8);
        if (word != 0) break;
    }
    while (from < end && bytes[from] == 0) ++from;
    return from;
}

// The samples where the outline starts its runs, or that stay vertices for another reason,
// with their outline bytes; the rest of the outline runs straight between them.
struct OutlineEnds {
    std::vector<uint32_t> samples;     // in increasing order
    std::vector<uint8_t> directions;   // per sample, its outline byte
};

// Sets `vertex` to one byte per sample of `grid`, which has halves: 2 at the ends of the
// outline's runs (its corners, the room's corners and the samples of `keep` that a triangle
// uses), 1 at the candidates of the greedy insertion (the other samples that a triangle uses
// and no outline edge leaves), else 0. Returns the ends.
OutlineEnds outline_ends(const HeightField& grid, const std::vector<uint8_t>& keep,
                         std::vector<uint8_t>* vertex)
{
    OutlineEnds ends;
    const size_t c = grid.columns;
    vertex->resize(grid.samples);
    std::vector<uint8_t> zeros(c - 1, 0), directions(c), used(c), marks(c);
    for (uint32_t n = 0; n < grid.rows; ++n) {
        const size_t row = n * c;
        outline_row(grid, n, zeros.data(), directions.data(), used.data());
        uint8_t* const out = vertex->data() + row;
        const uint8_t* const kept = keep.data() + row;
        for (size_t j = 0; j < c; ++j) {
            out[j] = uint8_t(used[j] & uint8_t(directions[j] == 0) & uint8_t(kept[j] == 0));
            marks[j] = directions[j] | kept[j];
        }
        if (n == 0 || n + 1 == grid.rows) marks[0] = marks[c - 1] = 1;
        // The few samples on the outline or kept.
        for (size_t j = next_nonzero(marks.data(), 0, c); j < c;
             j = next_nonzero(marks.data(), j + 1, c)) {
            const bool end = is_outline_corner(directions[j]) || is_room_corner(grid, row + j) ||
                             (kept[j] != 0 && used[j] != 0);
            if (!end) continue;
            out[j] = 2;
            ends.samples.push_back(uint32_t(row + j));
            ends.directions.push_back(directions[j]);
        }
    }
    return ends;
}

// Keeps, of the samples strictly inside run[0 .. count - 1] (one outline line, in increasing
// sample order), those that one-dimensional greedy insertion needs within `limit`: the worst
// sample of a piece first, against the line through the piece's ends. Sets vertex[s] to 4 and
// adds s to `kept` for each. The result does not depend on the direction of the walk, so that a
// neighbour whose samples run the other way along a shared border keeps the same ones: the
// line is computed alike from both ends, of equally bad samples the one nearest the piece's
// middle is kept, and both are when they lie equally near it.
void simplify_run(const HeightField& grid, const uint32_t* run, size_t count, double limit,
                  std::vector<uint8_t>* vertex, std::vector<uint32_t>* kept,
                  std::vector<std::pair<size_t, size_t>>* pieces)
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
        (*vertex)[run[at]] = 4;
        kept->push_back(run[at]);
        pieces->push_back({lo, at});
        if (mirror == 0) {
            pieces->push_back({at, hi});
            continue;
        }
        (*vertex)[run[mirror]] = 4;
        kept->push_back(run[mirror]);
        pieces->push_back({at, mirror});
        pieces->push_back({mirror, hi});
    }
}

// The outline's vertices: the runs go from one of `ends` to the next along the outline's
// straight lines. Sets vertex[s] to 4 for each sample a run keeps (`vertex` as outline_ends
// made it) and adds it to `kept`; returns the constrained segments between consecutive vertices
// along each run, two samples each.
std::vector<uint32_t> outline_segments(const HeightField& grid, const OutlineEnds& ends,
                                       double limit, std::vector<uint8_t>* vertex,
                                       std::vector<uint32_t>* kept)
{
    std::vector<uint32_t> segments, run;
    std::vector<std::pair<size_t, size_t>> pieces;
    for (size_t k = 0; k < ends.samples.size(); ++k) {
        const uint32_t s = ends.samples[k];
        for (int d = 0; d < 4; ++d) {
            if (!(ends.directions[k] & (1 << d))) continue;
            // Every sample between two ends has the outline straight through it.
            run.assign(1, s);
            do run.push_back(run.back() + forward_step(grid.columns, d));
            while ((*vertex)[run.back()] != 2);
            simplify_run(grid, run.data(), run.size(), limit, vertex, kept, &pieces);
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
    uint32_t rounds = 0;                 // per triangle, its slot's mark holds the last round that
                                         // looked at it, its note its worst candidate (whose
                                         // error is spent)
};

// The bucket of an error; errors beyond the last bucket's start all go in the last.
size_t bucket_of(double error)
{
    const double scaled = error * BUCKETS_PER_UNIT;
    return scaled < double(BUCKETS - 1) ? size_t(scaled) : BUCKETS - 1;
}

// A triangle whose twice area reaches this holds about half as many samples or more, enough for
// its scan to be worth a thread of its own: taking a waiting thread costs about a microsecond,
// and such a scan tens of them unless its blocks rule out most of it.
constexpr int64_t LARGE_TWICE_AREA = 10000;

// Twice the area of triangle t.
int64_t twice_area_of(const GridTriangulation& tr, uint32_t t)
{
    const uint32_t* v = tr.slots[t].start;
    const int64_t x0 = column_of(tr, v[0]), y0 = row_of(tr, v[0]);
    const int64_t x1 = column_of(tr, v[1]) - x0, y1 = row_of(tr, v[1]) - y0;
    const int64_t x2 = column_of(tr, v[2]) - x0, y2 = row_of(tr, v[2]) - y0;
    return x1 * y2 - y1 * x2;
}

// Room for requeue_changed, kept from call to call.
struct RequeueSpace {
    JobPool pool;                   // waiting threads for the scans of large triangles
    std::vector<ScanSpace> scans;   // per thread of the pool
    std::vector<uint32_t> triangles;  // the changed ones, each once, in the order changed
    std::vector<Worst> worsts;      // and the worst sample of each
};

// Finds the worst sample of every triangle changed since the last call, and queues those
// beyond `limit`, in the order changed; their older entries go stale. When two or more of the
// changed triangles are large, they are scanned side by side on the pool's threads, each
// scan writing only its own slot of space->worsts: the scans only read the triangulation,
// the grid and the candidates, so the results, and the queue, are those of one thread.
void requeue_changed(GridTriangulation* tr, const HeightField& grid,
                     const std::vector<uint8_t>& candidate, const SampleBlocks& blocks,
                     double limit, RequeueSpace* space, TriangleQueue* q)
{
    ++q->rounds;
    space->triangles.clear();
    int large = 0;
    const bool pooled = job_pool_threads(space->pool) > 1;
    for (uint32_t t : tr->changed) {
        uint32_t& round = tr->slots[t].mark;
        if (round == q->rounds) continue;  // changed twice
        round = q->rounds;
        space->triangles.push_back(t);
        if (pooled && twice_area_of(*tr, t) >= LARGE_TWICE_AREA) ++large;
    }
    tr->changed.clear();
    const size_t count = space->triangles.size();
    space->worsts.resize(count);
    const GridTriangulation& scanned = *tr;
    const auto scan = [&](size_t k, int thread) {
        space->worsts[k] = worst_sample(scanned, grid, candidate, blocks, space->triangles[k],
                                        limit, &space->scans[size_t(thread)]);
    };
    if (large >= 2) run_pool_jobs(&space->pool, count, scan);
    else
        for (size_t k = 0; k < count; ++k) scan(k, 0);
    for (size_t k = 0; k < count; ++k) {
        const uint32_t t = space->triangles[k];
        const Worst worst = space->worsts[k];
        tr->slots[t].note = worst.sample;
        if (worst.sample < 0) continue;
        const size_t bucket = bucket_of(worst.error);
        q->buckets[bucket].push_back(QueueEntry{t, q->rounds});
        q->filled[bucket / 64] |= uint64_t(1) << (bucket % 64);
        q->filled_words |= uint64_t(1) << (bucket / 64);
    }
}

// The index of the highest bit set in `bits`, which is not 0.
size_t highest_bit(uint64_t bits) { return 63 - size_t(__builtin_clzll(bits)); }

// Takes a triangle of the worst bucket off the queue, skipping stale entries; false when none
// is left. The rounds are those that requeue_changed marked in tr.
bool pop_worst(const GridTriangulation& tr, TriangleQueue* q, uint32_t* triangle)
{
    while (q->filled_words != 0) {
        const size_t word = highest_bit(q->filled_words);
        const size_t bucket = word * 64 + highest_bit(q->filled[word]);
        std::vector<QueueEntry>& entries = q->buckets[bucket];
        const QueueEntry entry = entries.back();
        entries.pop_back();
        // The next two entries of the bucket are most often the next ones taken: their
        // triangles are asked for now, to be at hand by then.
        for (size_t k = 1; k <= 2 && k <= entries.size(); ++k)
            __builtin_prefetch(&tr.slots[entries[entries.size() - k].triangle]);
        if (entries.empty()) {
            q->filled[word] &= ~(uint64_t(1) << (bucket % 64));
            if (q->filled[word] == 0) q->filled_words &= ~(uint64_t(1) << word);
        }
        if (entry.round == tr.slots[entry.triangle].mark) {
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
    const uint32_t* v = tr.slots[t].start;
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
    std::vector<uint8_t> corners(grid.samples, 0);
    if (grid.halves) {
        const size_t c = grid.columns;
        std::vector<uint8_t> zeros(c - 1, 0), directions(c), used(c);
        for (uint32_t n = 0; n < grid.rows; ++n) {
            outline_row(grid, n, zeros.data(), directions.data(), used.data());
            for (size_t j = 0; j < c; ++j) corners[n * c + j] = is_outline_corner(directions[j]);
        }
    }
    for (size_t s : {size_t(0), size_t(grid.columns - 1), grid.samples - grid.columns,
                     grid.samples - 1})
        corners[s] = 1;
    return corners;
}

std::vector<uint32_t> simplify_room(const HeightGrid& grid, const std::vector<uint8_t>& keep,
                                    double max_error, int scan_threads)
{
    return simplify_room(grid, squares_of_triangles(grid), keep, max_error, scan_threads);
}

std::vector<uint32_t> simplify_room(const HeightGrid& grid, const GridSquares& squares,
                                    const std::vector<uint8_t>& keep, double max_error,
                                    int scan_threads)
{
    return simplify_room(height_field(grid, squares), keep, max_error, scan_threads);
}

std::vector<uint32_t> simplify_room(const HeightField& grid, std::vector<uint8_t> keep,
                                    double max_error, int scan_threads)
{
    if (!grid.halves) return {};
    const double limit = max_error + rounding_tolerance;
    const uint8_t* const halves = grid.halves;
    // The outline's samples are settled along their runs; the others wait for the greedy
    // insertion, as candidates, whose bytes take the place of the vertex bytes once the
    // vertices are known.
    std::vector<uint8_t> candidate;
    const OutlineEnds ends = outline_ends(grid, keep, &candidate);
    keep = std::vector<uint8_t>();
    std::vector<uint32_t> vertices;
    const std::vector<uint32_t> segments =
        outline_segments(grid, ends, limit, &candidate, &vertices);
    vertices.insert(vertices.end(), ends.samples.begin(), ends.samples.end());
    std::sort(vertices.begin(), vertices.end());
    for (const uint32_t s : vertices) candidate[s] = 0;

    GridTriangulation tr;
    start_rectangle(&tr, grid.columns, grid.rows, vertices.size());
    for (const uint32_t s : vertices) insert_point(&tr, s);
    vertices = std::vector<uint32_t>();
    for (size_t i = 0; i < segments.size(); i += 2) {
        constrain_segment(&tr, segments[i], segments[i + 1]);
    }
    restore_delaunay(&tr);
    end_vertex_lookup(&tr);

    const SampleBlocks blocks = sample_blocks(grid, candidate);
    RequeueSpace space;
    // A smaller field has too few large triangles to pay for starting the threads.
    start_job_pool(&space.pool, grid.samples >= (size_t(1) << 20) ? scan_threads : 1);
    space.scans.resize(size_t(job_pool_threads(space.pool)));
    TriangleQueue queue;
    requeue_changed(&tr, grid, candidate, blocks, limit, &space, &queue);
    for (uint32_t t; pop_worst(tr, &queue, &t);) {
        const uint32_t s = uint32_t(tr.slots[t].note);
        // The rows about the new vertex, which the scans of its new triangles read once the
        // flips, each waiting on a neighbour's triangle, are done.
        for (const size_t row : {size_t(s) - grid.columns, size_t(s), size_t(s) + grid.columns}) {
            if (row >= grid.samples) continue;
            __builtin_prefetch(grid.heights + row);
            __builtin_prefetch(candidate.data() + row);
        }
        candidate[s] = 0;
        insert_point_in(&tr, t, s);
        requeue_changed(&tr, grid, candidate, blocks, limit, &space, &queue);
    }

    const bool clockwise = grid.clockwise;
    std::vector<uint32_t> result;
    // At most every triangle: taken at once, the result is not copied as it grows, and its
    // pages are touched only as they fill (each fresh page costs a fault).
    result.reserve(tr.slots.size() * 3);
    for (uint32_t t = 0; t < tr.slots.size(); ++t) {
        if (!is_covered(tr, grid, halves, t)) continue;
        const uint32_t* v = tr.slots[t].start;
        if (clockwise) result.insert(result.end(), {v[0], v[2], v[1]});
        else result.insert(result.end(), {v[0], v[1], v[2]});
    }
    return result;
}
