#include "worst_sample.h"

#include "parallel_jobs.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// floor(a / b) for b > 0, without a branch on the sign of a, which follows no pattern.
int64_t floor_div(int64_t a, int64_t b)
{
    const int64_t quotient = a / b;  // rounded towards 0
    return quotient - int64_t((a % b != 0) & (a < 0));
}

// `value` as a float when it is one's range, else 0: for a fit, which any plane serves.
float fit_float(double value) { return std::fabs(value) <= FLT_MAX ? float(value) : 0.0f; }

// The greatest float at most `value`, and the least at least it (-inf and inf past the floats).
float float_below(double value)
{
    if (!(value >= -FLT_MAX)) return -INFINITY;
    if (value > FLT_MAX) return FLT_MAX;
    const float f = float(value);
    return double(f) > value ? std::nextafter(f, -INFINITY) : f;
}
float float_above(double value)
{
    if (!(value <= FLT_MAX)) return INFINITY;
    if (value < -FLT_MAX) return -FLT_MAX;
    const float f = float(value);
    return double(f) < value ? std::nextafter(f, INFINITY) : f;
}

// The samples of block (bj, bn) of `grid`: its first column and row, and how many of each.
struct BlockPlace {
    uint32_t j0, n0, width, height;
};

BlockPlace block_place(const HeightField& grid, uint32_t bj, uint32_t bn)
{
    const uint32_t j0 = bj * BLOCK_SIDE, n0 = bn * BLOCK_SIDE;
    return {j0, n0, std::min(BLOCK_SIDE, grid.columns - j0), std::min(BLOCK_SIDE, grid.rows - n0)};
}

// Sets `fit` to a plane through the candidates of the block at `place` and their spread about
// it: least squares, exact for a block of candidates only; any plane bounds them alike.
void fit_block(const HeightField& grid, const std::vector<uint8_t>& candidate, BlockPlace place,
               BlockFit* fit)
{
    const double centre_j = (double(place.width) - 1) / 2;
    const double centre_n = (double(place.height) - 1) / 2;
    double count = 0, sum = 0, sum_j = 0, sum_n = 0, square_j = 0, square_n = 0;
    for (uint32_t n = 0; n < place.height; ++n) {
        const size_t row = size_t(place.n0 + n) * grid.columns + place.j0;
        const double dn = double(n) - centre_n;
        for (uint32_t j = 0; j < place.width; ++j) {
            const double h = grid.heights[row + j];
            if (!candidate[row + j] || !std::isfinite(h)) continue;
            const double dj = double(j) - centre_j;
            count += 1, sum += h, sum_j += h * dj, sum_n += h * dn;
            square_j += dj * dj, square_n += dn * dn;
        }
    }
    *fit = BlockFit{};
    fit->level = count > 0 ? fit_float(sum / count) : 0.0f;
    fit->slope_j = square_j > 0 ? fit_float(sum_j / square_j) : 0.0f;
    fit->slope_n = square_n > 0 ? fit_float(sum_n / square_n) : 0.0f;
    double low = INFINITY, high = -INFINITY;
    for (uint32_t n = 0; n < place.height; ++n) {
        const size_t row = size_t(place.n0 + n) * grid.columns + place.j0;
        const double dn = double(n) - centre_n;
        for (uint32_t j = 0; j < place.width; ++j) {
            if (!candidate[row + j]) continue;
            const double plane =
                double(fit->level) + double(fit->slope_j) * (double(j) - centre_j) +
                double(fit->slope_n) * dn;
            const double rest = double(grid.heights[row + j]) - plane;
            if (!std::isfinite(rest)) {
                low = -INFINITY, high = INFINITY;
                continue;
            }
            low = std::min(low, rest), high = std::max(high, rest);
        }
    }
    if (low > high) return;  // no candidate
    fit->low = float_below(low);
    fit->high = float_above(high);
}

