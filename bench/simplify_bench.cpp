// The simplifier's benchmark, in process: the workload's height maps, and the simplification
// step alone on the geometry files vorn-terrain writes of them.
//
//   simplify_bench --maps DIR [ELEVATION]  writes DIR/elevation.ico, hills.ico, terraces.ico and
//                                          noise.ico, four hole-free 256 x 256 32-bit images;
//                                          ELEVATION holds the 65536 alpha bytes of the first,
//                                          row by row (bench/elevation_sample.py makes it);
//                                          without it, the other three alone (the suite's bound
//                                          check, bench/simplify_check.cmake, runs on those)
//   simplify_bench [--repeats N] FILE.obj...
//                                          per file and maximum error (1, then 0.5): simplify_room
//                                          over every room's grid, best of N runs (default 5)
//
// The second form prints one line per file and maximum error, tab-separated:
//   FILE  MAX_ERROR  TRIANGLES  SECONDS  WORST_ERROR
// with the triangles summed over the rooms, the best time of one pass over all rooms, and the
// largest vertical distance between a sample and the simplified surface above it. It checks
// the result before it trusts the count, with the tests' own checks of a simplified surface
// (tests/support/surface_checks.h): the run fails when a sample lies farther than the maximum
// error from the surface, when the covered ground differs, or when the winding changed. Every
// room is simplified on its own, with no sample kept for a neighbour: at one room per side this
// is the converter's whole step.
#include "height_simplifier.h"
#include "icon_builder.h"
#include "room_grid.h"
#include "surface_checks.h"
#include "terrain_reader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int MAP_SIZE = 256;
constexpr size_t MAP_SAMPLES = size_t(MAP_SIZE) * MAP_SIZE;
constexpr double MAX_ERRORS[] = {1.0, 0.5};

using Heights = std::vector<uint8_t>;  // alpha bytes from 1 to 255, first stored row first

// Maps `field` linearly onto the alpha bytes 1 to 255, rounded.
// Requires field.size() == MAP_SAMPLES and a field that is not constant.
Heights scaled_to_alpha(const std::vector<double>& field)
{
    const auto [low, high] = std::minmax_element(field.begin(), field.end());
    Heights heights(field.size());
    for (size_t k = 0; k < field.size(); ++k)
        heights[k] = uint8_t(1 + std::lround((field[k] - *low) * 254 / (*high - *low)));
    return heights;
}

// A number from `low` up to `high`, the same from every standard library (its distributions
// are not). Requires a generator; draws one number from it.
double uniform(std::mt19937* random, double low, double high)
{
    return low + (high - low) * double((*random)()) / 4294967296.0;
}

// A sum of round bumps of random place, width and height: a smooth field.
// Requires a generator; draws from it.
std::vector<double> bump_field(std::mt19937* random, int bumps)
{
    std::vector<double> field(MAP_SAMPLES, 0.0);
    for (int b = 0; b < bumps; ++b) {
        const double x0 = uniform(random, 0, MAP_SIZE), z0 = uniform(random, 0, MAP_SIZE);
        const double radius = uniform(random, 15, 50), top = uniform(random, 0.3, 1);
        for (int z = 0; z < MAP_SIZE; ++z)
            for (int x = 0; x < MAP_SIZE; ++x) {
                const double d2 = (x - x0) * (x - x0) + (z - z0) * (z - z0);
                field[size_t(z) * MAP_SIZE + x] += top * std::exp(-d2 / (2 * radius * radius));
            }
    }
    return field;
}

Heights smooth_hills()
{
    std::mt19937 random(17);
    return scaled_to_alpha(bump_field(&random, 16));
}

// Flat steps with short soft slopes between them, as drawn with a few grey levels and a soft
// brush: a smooth field cut into six levels, each level's top tenth a smooth ramp to the next.
Heights terraces()
{
    std::mt19937 random(4);
    std::vector<double> field = bump_field(&random, 12);
    const auto [low, high] = std::minmax_element(field.begin(), field.end());
    const double bottom = *low, span = *high - *low;
    for (double& value : field) {
        const double level = std::min(5.999, (value - bottom) / span * 6);
        const double rise = std::clamp((level - std::floor(level) - 0.9) / 0.1, 0.0, 1.0);
        value = std::floor(level) + rise * rise * (3 - 2 * rise);
    }
    return scaled_to_alpha(field);
}

// Every sample a random height: the case where nothing can be left out.
Heights noise()
{
    std::mt19937 random(256);
    Heights heights(MAP_SAMPLES);
    for (uint8_t& height : heights) height = uint8_t(1 + random() % 255);
    return heights;
}

// The image of `heights`: alpha is the height; the colour shows the height and the place, so
// that a texture of it is no single colour.
Bytes map_icon(const Heights& heights)
{
    std::vector<uint32_t> pixels(MAP_SAMPLES);
    for (size_t k = 0; k < MAP_SAMPLES; ++k) {
        const uint8_t x = uint8_t(k % MAP_SIZE), z = uint8_t(k / MAP_SIZE);
        pixels[k] = bgra(z, x, heights[k], heights[k]);
    }
    return icon_file(1, {icon_bitmap(MAP_SIZE, MAP_SIZE, pixels)});
}

