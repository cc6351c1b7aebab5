// libFuzzer target of the height simplifier, checked against its promises, not only for
// crashes: a small grid with holes, heights, a bound, a winding and samples to keep, all drawn
// from the input, go through simplify_room, and the result is judged with arithmetic of this
// file's own (exact integer geometry in grid units, heights in doubles):
//   - every sample the full mesh uses lies under the result, within the bound of every result
//     triangle over it;
//   - the result covers the same ground: the same area, and at probe points throughout every
//     square as many result triangles as full-mesh halves (0 or 1);
//   - every result triangle runs as the full mesh's do;
//   - every kept sample that the full mesh uses is a vertex of the result.
// A broken promise prints what and where, and aborts.
//
// The input, bytes past its end read as 0:
//   0     columns - 2 (mod 9: 2 to 10 columns)
//   1     rows - 2 (mod 9)
//   2     bit 0: the full mesh runs clockwise in (j, n); bit 1: whole heights 0 to 7 (ties and
//         planes), else fine ones, a signed byte in 32nds
//   3, 4  the bound, a little-endian word mod 8192 in 2048ths (0 to 4): with heights in 32nds,
//         many samples lie exactly at it or a step beyond
//   then  one byte per square, row by row: its halves (byte mod 8 of ".#/abcd#", as in
//         tests/height_simplifier_test.cpp's pictures)
//   then  one byte per sample, row by row: its height
//   then  one bit per sample, from bit 0 of the first byte: kept
// The seeds in fuzz/simplifier_corpus are inputs of this layout written by hand.
#include "height_simplifier.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <vector>