// An upper bound on |height - plane| over the candidates of block (bj, bn), where the plane is
// c0 + gx j + gy n, or -inf when the block holds none. `magnitude` bounds the size of the terms
// that the scan adds to find an error, whose rounding the bound must cover too.
double block_bound(const HeightField& grid, const SampleBlocks& blocks, uint32_t bj, uint32_t bn,
                   double c0, double gx, double gy, double magnitude)
{
    const BlockFit& fit = blocks.fits[size_t(bn) * blocks.columns + bj];
    if (fit.low > fit.high) return -INFINITY;
    const BlockPlace place = block_place(grid, bj, bn);
    const double half_j = (double(place.width) - 1) / 2, half_n = (double(place.height) - 1) / 2;
    // height - plane = (height - fit) + (fit - plane), and fit - plane, linear, lies within
    // `spread` of its value at the centre.
    const double gap =
        double(fit.level) - (c0 + gx * (place.j0 + half_j) + gy * (place.n0 + half_n));
    const double spread = std::fabs(double(fit.slope_j) - gx) * half_j +
                          std::fabs(double(fit.slope_n) - gy) * half_n;
    const double bound = std::max(double(fit.high) + gap, -double(fit.low) - gap) + spread;
    // A margin far beyond the rounding of either computation.
    return bound + 1e-9 * (magnitude + std::fabs(gap) + std::fabs(double(fit.low)) +
                           std::fabs(double(fit.high)) + spread);
}

// Takes into `worst` the candidates among samples row + low to row + high (j = low to high)
// farther than it from the plane base + gx j, the first in sample order of equally far ones,
// also against a sample that `worst` holds already. Two passes, both without branches in the
// loop: the largest error of the row first, and only when it beats the worst so far, the first
// sample with it. The errors are computed alike in both, so the sample is the one a single
// pass that keeps the first of equally far ones finds.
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
    const bool ties = largest == worst->error && worst->sample >= 0;
    if (!(largest > worst->error) && !ties) return;
    j = low;
    while (error_at(j, double(j)) != largest) ++j;
    const int32_t sample = int32_t(row + size_t(j));
    if (ties && sample > worst->sample) return;
    worst->error = largest, worst->sample = sample;
}

// Takes into `worst` the candidate farthest from the plane, the first in sample order of
// equally far ones, among the samples of rows row_low to row_high between space->low and
// space->high, when it lies farther than worst->error: one pass in sample order, for a small
// triangle, whose rows hold a few samples each. Each error is the one scan_row computes, so
// the sample is the one it would take.
void scan_small(const HeightField& grid, const std::vector<uint8_t>& candidate,
                int64_t row_low, int64_t row_high, double h0, int64_t x0, int64_t y0,
                double gx, double gy, const ScanSpace& space, Worst* worst)
{
    double largest = worst->error;
    int64_t found = -1;
    for (int64_t n = row_low; n <= row_high; ++n) {
        const size_t row = size_t(n) * grid.columns;
        const float* const heights = grid.heights + row;
        const uint8_t* const candidates = candidate.data() + row;
        const double base = h0 + gy * double(n - y0) - gx * double(x0);
        const int64_t low = space.low[size_t(n - row_low)];
        const int64_t high = space.high[size_t(n - row_low)];
        // The column as a double counting up by one, as scan_row has it, and a sample that is
        // no candidate left out by a test, not by an error times 0: the same samples win, as
        // the floor is at least 0 and an error of 0 never beats it.
        double column = double(low);
        for (int64_t j = low; j <= high; ++j, column += 1) {
            const double error = std::fabs(base + gx * column - double(heights[j]));
            if ((error > largest) & (candidates[j] != 0))
                largest = error, found = int64_t(row) + j;
        }
    }
    if (found >= 0) worst->error = largest, worst->sample = int32_t(found);
}

// Moves the floor of a quotient by divisor d (its `quotient` and `remainder`, 0 <= remainder
// < d) one row on, the dividend growing by step * d + step_remainder (0 <= step_remainder < d).
// Without a branch: whether the remainder carries follows the edge's slope, which no predictor
// learns on short rows.
inline void carry_step(int64_t d, int64_t step, int64_t step_remainder, int64_t* quotient,
                       int64_t* remainder)
{
    const int64_t sum = *remainder + step_remainder;
    const int64_t carry = int64_t(sum >= d);
    *remainder = sum - (d & -carry);
    *quotient += step + carry;
}

