// The simplifier judged by surface_checks: each result against its full mesh, in world
// coordinates, never against the simplifier's own reasoning.
#include "height_simplifier.h"
#include "surface_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// World positions: x = scale j, z = scale n, so that a grid step of one is not assumed.
constexpr double scale = 0.5;

// A grid from a picture of its squares, one string per row of squares: '.' none, '#' both
// halves cut along pp-cc, '/' both halves cut along pc-cp, 'a' to 'd' the half without pp,
// pc, cp or cc. Heights from `height`; triangles counter-clockwise in (j, n) unless
// `clockwise`.
HeightGrid picture_grid(const std::vector<std::string>& squares, double (*height)(int, int),
                        bool clockwise = false)
{
    HeightGrid grid;
    grid.rows = uint32_t(squares.size() + 1);
    grid.columns = uint32_t(squares.empty() ? 1 : squares[0].size() + 1);
    for (uint32_t n = 0; n < grid.rows; ++n) {
        for (uint32_t j = 0; j < grid.columns; ++j) {
            grid.heights.push_back(float(height(int(j), int(n))));
        }
    }
    auto add = [&](uint32_t a, uint32_t b, uint32_t c) {
        if (clockwise) std::swap(b, c);
        grid.triangles.insert(grid.triangles.end(), {a, b, c});
    };
    for (uint32_t n = 0; n + 1 < grid.rows; ++n) {
        for (uint32_t j = 0; j + 1 < grid.columns; ++j) {
            const uint32_t pp = n * grid.columns + j, pc = pp + 1, cp = pp + grid.columns;
            const uint32_t cc = cp + 1;
            switch (squares[n][j]) {
            case '#': add(pp, pc, cc), add(pp, cc, cp); break;
            case '/': add(pp, pc, cp), add(pc, cc, cp); break;
            case 'a': add(pc, cc, cp); break;
            case 'b': add(pp, cc, cp); break;
            case 'c': add(pp, pc, cc); break;
            case 'd': add(pp, pc, cp); break;
            default: break;
            }
        }
    }
    return grid;
}

// Every sample of `grid` in world coordinates, with `triangles`.
Surface surface_of(const HeightGrid& grid, const std::vector<uint32_t>& triangles)
{
    Surface surface;
    for (uint32_t s = 0; s < grid.heights.size(); ++s) {
        surface.xyz.insert(surface.xyz.end(), {scale * (s % grid.columns), grid.heights[s],
                                               scale * (s / grid.columns)});
    }
    surface.triangles = triangles;
    return surface;
}

// The guarantees of a simplified room: the bound at every sample, the same ground, the same
// winding, no T-junction inside it, and every kept sample a vertex.
void expect_guarantees(const HeightGrid& grid, const std::vector<uint32_t>& simplified,
                       double max_error, const std::string& what,
                       const std::vector<uint8_t>& keep = {})
{
    const Surface full = surface_of(grid, grid.triangles);
    const Surface result = surface_of(grid, simplified);
    EXPECT_LE(worst_vertical_error(full, result), max_error + 1e-6) << what;
    EXPECT_EQ(ground_difference(full, result), "") << what;
    EXPECT_EQ(winding(result), winding(full)) << what;
    EXPECT_EQ(t_junctions(result), "") << what;
    std::vector<bool> used(grid.heights.size()), vertex(grid.heights.size());
    for (uint32_t s : grid.triangles) used[s] = true;
    for (uint32_t s : simplified) vertex[s] = true;
    for (size_t s = 0; s < keep.size(); ++s) {
        if (keep[s] && used[s]) {
            EXPECT_TRUE(vertex[s]) << what << ": kept sample " << s;
        }
    }
}

double flat(int, int) { return 5; }
double tilted(int j, int n) { return 1 + 2 * j - 3 * n; }
double ridge(int j, int) { return 10 - 3 * std::abs(j - 4); }
double pyramid(int j, int n) { return 10 - 2 * std::max(std::abs(j - 4), std::abs(n - 4)); }
double bumpy(int j, int n) { return (j * 7 + n * 13) % 5 * 0.75; }