// Requires `dir` to exist; exits with a message when `elevation_path` is not 65536 bytes.
// Writes no elevation map when `elevation_path` is "".
void write_maps(const std::string& dir, const std::string& elevation_path)
{
    write_file(dir + "/hills.ico", map_icon(smooth_hills()));
    write_file(dir + "/terraces.ico", map_icon(terraces()));
    write_file(dir + "/noise.ico", map_icon(noise()));
    if (elevation_path.empty()) return;
    const std::string elevation_text = read_file(elevation_path);
    if (elevation_text.size() != MAP_SAMPLES) {
        std::fprintf(stderr, "simplify_bench: %s: %zu bytes, not %zu\n", elevation_path.c_str(),
                     elevation_text.size(), MAP_SAMPLES);
        std::exit(1);
    }
    Heights elevation(elevation_text.begin(), elevation_text.end());
    for (uint8_t& height : elevation) height = std::max<uint8_t>(height, 1);
    write_file(dir + "/elevation.ico", map_icon(elevation));
}

// The surface of `triangles` over the samples of `grid`, in grid units: sample (j, n) at x = j,
// z = n. Requires sample numbers below columns * rows.
Surface grid_surface(const HeightGrid& grid, const std::vector<uint32_t>& triangles)
{
    Surface surface;
    surface.xyz.reserve(grid.heights.size() * 3);
    for (size_t k = 0; k < grid.heights.size(); ++k) {
        surface.xyz.push_back(double(k % grid.columns));
        surface.xyz.push_back(grid.heights[k]);
        surface.xyz.push_back(double(k / grid.columns));
    }
    surface.triangles = triangles;
    return surface;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times and checks the simplification of every room of `file` at `max_error`; false when the
// bound is broken. Requires a geometry file whose rooms are height grids.
bool measure_file(const std::string& file, const std::vector<HeightGrid>& grids,
                  double max_error, int repeats)
{
    std::vector<std::vector<uint8_t>> keeps;
    for (const HeightGrid& grid : grids) keeps.emplace_back(grid.heights.size(), 0);
    double best = INFINITY;
    std::vector<std::vector<uint32_t>> results(grids.size());
    // As the converter does: a lone room's large triangles scanned on several threads.
    const int scan_threads = grids.size() == 1 ? 4 : 1;
    for (int round = 0; round < repeats; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (size_t r = 0; r < grids.size(); ++r)
            results[r] = simplify_room(grids[r], keeps[r], max_error, scan_threads);
        best = std::min(best, seconds_since(start));
    }
    size_t triangles = 0;
    double worst = 0;
    bool met = true;
    for (size_t r = 0; r < grids.size(); ++r) {
        triangles += results[r].size() / 3;
        const Surface full = grid_surface(grids[r], grids[r].triangles);
        const Surface simplified = grid_surface(grids[r], results[r]);
        worst = std::max(worst, worst_vertical_error(full, simplified));
        const std::string ground = ground_difference(full, simplified);
        if (!ground.empty()) {
            std::fprintf(stderr, "simplify_bench: %s at %g: %s\n", file.c_str(), max_error,
                         ground.c_str());
            met = false;
        }
        if (winding(simplified) != winding(full)) {
            std::fprintf(stderr, "simplify_bench: %s at %g: the winding changed\n", file.c_str(),
                         max_error);
            met = false;
        }
    }
    std::printf("%s\t%g\t%zu\t%.6f\t%.6f\n", file.c_str(), max_error, triangles, best, worst);
    std::fflush(stdout);
    if (worst > max_error + 1e-6) {
        std::fprintf(stderr, "simplify_bench: %s: a sample lies %g from the surface at %g\n",
                     file.c_str(), worst, max_error);
        met = false;
    }
    return met;
}

// Requires a readable geometry file whose material file resolves from here.
bool measure(const std::string& file, int repeats)
{
    Terrain terrain;
    Problem problem;
    if (!read_terrain(file, &terrain, &problem)) {
        std::fprintf(stderr, "simplify_bench: %s\n", problem_text(problem).c_str());
        return false;
    }
    std::vector<HeightGrid> grids;
    for (const TerrainRoom& room : terrain.rooms) {
        if (room.vertex_count == 0) continue;
        HeightGrid grid;
        std::string what;
        if (!room_height_grid(terrain, room, &grid, &what)) {
            std::fprintf(stderr, "simplify_bench: %s: %s: %s\n", file.c_str(), room.name.c_str(),
                         what.c_str());
            return false;
        }
        grids.push_back(std::move(grid));
    }
    bool met = true;
    for (double max_error : MAX_ERRORS) met = measure_file(file, grids, max_error, repeats) && met;
    return met;
}

}  // namespace

int main(int argc, char** argv)
{
    if ((argc == 3 || argc == 4) && std::string(argv[1]) == "--maps") {
        write_maps(argv[2], argc == 4 ? argv[3] : "");
        return 0;
    }
    int repeats = 5;
    std::vector<std::string> files;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg == "--repeats" && k + 1 < argc)
            repeats = std::max(1, std::atoi(argv[++k]));
        else
            files.push_back(arg);
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: simplify_bench --maps DIR [ELEVATION]\n"
                             "       simplify_bench [--repeats N] FILE.obj...\n");
        return 2;
    }
    bool met = true;
    for (const std::string& file : files) met = measure(file, repeats) && met;
    return met ? 0 : 1;
}