// One edge of a triangle as triangle_spans walks it down the rows: the floor of a quotient by
// `divisor`, carried from row to row.
struct EdgeWalk {
    int64_t divisor, quotient, remainder, step, step_remainder;
};

// Writes the spans of `count` rows at `low` and `high`, from column `left` to `right` cut by
// the LOWS edges of `lows` (each a first column of -quotient) and the HIGHS edges of `highs`
// (each a last column of quotient); a row n with level_dx (n - level_y) < 0 holds none.
template <int LOWS, int HIGHS>
void walk_spans(EdgeWalk* lows, EdgeWalk* highs, int64_t left, int64_t right, int64_t level_dx,
                int64_t level_y, int64_t row_low, size_t count, int64_t* low, int64_t* high)
{
    for (size_t i = 0; i < count; ++i) {
        int64_t first = left, last = right;
        for (int k = 0; k < LOWS; ++k) {
            EdgeWalk& e = lows[k];
            first = std::max(first, -e.quotient);
            carry_step(e.divisor, e.step, e.step_remainder, &e.quotient, &e.remainder);
        }
        for (int k = 0; k < HIGHS; ++k) {
            EdgeWalk& e = highs[k];
            last = std::min(last, e.quotient);
            carry_step(e.divisor, e.step, e.step_remainder, &e.quotient, &e.remainder);
        }
        const bool empty = level_dx * (row_low + int64_t(i) - level_y) < 0;
        low[i] = first;
        high[i] = empty ? first - 1 : last;
    }
}

// Sets space->low[n - row_low] and space->high[n - row_low] to the first and last column of
// the samples of the triangle with corners (x[k], y[k]), counter-clockwise, in each row n from
// row_low to row_high; high < low where a row holds none. Each edge bounds the columns by a
// floor of a quotient that grows by a fixed step from row to row: its quotient and remainder
// are carried along, which costs two divisions an edge instead of one a row. All edges in one
// walk down the rows, without a branch: the rows of most triangles are a few samples long, and
// a branch that a row's edges take one way or the other is mostly guessed wrong.
void triangle_spans(const int64_t* x, const int64_t* y, int64_t row_low, int64_t row_high,
                    ScanSpace* space)
{
    const size_t count = size_t(row_high - row_low + 1);
    if (space->low.size() < count) space->low.resize(count), space->high.resize(count);
    int64_t* const low = space->low.data();
    int64_t* const high = space->high.data();
    const int64_t left = std::min({x[0], x[1], x[2]}), right = std::max({x[0], x[1], x[2]});
    EdgeWalk lows[3], highs[3];
    int low_count = 0, high_count = 0, levels = 0;
    // A level edge keeps the rows n with dx (n - y) >= 0; the others hold no sample.
    int64_t level_dx = 0, level_y = 0;
    for (int k = 0; k < 3; ++k) {
        const int k1 = (k + 1) % 3;
        // The edge keeps the samples with rest - dy j >= 0, rest = dx (n - y[k]) + dy x[k].
        const int64_t dx = x[k1] - x[k], dy = y[k1] - y[k];
        if (dy == 0) {
            level_dx = dx, level_y = y[k], ++levels;
            continue;
        }
        // floor((rest + dx i) / |dy|) for row row_low + i.
        const int64_t rest = dx * (row_low - y[k]) + dy * x[k];
        const int64_t d = dy < 0 ? -dy : dy;
        EdgeWalk& e = dy < 0 ? lows[low_count++] : highs[high_count++];
        e.divisor = d;
        e.quotient = floor_div(rest, d), e.remainder = rest - e.quotient * d;
        e.step = floor_div(dx, d), e.step_remainder = dx - e.step * d;
    }
    if (levels <= 1) {
        const auto walk = [&](auto walker) {
            walker(lows, highs, left, right, level_dx, level_y, row_low, count, low, high);
        };
        if (low_count == 1 && high_count == 2) return walk(walk_spans<1, 2>);
        if (low_count == 2 && high_count == 1) return walk(walk_spans<2, 1>);
        if (low_count == 1 && high_count == 1) return walk(walk_spans<1, 1>);
    }
    // Any other triangle (none of the triangulation's): every edge one after another.
    for (size_t i = 0; i < count; ++i) low[i] = left, high[i] = right;
    for (int k = 0; k < low_count; ++k) {
        for (size_t i = 0; i < count; ++i) {
            low[i] = std::max(low[i], -lows[k].quotient);
            carry_step(lows[k].divisor, lows[k].step, lows[k].step_remainder, &lows[k].quotient,
                       &lows[k].remainder);
        }
    }
    for (int k = 0; k < high_count; ++k) {
        for (size_t i = 0; i < count; ++i) {
            high[i] = std::min(high[i], highs[k].quotient);
            carry_step(highs[k].divisor, highs[k].step, highs[k].step_remainder,
                       &highs[k].quotient, &highs[k].remainder);
        }
    }
    for (int k = 0; k < 3; ++k) {
        const int k1 = (k + 1) % 3;
        if (y[k1] != y[k]) continue;
        for (size_t i = 0; i < count; ++i)
            if ((x[k1] - x[k]) * (row_low + int64_t(i) - y[k]) < 0) high[i] = low[i] - 1;
    }
}

}  // namespace