TEST(HeightSimplifier, SmallFixturesKeepTheirGuarantees)
{
    const std::vector<std::string> full8(8, "########");
    const std::vector<std::string> square_hole = {"########", "########", "##....##", "##....##",
                                                  "##....##", "########", "########", "########"};
    const std::vector<std::string> diagonal_hole = {"########", "###dc###", "##d..c##",
                                                    "##b..a##", "###ba###", "########",
                                                    "########", "########"};
    const std::vector<std::string> pinch = {"##..", "##..", "..##", "..##"};
    const std::vector<std::string> border_notch = {"#/#.#", "#####", "c###b"};
    struct Case {
        const char* name;
        std::vector<std::string> squares;
        double (*height)(int, int);
        bool clockwise;
        size_t most_triangles_at_zero;  // at a bound of 0
    };
    const Case cases[] = {
        {"flat", full8, flat, false, 2},
        {"tilted plane", full8, tilted, false, 2},
        {"tilted plane, clockwise", full8, tilted, true, 2},
        {"ridge", full8, ridge, false, 4},
        {"pyramid", full8, pyramid, false, 16},
        {"square hole, flat", square_hole, flat, false, 16},
        {"square hole, bumpy", square_hole, bumpy, false, 128},
        {"diagonal hole, tilted", diagonal_hole, tilted, true, 24},
        {"pinch", pinch, tilted, false, 4},
        {"notched border, bumpy", border_notch, bumpy, false, 30},
    };
    for (const Case& c : cases) {
        const HeightGrid grid = picture_grid(c.squares, c.height, c.clockwise);
        ASSERT_TRUE(is_height_grid(grid)) << c.name;
        const std::vector<uint8_t> keep(grid.heights.size(), 0);
        for (double max_error : {0.0, 0.5, 2.0}) {
            const std::vector<uint32_t> simplified = simplify_room(grid, keep, max_error);
            expect_guarantees(grid, simplified, max_error,
                              std::string(c.name) + " at " + std::to_string(max_error));
            if (max_error == 0) {
                EXPECT_LE(simplified.size() / 3, c.most_triangles_at_zero) << c.name;
            }
        }
    }
}

TEST(HeightSimplifier, GridsWithoutTrianglesGiveNone)
{
    const HeightGrid row = picture_grid({}, flat);  // one row of one sample
    const HeightGrid line{7, 1, std::vector<float>(7, 1.0f), {}};
    const HeightGrid unused = picture_grid({"....", "...."}, flat);
    for (const HeightGrid* grid : {&row, &line, &unused}) {
        EXPECT_TRUE(is_height_grid(*grid));
        EXPECT_TRUE(simplify_room(*grid, std::vector<uint8_t>(grid->heights.size(), 1), 0).empty());
    }
}

TEST(HeightSimplifier, RejectsWhatIsNoHeightGrid)
{
    const HeightGrid good = picture_grid({"##", "##"}, flat);
    ASSERT_TRUE(is_height_grid(good));
    struct Case {
        const char* name;
        std::vector<uint32_t> triangles;
    };
    // Samples of the 3 x 3 grid: 0 1 2 / 3 4 5 / 6 7 8.
    const Case cases[] = {
        {"not half a square", {0, 2, 3}},
        {"a corner twice", {0, 1, 1}},
        {"a sample outside", {0, 1, 9}},
        {"the same half twice", {0, 1, 4, 0, 1, 4}},
        {"halves of both diagonals", {0, 1, 4, 0, 1, 3}},
        {"mixed winding", {0, 1, 4, 1, 5, 2}},
        {"not whole triangles", {0, 1}},
    };
    for (const Case& c : cases) {
        HeightGrid bad = good;
        bad.triangles = c.triangles;
        EXPECT_FALSE(is_height_grid(bad)) << c.name;
    }
    HeightGrid short_heights = good;
    short_heights.heights.pop_back();
    EXPECT_FALSE(is_height_grid(short_heights));
}

TEST(HeightSimplifier, OutlineCornersWhereTheOutlineTurnsOrForks)
{
    // 5 x 4 samples; the hole's rim has diagonal sides and a straight bottom.
    const HeightGrid grid = picture_grid({"####", "#dc#", "#..#"}, flat);
    const std::vector<uint8_t> corners = outline_corners(grid);
    const std::vector<uint8_t> expected = {1, 0, 0, 0, 1,  //
                                           0, 0, 1, 0, 0,  //
                                           0, 1, 0, 1, 0,  //
                                           1, 1, 0, 1, 1};
    EXPECT_EQ(corners, expected);
}

TEST(HeightSimplifier, KeptSamplesStayVertices)
{
    const HeightGrid grid = picture_grid({"######", "######", "##..##", "######"}, tilted);
    std::vector<uint8_t> keep(grid.heights.size(), 0);
    for (uint32_t s : {1u, 7u + 1, 7u * 2 + 3, 7u * 4 + 5, 7u * 2 + 1}) keep[s] = 1;
    const std::vector<uint32_t> simplified = simplify_room(grid, keep, 0);
    expect_guarantees(grid, simplified, 0, "kept samples", keep);
}