namespace {

// The input's bytes, 0 past its end.
struct Input {
    const uint8_t* data;
    size_t size;
    uint8_t at(size_t k) const { return k < size ? data[k] : 0; }
};

// Says what broke and where, then ends the run as libFuzzer wants a finding ended.
[[noreturn]] void broken(const char* what, long j, long n, double detail)
{
    std::fprintf(stderr, "simplifier_fuzzer: %s at (%ld, %ld): %.17g\n", what, j, n, detail);
    std::abort();
}

struct Point {
    int64_t x, y;
};

// Twice the signed area of a, b, c: positive when they run counter-clockwise (y up).
int64_t orient(Point a, Point b, Point c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// The grid, its full mesh (halves of squares, all wound as `clockwise` says) and the keep
// bytes that the input describes.
struct Case {
    HeightGrid grid;
    std::vector<uint8_t> halves;  // per square, bit k: the half without corner k (pp, pc, cp, cc)
    std::vector<uint8_t> keep;
    double max_error = 0;
    bool clockwise = false;
};

Case decode(const Input& in)
{
    Case c;
    HeightGrid& g = c.grid;
    g.columns = 2 + in.at(0) % 9;
    g.rows = 2 + in.at(1) % 9;
    c.clockwise = in.at(2) & 1;
    const bool whole = in.at(2) & 2;
    c.max_error = double((in.at(3) | in.at(4) << 8) % 8192) / 2048;
    const size_t squares = size_t(g.columns - 1) * (g.rows - 1);
    const size_t samples = size_t(g.columns) * g.rows;
    const char kinds[] = ".#/abcd#";
    c.halves.assign(squares, 0);
    for (uint32_t n = 0; n + 1 < g.rows; ++n) {
        for (uint32_t j = 0; j + 1 < g.columns; ++j) {
            const uint32_t pp = n * g.columns + j, pc = pp + 1, cp = pp + g.columns, cc = cp + 1;
            const auto add = [&](uint32_t a, uint32_t b, uint32_t d) {
                if (c.clockwise) std::swap(b, d);
                g.triangles.insert(g.triangles.end(), {a, b, d});
            };
            uint8_t& bits = c.halves[n * (g.columns - 1) + j];
            switch (kinds[in.at(5 + n * (g.columns - 1) + j) % 8]) {
            case '#': add(pp, pc, cc), add(pp, cc, cp), bits = 4 | 2; break;
            case '/': add(pp, pc, cp), add(pc, cc, cp), bits = 8 | 1; break;
            case 'a': add(pc, cc, cp), bits = 1; break;
            case 'b': add(pp, cc, cp), bits = 2; break;
            case 'c': add(pp, pc, cc), bits = 4; break;
            case 'd': add(pp, pc, cp), bits = 8; break;
            default: break;
            }
        }
    }
    for (size_t s = 0; s < samples; ++s) {
        const uint8_t b = in.at(5 + squares + s);
        g.heights.push_back(whole ? float(b % 8) : float(int8_t(b)) / 32);
    }
    for (size_t s = 0; s < samples; ++s)
        c.keep.push_back((in.at(5 + squares + samples + s / 8) >> (s % 8)) & 1);
    return c;
}

// Checks the result against the promises listed at the top; aborts on the first broken one.
void check(const Case& c, const std::vector<uint32_t>& result)
{
    const HeightGrid& g = c.grid;
    const size_t samples = g.heights.size();
    const auto point = [&](uint32_t s, int64_t scale) {
        return Point{int64_t(s % g.columns) * scale, int64_t(s / g.columns) * scale};
    };
    if (result.size() % 3 != 0) broken("a partial triangle", 0, 0, double(result.size()));
    for (const uint32_t s : result)
        if (s >= samples) broken("a vertex outside the grid", 0, 0, s);

    // The winding, and the area in halves of a square.
    const int64_t sign = c.clockwise ? -1 : 1;
    int64_t area = 0;
    for (size_t t = 0; t < result.size(); t += 3) {
        const Point a = point(result[t], 1), b = point(result[t + 1], 1);
        const Point d = point(result[t + 2], 1);
        const int64_t twice = orient(a, b, d);
        if (twice * sign <= 0)
            broken("a triangle wound the other way or flat", a.x, a.y, double(twice));
        area += twice * sign;
    }
    if (area != int64_t(g.triangles.size() / 3))
        broken("another area, in halves of a square", 0, 0, double(area));

    // Probe points at sixths of a square, off both diagonals: inside one half of the full
    // mesh or none, and so inside as many result triangles, or on one's edge (then skipped).
    // Each triangle counts itself at the probes of its box.
    constexpr int64_t M = 6;
    const int64_t probe_columns = int64_t(g.columns - 1) * M;
    const int64_t probe_rows = int64_t(g.rows - 1) * M;
    std::vector<uint8_t> inside(size_t(probe_columns * probe_rows), 0), on_edge(inside.size(), 0);
    for (size_t t = 0; t < result.size(); t += 3) {
        const Point v0 = point(result[t], M), v1 = point(result[t + 1], M),
                    v2 = point(result[t + 2], M);
        const int64_t x0 = std::min({v0.x, v1.x, v2.x}), x1 = std::max({v0.x, v1.x, v2.x});
        const int64_t y0 = std::min({v0.y, v1.y, v2.y}), y1 = std::max({v0.y, v1.y, v2.y});
        for (int64_t y = y0; y < y1; ++y) {
            for (int64_t x = x0; x < x1; ++x) {
                const Point p{x, y};
                const int64_t e0 = orient(v0, v1, p) * sign, e1 = orient(v1, v2, p) * sign,
                              e2 = orient(v2, v0, p) * sign;
                const size_t k = size_t(y * probe_columns + x);
                if (e0 > 0 && e1 > 0 && e2 > 0) ++inside[k];
                else if (e0 >= 0 && e1 >= 0 && e2 >= 0) on_edge[k] = 1;
            }
        }
    }
    for (uint32_t n = 0; n + 1 < g.rows; ++n) {
        for (uint32_t j = 0; j + 1 < g.columns; ++j) {
            const uint8_t bits = c.halves[n * (g.columns - 1) + j];
            for (int64_t a = 1; a < M; ++a) {
                for (int64_t b = 1; b < M; ++b) {
                    if (a == b || a + b == M) continue;
                    // Halves by the corner they leave out: pp, pc, cp, cc.
                    const int full = ((bits & 1) && a + b > M) + ((bits & 2) && b > a) +
                                     ((bits & 4) && a > b) + ((bits & 8) && a + b < M);
                    const int64_t x = int64_t(j) * M + a, y = int64_t(n) * M + b;
                    const size_t k = size_t(y * probe_columns + x);
                    if (!on_edge[k] && inside[k] != full)
                        broken("result triangles over a point, not the full mesh's", x, y,
                               double(inside[k]));
                }
            }
        }
    }

    // The bound at every sample the full mesh uses, against every result triangle over it.
    std::vector<uint8_t> used(samples, 0), vertex(samples, 0);
    for (const uint32_t s : g.triangles) used[s] = 1;
    for (const uint32_t s : result) vertex[s] = 1;
    for (uint32_t s = 0; s < samples; ++s) {
        if (!used[s]) continue;
        if (c.keep[s] && !vertex[s])
            broken("a kept sample no vertex", s % g.columns, s / g.columns, 0);
        const Point p = point(s, 1);
        bool covered = false;
        for (size_t t = 0; t < result.size(); t += 3) {
            const uint32_t* v = &result[t];
            const Point v0 = point(v[0], 1), v1 = point(v[1], 1), v2 = point(v[2], 1);
            const int64_t w0 = orient(p, v1, v2) * sign, w1 = orient(v0, p, v2) * sign,
                          w2 = orient(v0, v1, p) * sign;
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            covered = true;
            const double height = (double(w0) * g.heights[v[0]] + double(w1) * g.heights[v[1]] +
                                   double(w2) * g.heights[v[2]]) /
                                  double(w0 + w1 + w2);
            // Rounding in the line above is below 1e-14 at these heights; 1e-7 leaves room for
            // the simplifier's own, and is far below any step of a height or of the bound.
            const double error = std::fabs(height - double(g.heights[s]));
            if (error > c.max_error + 1e-7)
                broken("a sample beyond the bound", p.x, p.y, error - c.max_error);
        }
        if (!covered) broken("a sample under no triangle", p.x, p.y, 0);
    }
}

}  // namespace

// `data` holds `size` bytes of any value; returns 0 as libFuzzer expects.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Case c = decode(Input{data, size});
    if (!is_height_grid(c.grid)) broken("the fuzzer's own grid refused", 0, 0, 0);
    check(c, simplify_room(c.grid, c.keep, c.max_error));
    return 0;
}