SampleBlocks sample_blocks(const HeightField& grid, const std::vector<uint8_t>& candidate)
{
    SampleBlocks blocks;
    blocks.columns = (grid.columns + BLOCK_SIDE - 1) / BLOCK_SIDE;
    blocks.rows = (grid.rows + BLOCK_SIDE - 1) / BLOCK_SIDE;
    blocks.fits.resize(size_t(blocks.columns) * blocks.rows);
    // Bands of block rows on up to 8 threads, for a grid large enough to be worth them.
    const uint32_t bands = grid.samples >= (size_t(1) << 20) ? std::min(blocks.rows, 32u) : 1;
    run_jobs(bands, 8, [&](size_t band) {
        for (uint32_t bn = uint32_t(band); bn < blocks.rows; bn += bands)
            for (uint32_t bj = 0; bj < blocks.columns; ++bj)
                fit_block(grid, candidate, block_place(grid, bj, bn),
                          &blocks.fits[size_t(bn) * blocks.columns + bj]);
    });
    return blocks;
}

Worst worst_sample(const GridTriangulation& tr, const HeightField& grid,
                   const std::vector<uint8_t>& candidate, const SampleBlocks& blocks, uint32_t t,
                   double floor, ScanSpace* space)
{
    const uint32_t* v = tr.slots[t].start;
    int64_t x[3], y[3];
    for (int k = 0; k < 3; ++k) x[k] = column_of(tr, v[k]), y[k] = row_of(tr, v[k]);
    const int64_t x1 = x[1] - x[0], y1 = y[1] - y[0], x2 = x[2] - x[0], y2 = y[2] - y[0];
    const int64_t twice_area = x1 * y2 - y1 * x2;
    Worst worst{-1, floor};
    // By Pick's theorem a triangle of twice the area 1 holds no sample but its corners: most
    // triangles of a field that keeps nearly every sample end up so.
    if (twice_area == 1) return worst;
    double h[3];
    for (int k = 0; k < 3; ++k) h[k] = grid.heights[v[k]];
    // The plane h = h0 + gx (j - x0) + gy (n - y0).
    const double area = double(twice_area);
    const double gx = ((h[1] - h[0]) * double(y2) - (h[2] - h[0]) * double(y1)) / area;
    const double gy = ((h[2] - h[0]) * double(x1) - (h[1] - h[0]) * double(x2)) / area;
    const auto row_base = [&](int64_t n) {
        return h[0] + gy * double(n - y[0]) - gx * double(x[0]);
    };
    if (twice_area == 2) {
        // Then its one sample besides the corners is the middle of the edge whose ends lie an
        // even number of columns and of rows apart (Pick's theorem again): no rows to bound.
        for (int k = 0; k < 3; ++k) {
            const int k1 = (k + 1) % 3;
            if ((x[k1] - x[k]) % 2 != 0 || (y[k1] - y[k]) % 2 != 0) continue;
            const int64_t j = (x[k] + x[k1]) / 2, n = (y[k] + y[k1]) / 2;
            scan_row(grid, candidate, size_t(n) * grid.columns, j, j, row_base(n), gx, &worst);
        }
        return worst;
    }
    const int64_t row_low = std::min({y[0], y[1], y[2]}), row_high = std::max({y[0], y[1], y[2]});
    triangle_spans(x, y, row_low, row_high, space);
    const auto scan_rows = [&](int64_t first, int64_t last, int64_t left, int64_t right) {
        for (int64_t n = first; n <= last; ++n) {
            const int64_t low = std::max(left, space->low[size_t(n - row_low)]);
            const int64_t high = std::min(right, space->high[size_t(n - row_low)]);
            if (low > high) continue;
            scan_row(grid, candidate, size_t(n) * grid.columns, low, high, row_base(n), gx,
                     &worst);
        }
    };
    const double c0 = h[0] - gx * double(x[0]) - gy * double(y[0]);
    const bool by_blocks = row_high - row_low >= int64_t(2 * BLOCK_SIDE) &&
                           twice_area >= int64_t(8 * BLOCK_SIDE * BLOCK_SIDE) &&
                           std::isfinite(c0) && std::isfinite(gx) && std::isfinite(gy);
    if (!by_blocks) {
        // The rows' first samples, each in a line of its own, all asked for at once (a large
        // triangle's blocks mostly go unscanned, and so would most of its rows).
        for (int64_t n = row_low; n <= row_high; ++n) {
            const size_t first =
                size_t(n) * grid.columns + size_t(space->low[size_t(n - row_low)]);
            __builtin_prefetch(grid.heights + first);
            __builtin_prefetch(candidate.data() + first);
        }
        scan_small(grid, candidate, row_low, row_high, h[0], x[0], y[0], gx, gy, *space, &worst);
        return worst;
    }
    const double magnitude = std::fabs(h[0]) + (std::fabs(gx) + std::fabs(gy)) *
                                                   (double(grid.columns) + double(grid.rows)) + 1;
    space->blocks.clear();
    space->bounds.clear();
    size_t top = 0;
    constexpr int64_t B = BLOCK_SIDE;
    for (int64_t bn = row_low / B; bn <= row_high / B; ++bn) {
        const int64_t first = std::max(row_low, bn * B), last = std::min(row_high, bn * B + B - 1);
        int64_t left = INT64_MAX, right = INT64_MIN;
        for (int64_t n = first; n <= last; ++n) {
            const int64_t low = space->low[size_t(n - row_low)];
            const int64_t high = space->high[size_t(n - row_low)];
            if (low > high) continue;
            left = std::min(left, low), right = std::max(right, high);
        }
        if (left > right) continue;
        for (int64_t bj = left / B; bj <= right / B; ++bj) {
            const double bound =
                block_bound(grid, blocks, uint32_t(bj), uint32_t(bn), c0, gx, gy, magnitude);
            if (!(bound > floor)) continue;
            if (space->blocks.empty() || bound > space->bounds[top]) top = space->blocks.size();
            space->blocks.push_back(uint32_t(bn) * blocks.columns + uint32_t(bj));
            space->bounds.push_back(bound);
        }
    }
    // The most promising block first, then in order those that may still hold a worse sample.
    const auto scan_block = [&](size_t k) {
        const int64_t bj = space->blocks[k] % blocks.columns;
        const int64_t bn = space->blocks[k] / blocks.columns;
        scan_rows(std::max(row_low, bn * B), std::min(row_high, bn * B + B - 1), bj * B,
                  bj * B + B - 1);
    };
    if (space->blocks.empty()) return worst;
    scan_block(top);
    for (size_t k = 0; k < space->blocks.size(); ++k) {
        if (k == top || space->bounds[k] < worst.error) continue;
        scan_block(k);
    }
    return worst;
}
