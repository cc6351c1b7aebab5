#include "surface_checks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A 3 x 3 grid of samples at spacing 0.1 (not exact in binary), heights h(j, n), with its four
// squares cut along the pp-cc diagonal, counter-clockwise seen from above.
Surface small_grid(double (*h)(int, int))
{
    Surface s;
    for (int n = 0; n < 3; ++n) {
        for (int j = 0; j < 3; ++j) s.xyz.insert(s.xyz.end(), {0.1 * j, h(j, n), 0.1 * n});
    }
    for (uint32_t n = 1; n < 3; ++n) {
        for (uint32_t j = 1; j < 3; ++j) {
            const uint32_t pp = (n - 1) * 3 + j - 1, pc = pp + 1, cp = pp + 3, cc = pp + 4;
            s.triangles.insert(s.triangles.end(), {pp, cp, cc, pp, cc, pc});
        }
    }
    return s;
}

// The four corners of the grid above as two triangles.
Surface two_triangles(double (*h)(int, int))
{
    Surface s;
    s.xyz = {0, h(0, 0), 0, 0.2, h(2, 0), 0, 0, h(0, 2), 0.2, 0.2, h(2, 2), 0.2};
    s.triangles = {0, 2, 3, 0, 3, 1};
    return s;
}

double plane(int j, int n) { return 1.0 + 2 * j - 3 * n; }
double bump(int j, int n) { return j == 1 && n == 1 ? 5.0 : plane(j, n); }

TEST(SurfaceChecks, VerticalErrorAtEverySample)
{
    const Surface flat = two_triangles(plane);
    EXPECT_NEAR(worst_vertical_error(small_grid(plane), flat), 0, 1e-12);
    // The bump sits 5 - plane(1, 1) = 5 above the plane; edge samples lie on it.
    EXPECT_NEAR(worst_vertical_error(small_grid(bump), flat), 5 - plane(1, 1), 1e-12);
    Surface half = flat;
    half.triangles.resize(3);
    EXPECT_TRUE(std::isinf(worst_vertical_error(small_grid(plane), half)));
}

TEST(SurfaceChecks, GroundWindingAndJunctions)
{
    const Surface full = small_grid(plane), simplified = two_triangles(plane);
    EXPECT_EQ(ground_difference(full, simplified), "");
    EXPECT_EQ(winding(full), 1);
    EXPECT_EQ(winding(simplified), 1);
    EXPECT_EQ(t_junctions(full), "");

    Surface missing = full;  // without square (1, 1)'s upper half
    missing.triangles.erase(missing.triangles.end() - 3, missing.triangles.end());
    EXPECT_NE(ground_difference(full, missing), "");
    EXPECT_NE(ground_difference(missing, simplified), "");

    Surface doubled = simplified;  // a triangle twice: inside the ground, but too much area
    doubled.triangles.insert(doubled.triangles.end(), {0, 2, 3});
    EXPECT_NE(ground_difference(full, doubled), "");

    Surface mixed = simplified;
    std::swap(mixed.triangles[1], mixed.triangles[2]);
    EXPECT_EQ(winding(mixed), 0);
    std::swap(mixed.triangles[4], mixed.triangles[5]);
    EXPECT_EQ(winding(mixed), -1);

    // The full grid's left half beside the simplified right half: the samples at x = 0.1 lie
    // inside the right half's long edges.
    Surface joined = full;
    const uint32_t base = uint32_t(joined.xyz.size() / 3);
    joined.xyz.insert(joined.xyz.end(), {0.1, 0, 0, 0.2, 0, 0, 0.1, 0, 0.2, 0.2, 0, 0.2});
    joined.triangles = {0, 3, 4, 0, 4, 1, 3, 6, 7, 3, 7, 4};
    joined.triangles.insert(joined.triangles.end(),
                            {base, base + 2, base + 3, base, base + 3, base + 1});
    EXPECT_NE(t_junctions(joined), "");
    joined.triangles.resize(12);
    EXPECT_EQ(t_junctions(joined), "");
}

}  // namespace
