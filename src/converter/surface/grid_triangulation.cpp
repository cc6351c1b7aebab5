#include "grid_triangulation.h"

#include <cstddef>
#include <utility>

namespace {

// The half-edges after and before e in its triangle, counter-clockwise.
uint32_t next_edge(uint32_t e) { return (e & 3) == 2 ? e - 2 : e + 1; }
uint32_t previous_edge(uint32_t e) { return (e & 3) == 0 ? e + 2 : e - 1; }

// True when sample d lies strictly inside the circle through a, b, c (counter-clockwise).
// The coordinates are below max_grid_side = 2^14, so each product stays below 2^59.
bool in_circle(const GridTriangulation& tr, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    const int64_t dx = column_of(tr, d), dy = row_of(tr, d);
    const int64_t ax = int64_t(column_of(tr, a)) - dx, ay = int64_t(row_of(tr, a)) - dy;
    const int64_t bx = int64_t(column_of(tr, b)) - dx, by = int64_t(row_of(tr, b)) - dy;
    const int64_t cx = int64_t(column_of(tr, c)) - dx, cy = int64_t(row_of(tr, c)) - dy;
    const int64_t a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
    return ax * (by * c2 - cy * b2) - ay * (bx * c2 - cx * b2) + a2 * (bx * cy - cx * by) > 0;
}

// Records e as a half-edge that starts at sample a.
void set_edge_from(GridTriangulation* tr, uint32_t a, uint32_t e)
{
    if (tr->dense_vertices) tr->edge_from[a] = int32_t(e);
    else tr->edge_from_map[a] = int32_t(e);
}

// A half-edge that starts at sample a, or -1 when a is no vertex.
int32_t edge_from(const GridTriangulation& tr, uint32_t a)
{
    if (tr.dense_vertices) return tr.edge_from[a];
    const auto found = tr.edge_from_map.find(a);
    return found == tr.edge_from_map.end() ? -1 : found->second;
}

// The link word of a half-edge whose other half is `other` (-1 on the hull), constrained or
// not.
uint32_t link_word(int32_t other, uint32_t constrained)
{
    return uint32_t(other + 1) * 2 + constrained;
}

// Marks half-edge e constrained (1) or not (0).
void set_constrained(GridTriangulation* tr, uint32_t e, uint32_t constrained)
{
    uint32_t& word = tr->slots[e >> 2].link[e & 3];
    word = (word & ~uint32_t(1)) | constrained;
}

// The link word of half-edge e: the other half of its edge and its constraint.
uint32_t link_word_of(const GridTriangulation& tr, uint32_t e)
{
    return tr.slots[e >> 2].link[e & 3];
}

// The link word of a new, unconstrained edge whose other half is e.
uint32_t inner_edge(uint32_t e) { return link_word(int32_t(e), 0); }

// Gives half-edge e the link word `word`, 0 on the hull, and links the other half of its edge
// back to e with the same constraint: both halves of an edge always carry the same, so `word`
// is the one of the half-edge that e takes the place of, read from its own triangle, and the
// other half is only written. A neighbour's triangle is mostly out of the cache, and a write
// need not wait for it as a read would.
void link(GridTriangulation* tr, uint32_t e, uint32_t word)
{
    tr->slots[e >> 2].link[e & 3] = word;
    if (word < 2) return;
    const uint32_t other = (word >> 1) - 1;
    tr->slots[other >> 2].link[other & 3] = link_word(int32_t(e), word & 1);
}

// Writes triangle a, b, c (counter-clockwise) whose edges ab, bc, ca have the given link words
// into the slot of half-edge `slot`, or into a new slot when slot is -1. Returns its first
// half-edge.
uint32_t put_triangle(GridTriangulation* tr, uint32_t a, uint32_t b, uint32_t c, uint32_t ab,
                      uint32_t bc, uint32_t ca, int32_t slot = -1)
{
    const uint32_t e = slot < 0 ? first_edge(uint32_t(tr->slots.size())) : uint32_t(slot);
    if (slot < 0) tr->slots.emplace_back();
    uint32_t* const start = tr->slots[triangle_of(e)].start;
    start[0] = a, start[1] = b, start[2] = c;
    link(tr, e, ab), link(tr, e + 1, bc), link(tr, e + 2, ca);
    if (tr->tracks_vertices) {
        set_edge_from(tr, a, e);
        set_edge_from(tr, b, e + 1);
        set_edge_from(tr, c, e + 2);
    }
    tr->changed.push_back(triangle_of(e));
    return e;
}

// Replaces the diagonal of the two triangles that share half-edge a by the other diagonal.
// Half-edge a runs from pr to pl in triangle p0, pr, pl; its twin runs from pl to pr in
// triangle pl, pr, p1. The new triangles are t0 = p0, p1, pl and t1 = p1, p0, pr; the edges
// of t0 and t1 away from p0 are t0 + 1 and t1 + 2. Returns t0's and t1's first half-edges.
// Requires a twin of a and the quadrilateral p0, pr, p1, pl strictly convex.
std::pair<uint32_t, uint32_t> flip(GridTriangulation* tr, uint32_t a)
{
    const uint32_t b = uint32_t(twin_of(*tr, a));
    const uint32_t al = next_edge(a), ar = previous_edge(a);
    const uint32_t bl = previous_edge(b), br = next_edge(b);
    const uint32_t p0 = start_of(*tr, ar), pr = start_of(*tr, a), pl = start_of(*tr, al);
    const uint32_t p1 = start_of(*tr, bl);
    const uint32_t hal = link_word_of(*tr, al), har = link_word_of(*tr, ar);
    const uint32_t hbl = link_word_of(*tr, bl), hbr = link_word_of(*tr, br);
    const uint32_t t0 = put_triangle(tr, p0, p1, pl, 0, hbl, hal, int32_t(a & ~3u));
    const uint32_t t1 = put_triangle(tr, p1, p0, pr, inner_edge(t0), har, hbr, int32_t(b & ~3u));
    return {t0, t1};
}

// The flip test of half-edge a: its edge is interior, unconstrained, and the far vertex of
// its twin's triangle lies inside the circle of a's triangle.
bool is_illegal(const GridTriangulation& tr, uint32_t a)
{
    const int32_t b = twin_of(tr, a);
    if (b < 0 || is_constrained(tr, a)) return false;
    return in_circle(tr, start_of(tr, previous_edge(a)), start_of(tr, a),
                     start_of(tr, next_edge(a)),
                     start_of(tr, previous_edge(uint32_t(b))));
}

// Flips half-edge a when it is illegal, then the edges that the flip exposed, away from p0
// (the vertex of a's triangle opposite a), which is the point just inserted.
void legalize(GridTriangulation* tr, uint32_t a)
{
    if (!is_illegal(*tr, a)) return;
    const auto [t0, t1] = flip(tr, a);
    legalize(tr, t0 + 1);
    legalize(tr, t1 + 2);
}

// Adds sample pn, which lies on half-edge a (strictly between its ends), splitting a's
// triangle and its twin's into two each.
void split_edge(GridTriangulation* tr, uint32_t pn, uint32_t a)
{
    const uint32_t al = next_edge(a), ar = previous_edge(a);
    const uint32_t p0 = start_of(*tr, ar), pr = start_of(*tr, a), pl = start_of(*tr, al);
    const uint32_t hal = link_word_of(*tr, al), har = link_word_of(*tr, ar);
    const int32_t b = twin_of(*tr, a);
    const uint32_t constrained = is_constrained(*tr, a);
    if (b < 0) {
        const uint32_t t0 = put_triangle(tr, pn, p0, pr, 0, har, 0, int32_t(a & ~3u));
        const uint32_t t1 = put_triangle(tr, p0, pn, pl, inner_edge(t0), 0, hal);
        legalize(tr, t0 + 1);
        legalize(tr, t1 + 2);
        return;
    }
    const uint32_t bl = previous_edge(uint32_t(b)), br = next_edge(uint32_t(b));
    const uint32_t p1 = start_of(*tr, bl);
    const uint32_t hbl = link_word_of(*tr, bl), hbr = link_word_of(*tr, br);
    const uint32_t t0 = put_triangle(tr, p0, pr, pn, har, 0, 0, int32_t(a & ~3u));
    const uint32_t t1 = put_triangle(tr, pr, p1, pn, hbr, 0, inner_edge(t0 + 1),
                                     int32_t(uint32_t(b) & ~3u));
    const uint32_t t2 = put_triangle(tr, p1, pl, pn, hbl, 0, inner_edge(t1 + 1));
    const uint32_t t3 = put_triangle(tr, pl, p0, pn, hal, inner_edge(t0 + 2), inner_edge(t2 + 1));
    // The two halves of the split edge: pr-pn and pn-pl.
    for (uint32_t e : {t0 + 1, t1 + 2, t2 + 1, t3 + 2}) set_constrained(tr, e, constrained);
    legalize(tr, t0);
    legalize(tr, t1);
    legalize(tr, t2);
    legalize(tr, t3);
}

// A triangle that holds `sample` (inside or on its boundary), found by walking towards it
// from triangle t; in a Delaunay triangulation such a walk never circles. Requires the sample
// inside the rectangle.
uint32_t locate(const GridTriangulation& tr, uint32_t t, uint32_t sample)
{
    const size_t triangles = tr.slots.size();
    for (size_t step = 0; step <= triangles; ++step) {
        bool moved = false;
        for (uint32_t e = first_edge(t); e < first_edge(t) + 3 && !moved; ++e) {
            if (orientation(tr, start_of(tr, e), start_of(tr, next_edge(e)), sample) < 0 &&
                twin_of(tr, e) >= 0) {
                t = triangle_of(uint32_t(twin_of(tr, e)));
                moved = true;
            }
        }
        if (!moved) return t;
    }
    // Not reached in a Delaunay triangulation; a full search keeps it safe all the same.
    for (uint32_t u = 0; u < triangles; ++u) {
        bool inside = true;
        for (uint32_t e = first_edge(u); e < first_edge(u) + 3; ++e) {
            inside = inside &&
                     orientation(tr, start_of(tr, e), start_of(tr, next_edge(e)), sample) >= 0;
        }
        if (inside) return u;
    }
    return t;
}

// Calls visit(e) for the half-edges e that start at sample a, one per triangle around a,
// until visit returns true; returns whether it did. Requires a a vertex.
template <typename Visit>
bool visit_around(const GridTriangulation& tr, uint32_t a, Visit visit)
{
    const uint32_t first = uint32_t(edge_from(tr, a));
    // Counter-clockwise (across the edge that ends at a) until the circle closes or the hull
    // stops it; then clockwise from the first (across the edge that starts at a).
    uint32_t e = first;
    while (true) {
        if (visit(e)) return true;
        const int32_t turn = twin_of(tr, previous_edge(e));
        if (turn < 0) break;
        e = uint32_t(turn);
        if (e == first) return false;
    }
    e = first;
    while (twin_of(tr, e) >= 0) {
        e = next_edge(uint32_t(twin_of(tr, e)));
        if (visit(e)) return true;
    }
    return false;
}

// The half-edge from a to b or from b to a, or -1 when a-b is no edge. Requires a a vertex.
int32_t find_edge(const GridTriangulation& tr, uint32_t a, uint32_t b)
{
    int32_t found = -1;
    visit_around(tr, a, [&](uint32_t e) {
        if (start_of(tr, next_edge(e)) == b) found = int32_t(e);
        if (start_of(tr, previous_edge(e)) == b) found = int32_t(previous_edge(e));
        return found >= 0;
    });
    return found;
}

// True when sample x lies on segment a-b strictly between its ends. Requires x on a-b's line.
bool is_between(const GridTriangulation& tr, uint32_t a, uint32_t b, uint32_t x)
{
    const int64_t c = tr.columns;
    const int64_t ax = a % c, ay = a / c, bx = b % c, by = b / c, xx = x % c, xy = x / c;
    const int64_t along = (xx - ax) * (bx - ax) + (xy - ay) * (by - ay);
    return along > 0 && along < (bx - ax) * (bx - ax) + (by - ay) * (by - ay);
}

}  // namespace

