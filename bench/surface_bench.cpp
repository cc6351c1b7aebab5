// The converter's later stages on large generated height fields, in process, nothing read:
// the terrain record is filled as a picture fills it, then the stages of a conversion run on
// it (make_surface, build_model, the .glb's bytes), each timed, and the peak memory of the
// whole run is taken.
//
//   surface_bench [--rooms R] [--max-error E | --plain] [--map smooth|rough] [SIDE...]
//
// Each run is a child process of its own, so that its peak resident memory (getrusage's
// ru_maxrss, from wait4) is its own. One line per run, tab-separated:
//   MAP SIDE ROOMS FILL SURFACE MODEL GLB TOTAL TRIANGLES GLB_MIB PEAK_MIB BYTES_A_SAMPLE BUDGET
//   AFTER
// seconds for filling the record and for each stage (GLB: writing the file into a temporary
// folder, as the program does, the record let go first), TOTAL the stages without the fill;
// TRIANGLES the model's; BUDGET the peak against 12 bytes a sample plus 100 bytes a kept
// triangle; AFTER the peak in bytes a sample after the fill, the surface and the model, which
// shows the stage that set it. Then the growth from each side to the next, in time and memory.
//
// The maps (heights are alpha bytes 1 to 255, as a picture gives them): smooth, a few long
// waves; rough, the same with ridges and gullies a few samples to a few dozen apart and a grain
// of noise from a hash of the sample's place.
// The colours are those of the pictures too: red the height, green 255 minus it, blue the column.
#include "glb_file.h"
#include "gltf_model.h"
#include "memory_release.h"
#include "terrain.h"
#include "terrain_surface.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Run {
    std::string map = "smooth";
    uint32_t side = 256;
    uint32_t rooms = 1;  // per side
    bool simplify = true;
    double max_error = 1;
};

// A number in [-1, 1) from the sample's place: the grain of the rough map.
double grain(uint32_t j, uint32_t n)
{
    uint64_t h = (uint64_t(j) << 32 | n) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    return double(h >> 11) / double(uint64_t(1) << 52) - 1;
}

// The alpha byte of sample (j, n) of a map of `side` samples a side.
uint8_t alpha_at(const std::string& map, uint32_t side, uint32_t j, uint32_t n)
{
    const double u = double(j) / side, v = double(n) / side;
    double h = 128 + 60 * std::sin(6.1 * u + 1.3 * v) + 40 * std::cos(4.7 * v - 2.0 * u) +
               20 * std::sin(13.0 * u * v);
    if (map == "rough") {
        const double x = u * side / 64, y = v * side / 64;
        h += 10 * std::sin(7.3 * x + 2.1 * std::sin(3.1 * y)) * std::cos(5.9 * y) +
             4 * std::sin(23.0 * x - 17.0 * y) + 0.6 * grain(j, n);
    }
    return uint8_t(std::fmin(255, std::fmax(1, h)));
}