// A field of hills with holes where a second field of hills is low, and one-sample pits at
// the (j, n) in `pits`, `side` samples a side; deterministic, and rough enough that the bound
// matters everywhere.
HeightGrid hills_with_holes(uint32_t side, uint32_t seed,
                            const std::vector<std::pair<uint32_t, uint32_t>>& pits = {})
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    struct Hill {
        double j, n, radius, height;
    };
    std::vector<Hill> hills(24), hollows(8);
    for (Hill& h : hills) {
        h = {unit(random) * side, unit(random) * side, 8 + 30 * unit(random), 60 * unit(random)};
    }
    for (Hill& h : hollows) {
        h = {unit(random) * side, unit(random) * side, 3 + 10 * unit(random), 1};
    }
    std::vector<bool> present(size_t(side) * side);
    std::vector<float> heights(present.size());
    for (uint32_t n = 0; n < side; ++n) {
        for (uint32_t j = 0; j < side; ++j) {
            double h = 0, hollow = 0;
            for (const Hill& hill : hills) {
                const double d2 = (j - hill.j) * (j - hill.j) + (n - hill.n) * (n - hill.n);
                h += hill.height * std::exp(-d2 / (hill.radius * hill.radius));
            }
            for (const Hill& hill : hollows) {
                const double d2 = (j - hill.j) * (j - hill.j) + (n - hill.n) * (n - hill.n);
                hollow = std::max(hollow, 1 - d2 / (hill.radius * hill.radius));
            }
            heights[size_t(n) * side + j] = float(std::round(h * 4) / 4);
            present[size_t(n) * side + j] = hollow <= 0;
        }
    }
    for (const auto& [j, n] : pits) present[size_t(n) * side + j] = false;
    // The faces as the tool makes them: a square of four present samples whole, of three the
    // triangle of those three.
    std::vector<std::string> squares(side - 1, std::string(side - 1, '.'));
    for (uint32_t n = 0; n + 1 < side; ++n) {
        for (uint32_t j = 0; j + 1 < side; ++j) {
            const size_t pp = size_t(n) * side + j;
            const bool a = present[pp], b = present[pp + 1], c = present[pp + side],
                       d = present[pp + side + 1];
            const int count = a + b + c + d;
            if (count == 4) squares[n][j] = '#';
            if (count == 3) squares[n][j] = !a ? 'a' : !b ? 'b' : !c ? 'c' : 'd';
        }
    }
    HeightGrid grid = picture_grid(squares, flat);
    grid.heights = heights;
    return grid;
}

TEST(HeightSimplifier, LargeFieldWithHoles)
{
    const HeightGrid grid = hills_with_holes(256, 17);
    ASSERT_TRUE(is_height_grid(grid));
    const size_t full = grid.triangles.size() / 3;
    const std::vector<uint8_t> keep(grid.heights.size(), 0);
    struct Case {
        double max_error;
        double most_share;  // of the full mesh's triangles
    };
    for (const Case& c : {Case{0, 1.0}, Case{0.5, 0.25}, Case{1, 0.15}, Case{4, 0.05}}) {
        const std::vector<uint32_t> simplified = simplify_room(grid, keep, c.max_error);
        expect_guarantees(grid, simplified, c.max_error, "at " + std::to_string(c.max_error));
        EXPECT_LE(double(simplified.size() / 3), c.most_share * double(full)) << c.max_error;
    }
}

// A field of a million samples has its large triangles scanned on several threads: the same
// triangles as on one.
TEST(HeightSimplifier, ScansOnThreadsGiveTheSameTriangles)
{
    const HeightGrid grid = hills_with_holes(1024, 23);
    const std::vector<uint8_t> keep(grid.heights.size(), 0);
    for (const double max_error : {0.5, 4.0}) {
        const std::vector<uint32_t> one = simplify_room(grid, keep, max_error, 1);
        EXPECT_EQ(simplify_room(grid, keep, max_error, 4), one) << max_error;
    }
}

