#include "grid_triangulation.h"
#include "height_simplifier.h"
#include "worst_sample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// The worst candidate under triangle t by looking at every sample of its bounding box: inside
// or on the boundary by the signs of the edges, its error computed as the scans compute it,
// the first in sample order of equally far ones beyond `floor`.
Worst every_sample_worst(const GridTriangulation& tr, const HeightField& grid,
                         const std::vector<uint8_t>& candidate, uint32_t t, double floor)
{
    const uint32_t* v = tr.slots[t].start;
    int64_t x[3], y[3];
    double h[3];
    for (int k = 0; k < 3; ++k)
        x[k] = column_of(tr, v[k]), y[k] = row_of(tr, v[k]), h[k] = grid.heights[v[k]];
    const int64_t x1 = x[1] - x[0], y1 = y[1] - y[0], x2 = x[2] - x[0], y2 = y[2] - y[0];
    const double area = double(x1 * y2 - y1 * x2);
    const double gx = ((h[1] - h[0]) * double(y2) - (h[2] - h[0]) * double(y1)) / area;
    const double gy = ((h[2] - h[0]) * double(x1) - (h[1] - h[0]) * double(x2)) / area;
    Worst worst{-1, floor};
    for (int64_t n = std::min({y[0], y[1], y[2]}); n <= std::max({y[0], y[1], y[2]}); ++n) {
        for (int64_t j = std::min({x[0], x[1], x[2]}); j <= std::max({x[0], x[1], x[2]}); ++j) {
            bool inside = true;
            for (int k = 0; k < 3; ++k) {
                const int k1 = (k + 1) % 3;
                inside = inside &&
                         (x[k1] - x[k]) * (n - y[k]) - (y[k1] - y[k]) * (j - x[k]) >= 0;
            }
            const size_t s = size_t(n) * grid.columns + size_t(j);
            if (!inside || !candidate[s]) continue;
            const double base = h[0] + gy * double(n - y[0]) - gx * double(x[0]);
            const double error = std::fabs(base + gx * double(j) - double(grid.heights[s]));
            if (error > worst.error) worst.error = error, worst.sample = int32_t(s);
        }
    }
    return worst;
}

}  // namespace

// Triangulations of a few random vertices on grids from 2 x 2 up to long thin ones and one of
// 260 x 190, whose large triangles are scanned by blocks: every triangle's worst sample is the
// one a look at every sample finds, its error to the bit.
TEST(WorstSample, EveryTriangleAsEverySampleSeesIt)
{
    std::mt19937 random(77);
    for (int round = 0; round < 300; ++round) {
        const bool large = round % 50 == 0;
        const uint32_t columns = large ? 260 : 2 + random() % (round % 3 == 0 ? 90 : 20);
        const uint32_t rows = large ? 190 : 2 + random() % (round % 3 == 1 ? 90 : 20);
        std::vector<float> heights(size_t(columns) * rows);
        const int kind = round % 4;
        for (size_t s = 0; s < heights.size(); ++s) {
            const double j = double(s % columns), n = double(s / columns);
            // Whole heights tie; a plane gives errors of a few roundings; -127 is transparent.
            heights[s] = kind == 0   ? float(random() % 5)
                         : kind == 1 ? float(0.25 * j - 0.5 * n)
                         : kind == 2 ? (random() % 3 == 0 ? -127.0f : float(random() % 255) - 127)
                                     : float(std::sin(j / 7) * std::cos(n / 5) * 50);
        }
        HeightField grid;
        grid.columns = columns, grid.rows = rows, grid.samples = heights.size();
        grid.heights = heights.data();
        std::vector<uint8_t> candidate(heights.size());
        for (uint8_t& c : candidate) c = random() % 4 != 0;
        GridTriangulation tr;
        const size_t points = large ? 40 : random() % 12;
        start_rectangle(&tr, columns, rows, points + 4);
        for (size_t k = 0; k < points; ++k) insert_point(&tr, uint32_t(random() % heights.size()));
        for (const TriangleSlot& slot : tr.slots)
            for (const uint32_t s : slot.start) candidate[s] = 0;
        const SampleBlocks blocks = sample_blocks(grid, candidate);
        ScanSpace space;
        for (uint32_t t = 0; t < tr.slots.size(); ++t) {
            for (const double floor : {0.0, 0.5, 3.0}) {
                const Worst found = worst_sample(tr, grid, candidate, blocks, t, floor, &space);
                const Worst seen = every_sample_worst(tr, grid, candidate, t, floor);
                ASSERT_EQ(found.sample, seen.sample)
                    << columns << " x " << rows << " round " << round << " triangle " << t;
                ASSERT_EQ(found.error, seen.error) << "round " << round << " triangle " << t;
            }
        }
    }
}