// Fills `terrain` with the map of `run` cut into run.rooms x run.rooms grid rooms that share
// their edge samples, as the tool cuts a picture whose side the count divides: x = j, z = n,
// y the alpha byte. Requires run.rooms to divide run.side - 1.
void fill_terrain(const Run& run, Terrain* terrain)
{
    const uint32_t side = run.side, per_room = (side - 1) / run.rooms + 1;
    std::vector<uint8_t> alpha(size_t(side) * side);
    for (uint32_t n = 0; n < side; ++n)
        for (uint32_t j = 0; j < side; ++j) alpha[size_t(n) * side + j] = alpha_at(run.map, side, j, n);
    // Taken at once, as a picture's reader can: growing vectors would double the peak.
    const size_t room_samples = size_t(per_room) * per_room;
    const size_t rooms = size_t(run.rooms) * run.rooms;
    terrain->heights.reserve(rooms * room_samples);
    terrain->colour_bytes.reserve(3 * rooms * room_samples);
    terrain->squares.reserve(rooms * size_t(per_room - 1) * (per_room - 1));
    for (uint32_t rn = 0; rn < run.rooms; ++rn) {
        for (uint32_t rj = 0; rj < run.rooms; ++rj) {
            TerrainRoom room;
            room.name = "room_" + std::to_string(terrain->rooms.size());
            room.line = 0;
            room.first_vertex = terrain->vertex_count;
            room.vertex_count = per_room * per_room;
            room.first_colour = terrain->colour_bytes.size() / 3;
            room.corner_count = 6 * uint64_t(per_room - 1) * (per_room - 1);
            room.columns = room.rows = per_room;
            room.first_sample = terrain->heights.size();
            room.first_column = terrain->column_x.size();
            room.first_row = terrain->row_z.size();
            room.first_square = terrain->squares.size();
            const uint32_t j0 = rj * (per_room - 1), n0 = rn * (per_room - 1);
            for (uint32_t k = 0; k < per_room; ++k) {
                terrain->column_x.push_back(float(j0 + k));
                terrain->column_s.push_back(float(j0 + k) / float(side - 1));
                terrain->row_z.push_back(float(n0 + k));
                terrain->row_t.push_back(float(n0 + k) / float(side - 1));
            }
            for (uint32_t n = n0; n < n0 + per_room; ++n) {
                for (uint32_t j = j0; j < j0 + per_room; ++j) {
                    const uint8_t a = alpha[size_t(n) * side + j];
                    terrain->heights.push_back(float(a));
                    terrain->colour_bytes.insert(terrain->colour_bytes.end(),
                                                 {a, uint8_t(255 - a), uint8_t(j * 255 / side)});
                }
            }
            terrain->squares.insert(terrain->squares.end(), size_t(per_room - 1) * (per_room - 1),
                                    FULL_SQUARE_HALVES);
            terrain->vertex_count += room.vertex_count;
            terrain->rooms.push_back(room);
        }
    }
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The triangles of `model`'s meshes.
uint64_t model_triangles(const tinygltf::Model& model)
{
    uint64_t triangles = 0;
    for (const tinygltf::Mesh& mesh : model.meshes)
        for (const tinygltf::Primitive& primitive : mesh.primitives)
            triangles += model.accessors[size_t(primitive.indices)].count / 3;
    return triangles;
}

// The peak resident memory of this process so far, in bytes.
double peak_so_far()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) * 1024;
}

// The size of the file at `path`.
long file_size(const std::string& path)
{
    FILE* const file = std::fopen(path.c_str(), "rb");
    if (!file) return -1;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fclose(file);
    return size;
}

// The child's part: one run into the .glb file `glb`, its figures written to `out` as one
// line: seconds of each stage, triangles, the file's size and the peak memory after each stage.
int run_stages(const Run& run, const std::string& glb, FILE* out)
{
    using clock = std::chrono::steady_clock;
    auto start = clock::now();
    Terrain terrain;
    fill_terrain(run, &terrain);
    const double fill = seconds_since(start);
    const double fill_peak = peak_so_far();

    start = clock::now();
    TerrainSurface surface;
    Problem problem;
    if (!make_surface(terrain, SurfaceOptions{run.simplify, run.max_error}, "bench", &surface,
                      &problem)) {
        std::fprintf(stderr, "surface_bench: %s\n", problem.what.c_str());
        return 1;
    }
    const double surface_time = seconds_since(start);
    const double surface_peak = peak_so_far();
    start = clock::now();
    tinygltf::Model model;
    if (!build_model(terrain, surface, "bench", &model, &problem)) {
        std::fprintf(stderr, "surface_bench: %s\n", problem.what.c_str());
        return 1;
    }
    const double model_time = seconds_since(start);
    const double model_peak = peak_so_far();
    start = clock::now();
    // As the program writes it: the record is gone by then.
    terrain = Terrain{};
    surface = TerrainSurface{};
    if (!write_glb_file(&model, glb, &problem)) {
        std::fprintf(stderr, "surface_bench: %s\n", problem.what.c_str());
        return 1;
    }
    const double glb_time = seconds_since(start);
    std::fprintf(out, "%.6f %.6f %.6f %.6f %llu %ld %.0f %.0f %.0f\n", fill, surface_time,
                 model_time, glb_time, (unsigned long long)model_triangles(model),
                 file_size(glb), fill_peak, surface_peak, model_peak);
    return 0;
}