TEST(HeightSimplifier, RoomsThatShareBordersStitch)
{
    // 2 x 2 rooms of 33 x 33 samples cut from one 65 x 65 field; neighbours share a line.
    // A pit beside a shared line makes the outline fork on the line in one room only.
    const HeightGrid whole = hills_with_holes(65, 5, {{31, 10}, {33, 40}, {20, 31}, {45, 33}});
    const uint32_t side = 33, step = 32;
    auto room_grid = [&](uint32_t rj, uint32_t rn) {
        HeightGrid room{side, side, {}, {}};
        for (uint32_t n = 0; n < side; ++n) {
            for (uint32_t j = 0; j < side; ++j) {
                const size_t s = size_t(rn * step + n) * whole.columns + rj * step + j;
                room.heights.push_back(whole.heights[s]);
            }
        }
        for (size_t i = 0; i < whole.triangles.size(); i += 3) {
            bool inside = true;
            uint32_t local[3];
            for (int k = 0; k < 3; ++k) {
                const uint32_t s = whole.triangles[i + size_t(k)];
                const int64_t j = int64_t(s % whole.columns) - rj * step;
                const int64_t n = int64_t(s / whole.columns) - rn * step;
                inside = inside && j >= 0 && j < side && n >= 0 && n < side;
                local[k] = uint32_t(n * side + j);
            }
            // A triangle lies in the room when its square does; then all three corners do.
            if (inside) room.triangles.insert(room.triangles.end(), local, local + 3);
        }
        return room;
    };
    HeightGrid rooms[2][2];
    std::vector<uint8_t> corners[2][2];
    for (uint32_t rn = 0; rn < 2; ++rn) {
        for (uint32_t rj = 0; rj < 2; ++rj) {
            rooms[rn][rj] = room_grid(rj, rn);
            ASSERT_TRUE(is_height_grid(rooms[rn][rj]));
            corners[rn][rj] = outline_corners(rooms[rn][rj]);
        }
    }
    for (double max_error : {0.5, 1.0, 4.0}) {
        Surface joined;
        for (uint32_t rn = 0; rn < 2; ++rn) {
            for (uint32_t rj = 0; rj < 2; ++rj) {
                // Each neighbour's corners on the shared line, in this room's numbers.
                std::vector<uint8_t> keep(size_t(side) * side, 0);
                for (uint32_t on = 0; on < 2; ++on) {
                    for (uint32_t oj = 0; oj < 2; ++oj) {
                        if (on == rn && oj == rj) continue;
                        for (uint32_t s = 0; s < keep.size(); ++s) {
                            const int64_t j = int64_t(s % side) + (int64_t(rj) - oj) * step;
                            const int64_t n = int64_t(s / side) + (int64_t(rn) - on) * step;
                            if (j < 0 || j >= side || n < 0 || n >= side) continue;
                            keep[s] |= corners[on][oj][size_t(n * side + j)];
                        }
                    }
                }
                const HeightGrid& room = rooms[rn][rj];
                const std::vector<uint32_t> simplified = simplify_room(room, keep, max_error);
                expect_guarantees(room, simplified, max_error, "room", keep);
                const uint32_t base = uint32_t(joined.xyz.size() / 3);
                for (uint32_t s = 0; s < room.heights.size(); ++s) {
                    joined.xyz.insert(joined.xyz.end(), {scale * (s % side + rj * step),
                                                         room.heights[s],
                                                         scale * (s / side + rn * step)});
                }
                for (uint32_t v : simplified) joined.triangles.push_back(base + v);
            }
        }
        const Surface full = surface_of(whole, whole.triangles);
        EXPECT_EQ(t_junctions(joined), "") << max_error;
        EXPECT_EQ(ground_difference(full, joined), "") << max_error;
        EXPECT_LE(worst_vertical_error(full, joined), max_error + 1e-6) << max_error;
    }
}