int64_t orientation(const GridTriangulation& tr, uint32_t a, uint32_t b, uint32_t c)
{
    const int64_t ax = column_of(tr, a), ay = row_of(tr, a);
    const int64_t bx = column_of(tr, b), by = row_of(tr, b);
    const int64_t cx = column_of(tr, c), cy = row_of(tr, c);
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

void start_rectangle(GridTriangulation* tr, uint32_t columns, uint32_t rows, size_t vertices)
{
    *tr = GridTriangulation{};
    tr->columns = columns;
    // A map's entry costs some 40 bytes and a lookup far more than an array's.
    tr->dense_vertices = vertices * 16 > size_t(columns) * rows;
    if (tr->dense_vertices) tr->edge_from.assign(size_t(columns) * rows, -1);
    tr->row_multiplier = (uint64_t(1) << 42) / columns + 1;
    // Fewer than two triangles a sample, however many are inserted: taken at once, the arrays
    // never move (their pages are touched only as they fill).
    tr->slots.reserve(2 * size_t(columns) * rows);
    const uint32_t p00 = 0, p10 = columns - 1, p01 = (rows - 1) * columns;
    const uint32_t p11 = p01 + columns - 1;
    const uint32_t t0 = put_triangle(tr, p00, p10, p11, 0, 0, 0);
    put_triangle(tr, p00, p11, p01, inner_edge(t0 + 2), 0, 0);
}

void insert_point(GridTriangulation* tr, uint32_t sample)
{
    if (edge_from(*tr, sample) >= 0) return;
    const uint32_t from = tr->changed.empty() ? 0 : tr->changed.back();
    insert_point_in(tr, locate(*tr, from, sample), sample);
}

void insert_point_in(GridTriangulation* tr, uint32_t t, uint32_t sample)
{
    const uint32_t e0 = first_edge(t), e1 = e0 + 1, e2 = e0 + 2;
    const uint32_t p0 = start_of(*tr, e0), p1 = start_of(*tr, e1), p2 = start_of(*tr, e2);
    if (orientation(*tr, p0, p1, sample) == 0) return split_edge(tr, sample, e0);
    if (orientation(*tr, p1, p2, sample) == 0) return split_edge(tr, sample, e1);
    if (orientation(*tr, p2, p0, sample) == 0) return split_edge(tr, sample, e2);
    const uint32_t h0 = link_word_of(*tr, e0), h1 = link_word_of(*tr, e1);
    const uint32_t h2 = link_word_of(*tr, e2);
    const uint32_t t0 = put_triangle(tr, p0, p1, sample, h0, 0, 0, int32_t(e0));
    const uint32_t t1 = put_triangle(tr, p1, p2, sample, h1, 0, inner_edge(t0 + 1));
    const uint32_t t2 =
        put_triangle(tr, p2, p0, sample, h2, inner_edge(t0 + 2), inner_edge(t1 + 1));
    legalize(tr, t0);
    legalize(tr, t1);
    legalize(tr, t2);
}

void constrain_segment(GridTriangulation* tr, uint32_t a, uint32_t b)
{
    if (find_edge(*tr, a, b) < 0) {
        // The triangle a, x, y around a whose corner at a opens towards b: x right of a-b, y
        // left of it. A vertex on the segment cuts it in two; the outline never has one, but
        // the cut keeps this safe.
        int32_t crossed = -1;
        uint32_t on_segment = a;
        visit_around(*tr, a, [&](uint32_t e) {
            const uint32_t x = start_of(*tr, next_edge(e)), y = start_of(*tr, previous_edge(e));
            for (uint32_t v : {x, y}) {
                if (orientation(*tr, a, b, v) == 0 && is_between(*tr, a, b, v)) on_segment = v;
            }
            if (on_segment == a && orientation(*tr, a, b, x) < 0 &&
                orientation(*tr, a, b, y) > 0) {
                crossed = int32_t(next_edge(e));
            }
            return on_segment != a || crossed >= 0;
        });
        // The edges that cross a-b, each from its right end to its left end, as samples:
        // the flips below renumber half-edges.
        std::vector<std::pair<uint32_t, uint32_t>> crossing;
        while (on_segment == a && crossed >= 0) {
            const uint32_t right = start_of(*tr, uint32_t(crossed));
            crossing.push_back({right, start_of(*tr, next_edge(uint32_t(crossed)))});
            // From left to right.
            const uint32_t beyond = uint32_t(twin_of(*tr, uint32_t(crossed)));
            const uint32_t w = start_of(*tr, previous_edge(beyond));
            if (w == b) break;
            const int64_t side = orientation(*tr, a, b, w);
            if (side == 0) on_segment = w;
            crossed = int32_t(side < 0 ? previous_edge(beyond) : next_edge(beyond));
        }
        if (on_segment != a) {
            constrain_segment(tr, a, on_segment);
            constrain_segment(tr, on_segment, b);
            return;
        }
        // Flip each crossing edge whose two triangles make a convex quadrilateral, and queue
        // the new diagonal again while it still crosses (Sloan's method); a crossing edge of
        // a non-convex quadrilateral waits for its neighbours' flips.
        for (size_t head = 0; head < crossing.size(); ++head) {
            const auto [u, v] = crossing[head];
            const uint32_t edge = uint32_t(find_edge(*tr, u, v));
            const uint32_t other = uint32_t(twin_of(*tr, edge));
            const uint32_t s0 = start_of(*tr, edge), s1 = start_of(*tr, next_edge(edge));
            const uint32_t pa = start_of(*tr, previous_edge(edge));
            const uint32_t qb = start_of(*tr, previous_edge(other));
            if (orientation(*tr, pa, s0, qb) > 0 && orientation(*tr, qb, s1, pa) > 0) {
                flip(tr, edge);
                const int64_t side_p = orientation(*tr, a, b, pa);
                const int64_t side_q = orientation(*tr, a, b, qb);
                if (side_p < 0 && side_q > 0) crossing.push_back({pa, qb});
                if (side_p > 0 && side_q < 0) crossing.push_back({qb, pa});
            } else {
                crossing.push_back({u, v});
            }
        }
    }
    const int32_t edge = find_edge(*tr, a, b);
    if (edge < 0) return;
    set_constrained(tr, uint32_t(edge), 1);
    const int32_t other = twin_of(*tr, uint32_t(edge));
    if (other >= 0) set_constrained(tr, uint32_t(other), 1);
}

void restore_delaunay(GridTriangulation* tr)
{
    std::vector<uint32_t> stack;
    for (uint32_t t = 0; t < tr->slots.size(); ++t) {
        for (uint32_t e = first_edge(t); e < first_edge(t) + 3; ++e)
            if (twin_of(*tr, e) > int32_t(e)) stack.push_back(e);
    }
    while (!stack.empty()) {
        const uint32_t e = stack.back();
        stack.pop_back();
        if (!is_illegal(*tr, e)) continue;
        const auto [t0, t1] = flip(tr, e);
        for (uint32_t outer : {t0 + 1, t0 + 2, t1 + 1, t1 + 2}) stack.push_back(outer);
    }
}

void end_vertex_lookup(GridTriangulation* tr)
{
    tr->edge_from = std::vector<int32_t>();
    tr->edge_from_map = std::unordered_map<uint32_t, int32_t>();
    tr->tracks_vertices = false;
}