struct Figures {
    double fill, surface, model, glb, total;
    unsigned long long triangles;
    long glb_size;
    double fill_peak, surface_peak, model_peak, peak_bytes;  // after each stage, and the whole
};

// Runs `run` in a child process that writes the .glb file `glb`; false when it fails.
bool measure(const Run& run, const std::string& glb, Figures* figures)
{
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return false;
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        close(pipe_ends[0]);
        FILE* const out = fdopen(pipe_ends[1], "w");
        const int status = run_stages(run, glb, out);
        std::fclose(out);
        _exit(status);
    }
    close(pipe_ends[1]);
    FILE* const in = fdopen(pipe_ends[0], "r");
    const int read = std::fscanf(in, "%lf %lf %lf %lf %llu %ld %lf %lf %lf", &figures->fill,
                                 &figures->surface, &figures->model, &figures->glb,
                                 &figures->triangles, &figures->glb_size, &figures->fill_peak,
                                 &figures->surface_peak, &figures->model_peak);
    std::fclose(in);
    int status = 0;
    struct rusage usage {};
    if (wait4(child, &status, 0, &usage) != child) return false;
    if (read != 9 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    figures->total = figures->surface + figures->model + figures->glb;
    figures->peak_bytes = double(usage.ru_maxrss) * 1024;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    release_large_blocks();  // as the program does
    Run base;
    std::vector<uint32_t> sides;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg == "--rooms" && k + 1 < argc) base.rooms = uint32_t(std::atoi(argv[++k]));
        else if (arg == "--max-error" && k + 1 < argc) base.max_error = std::atof(argv[++k]);
        else if (arg == "--plain") base.simplify = false;
        else if (arg == "--map" && k + 1 < argc) base.map = argv[++k];
        else if (std::atoi(arg.c_str()) >= 2) sides.push_back(uint32_t(std::atoi(arg.c_str())));
        else {
            std::fprintf(stderr,
                         "usage: surface_bench [--rooms R] [--max-error E | --plain] "
                         "[--map smooth|rough] [SIDE...]\n");
            return 2;
        }
    }
    if (sides.empty()) sides = {256, 512, 1024, 2048, 4096};
    std::printf("map\tside\trooms\tfill s\tsurface s\tmodel s\tglb s\ttotal s\ttriangles\t"
                "glb MiB\tpeak MiB\tbytes/sample\tof budget\tafter fill, surface, model\n");
    char folder[] = "/tmp/surface_bench.XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("surface_bench: mkdtemp");
        return 1;
    }
    const std::string glb = std::string(folder) + "/bench.glb";
    std::vector<Figures> all;
    for (const uint32_t side : sides) {
        Run run = base;
        run.side = side;
        if ((side - 1) % run.rooms != 0) {
            std::fprintf(stderr, "surface_bench: %u rooms do not divide a side of %u samples\n",
                         run.rooms, side);
            return 2;
        }
        Figures f{};
        const bool measured = measure(run, glb, &f);
        std::remove(glb.c_str());
        if (!measured) {
            std::fprintf(stderr, "surface_bench: the run at %u failed\n", side);
            return 1;
        }
        const double samples = double(side) * side;
        const double budget = 12 * samples + 100 * double(f.triangles);
        std::printf("%s\t%u\t%u\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\t%llu\t%.1f\t%.1f\t%.1f\t%.2f\t"
                    "%.1f %.1f %.1f\n",
                    run.map.c_str(), side, run.rooms, f.fill, f.surface, f.model, f.glb, f.total,
                    f.triangles, double(f.glb_size) / 1048576, f.peak_bytes / 1048576,
                    f.peak_bytes / samples, f.peak_bytes / budget, f.fill_peak / samples,
                    f.surface_peak / samples, f.model_peak / samples);
        std::fflush(stdout);
        all.push_back(f);
    }
    rmdir(folder);
    for (size_t k = 1; k < all.size(); ++k) {
        const double ratio = double(sides[k]) * sides[k] / (double(sides[k - 1]) * sides[k - 1]);
        std::printf("%u -> %u: samples x %.0f, time x %.2f, peak memory x %.2f\n", sides[k - 1],
                    sides[k], ratio, all[k].total / all[k - 1].total,
                    all[k].peak_bytes / all[k - 1].peak_bytes);
    }
    return 0;
}