// A neighbour whose grid runs the other way along a shared border (its samples numbered from
// the far end) must keep the same vertices there: the vertices on the border of a grid and of
// its mirror image, turned over in n, are mirror images too. The profiles along the border
// have equally bad samples at mirrored places, which a walk in one direction would tell apart.
TEST(HeightSimplifier, BordersWalkedEitherWayKeepTheSameVertices)
{
    const std::vector<std::vector<float>> profiles = {
        {0, 2, 0, 2, 0, 0, 0, 0, 0},  {0, 0, 3, 0, 0, 3, 0, 0, 0}, {1, 4, 1, 1, 1, 1, 1, 4, 1},
        {0, 1, 2, 3, 4, 3, 2, 1, 0},  {5, 5, 0, 0, 0, 0, 0, 5, 5}, {0, 2, 0, 2, 0, 2, 0, 2, 0},
    };
    for (const std::vector<float>& profile : profiles) {
        const uint32_t rows = uint32_t(profile.size()), columns = 4;
        HeightGrid grid = picture_grid(std::vector<std::string>(rows - 1, "###"), bumpy);
        for (uint32_t n = 0; n < rows; ++n) grid.heights[n * columns] = profile[n];
        HeightGrid mirror = grid;
        const auto turned = [&](uint32_t s) {
            return (rows - 1 - s / columns) * columns + s % columns;
        };
        for (uint32_t s = 0; s < grid.heights.size(); ++s) {
            mirror.heights[turned(s)] = grid.heights[s];
        }
        for (uint32_t& s : mirror.triangles) s = turned(s);
        ASSERT_TRUE(is_height_grid(mirror));
        const std::vector<uint8_t> keep(grid.heights.size(), 0);
        for (double max_error : {0.0, 0.5, 1.5, 2.5}) {
            std::vector<bool> vertex(grid.heights.size()), mirror_vertex(grid.heights.size());
            for (uint32_t s : simplify_room(grid, keep, max_error)) vertex[s] = true;
            for (uint32_t s : simplify_room(mirror, keep, max_error)) {
                mirror_vertex[turned(s)] = true;
            }
            std::string kept, mirror_kept;
            for (uint32_t n = 0; n < rows; ++n) {
                kept += vertex[n * columns] ? '+' : '.';
                mirror_kept += mirror_vertex[n * columns] ? '+' : '.';
            }
            EXPECT_EQ(kept, mirror_kept) << "profile " << testing::PrintToString(profile)
                                         << " at " << max_error;
        }
    }
}

TEST(HeightSimplifier, RandomTinyGrids)
{
    std::mt19937 random(1234);
    const char kinds[] = ".#/abcd##";
    for (int round = 0; round < 400; ++round) {
        const uint32_t columns = 2 + random() % 6, rows = 2 + random() % 6;
        std::vector<std::string> squares(rows - 1, std::string(columns - 1, '.'));
        for (std::string& row : squares) {
            for (char& square : row) square = kinds[random() % (sizeof kinds - 1)];
        }
        HeightGrid grid = picture_grid(squares, flat, random() % 2);
        // Whole heights give ties and planes; fractions, errors just over the bound.
        for (float& h : grid.heights) h = round % 2 ? float(random() % 400) / 97 : random() % 4;
        std::vector<uint8_t> keep(grid.heights.size(), 0);
        for (uint8_t& k : keep) k = random() % 8 == 0;
        const double max_error = double(random() % 5) * 0.3;
        ASSERT_TRUE(is_height_grid(grid));
        const std::vector<uint32_t> simplified = simplify_room(grid, keep, max_error);
        std::string picture;
        for (const std::string& row : squares) picture += row + "|";
        expect_guarantees(grid, simplified, max_error, "squares " + picture, keep);
        if (HasFailure()) return;
    }
}

// 96 x 96 terraces: flat steps 4 high whose cliffs run askew, a gentle slope on every step.
HeightGrid terraces_map()
{
    HeightGrid grid = picture_grid(std::vector<std::string>(95, std::string(95, '#')), flat);
    for (uint32_t n = 0; n < 96; ++n)
        for (uint32_t j = 0; j < 96; ++j)
            grid.heights[n * 96 + j] = float(4 * ((2 * j + n) / 37) + 0.125 * (j % 9));
    return grid;
}

// 96 x 96 rough ground: a saddle with noise of up to 1.75 from a fixed generator, in
// sixteenths, where the bound keeps most samples.
HeightGrid rough_map()
{
    HeightGrid grid = picture_grid(std::vector<std::string>(95, std::string(95, '#')), flat);
    uint32_t state = 99;
    for (uint32_t s = 0; s < grid.heights.size(); ++s) {
        state = state * 1103515245u + 12345u;
        const double j = s % 96, n = s / 96;
        grid.heights[s] = float((j - 48) * (n - 48) / 64 + double((state >> 16) % 29) / 16);
    }
    return grid;
}

// Caps on the triangle counts of fixed maps, so that a simplifier that keeps its bound but
// makes a much worse mesh fails. Each cap is 1.25 times the count that simplify_room made of
// the map when the caps were set (in parentheses, with the full mesh's), when its counts on
// the benchmark's maps were within a few percent of delatin's; taking the least bad triangle
// first instead of the worst made 1.2 to 2.5 times as many here.
TEST(HeightSimplifier, TriangleCountsOfFixedMapsStayNearTheirMeasure)
{
    const HeightGrid hills = hills_with_holes(96, 3), terraces = terraces_map();
    const HeightGrid rough = rough_map();
    struct Case {
        const char* name;
        const HeightGrid* grid;
        double max_error;
        size_t most_triangles;
    };
    const Case cases[] = {
        {"hills with holes", &hills, 0.5, 2020},  // (1616 of 15676)
        {"hills with holes", &hills, 1, 1114},    // (891)
        {"terraces", &terraces, 0.5, 3342},       // (2673 of 18050)
        {"terraces", &terraces, 1, 1528},         // (1222)
        {"rough", &rough, 0.5, 12974},            // (10379 of 18050)
        {"rough", &rough, 1, 6262},               // (5009)
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.name) + " at " + std::to_string(c.max_error);
        ASSERT_TRUE(is_height_grid(*c.grid)) << what;
        const std::vector<uint8_t> keep(c.grid->heights.size(), 0);
        const std::vector<uint32_t> simplified = simplify_room(*c.grid, keep, c.max_error);
        expect_guarantees(*c.grid, simplified, c.max_error, what);
        EXPECT_LE(simplified.size() / 3, c.most_triangles) << what;
    }
}

// The bound holds to the last bit a height carries: a sample 2^-11 beyond it (a step that a
// float holds exactly at heights below 4096) stays a vertex, one at the bound itself goes, whether
// the ground is flat or tilted and whether the sample lies inside the room or on its outline,
// where the outline's runs are simplified on their own, and in a room large enough that its
// first triangles are scanned block by block, a block passed over where its bound says so. The
// whole vertex set is checked: the room's corners, and the sample when it must stay.
TEST(HeightSimplifier, ASampleJustBeyondTheBoundStaysAVertex)
{
    constexpr double E = 0.25, beyond = 0.25 + 1.0 / 2048;
    struct Case {
        const char* name;
        double (*ground)(int, int);
        uint32_t side;   // samples a side of the grid
        uint32_t j, n;   // the sample off the ground
        double offset;   // how far above the ground it lies
        bool stays;      // a vertex of the result
    };
    const auto tilted_high = [](int j, int n) { return 3000 + 0.75 * j - 0.5 * n; };
    const Case cases[] = {
        {"flat, inside", flat, 7, 3, 2, beyond, true},
        {"flat, inside, at the bound", flat, 7, 3, 2, E, false},
        {"tilted, inside", tilted, 7, 2, 4, beyond, true},
        {"tilted, inside, at the bound", tilted, 7, 2, 4, E, false},
        {"tilted high, inside", tilted_high, 7, 4, 3, beyond, true},
        {"tilted high, inside, at the bound", tilted_high, 7, 4, 3, E, false},
        {"flat, on the outline", flat, 7, 3, 0, beyond, true},
        {"flat, on the outline, at the bound", flat, 7, 3, 0, E, false},
        {"tilted high, on the outline", tilted_high, 7, 6, 2, beyond, true},
        {"tilted high, on the outline, at the bound", tilted_high, 7, 6, 2, E, false},
        {"large, tilted high, inside", tilted_high, 90, 53, 21, beyond, true},
        {"large, tilted high, inside, at the bound", tilted_high, 90, 53, 21, E, false},
        {"large, flat, inside", flat, 90, 30, 61, beyond, true},
        {"large, flat, inside, at the bound", flat, 90, 30, 61, E, false},
    };
    for (const Case& c : cases) {
        const uint32_t side = c.side, last = side * side - 1;
        HeightGrid grid = picture_grid(
            std::vector<std::string>(side - 1, std::string(side - 1, '#')), c.ground);
        for (uint32_t s = 0; s < grid.heights.size(); ++s)
            grid.heights[s] = float(c.ground(int(s % side), int(s / side)));
        grid.heights[c.n * side + c.j] += float(c.offset);
        ASSERT_EQ(double(grid.heights[c.n * side + c.j]),
                  c.ground(int(c.j), int(c.n)) + c.offset)
            << c.name << ": the height is no float";
        const std::vector<uint32_t> simplified =
            simplify_room(grid, std::vector<uint8_t>(grid.heights.size(), 0), E);
        std::set<uint32_t> vertices(simplified.begin(), simplified.end());
        std::set<uint32_t> expected = {0, side - 1, last - (side - 1), last};
        if (c.stays) expected.insert(c.n * side + c.j);
        EXPECT_EQ(vertices, expected) << c.name;
        expect_guarantees(grid, simplified, E, c.name);
    }
}

}  // namespace
