// Measures write_obj_terrain against the plain writer and against merely writing its bytes.
//
//   terrain_bench [--repeats N] [DIR]     the measurements; DIR defaults to a new directory
//                                         under $TMPDIR (or /tmp)
//   terrain_bench --icons DIR             only writes DIR/one.ico and DIR/eight.ico, random, and
//                                         DIR/drawn.ico, as drawn (see drawn_image)
//
// The workload is one icon of eight 256 x 256 32-bit images with random colours and heights and
// about one transparent pixel in seven. For rooms 1 and 4 and both windings, three writers put
// the files of all eight images into DIR, so that all three pay the same file system:
//   tool   write_obj_terrain;
//   plain  the plain writer (a seek and a 4-byte read per sample, one fprintf per line);
//   floor  fwrite of as many bytes as the tool wrote, per file, from a buffer as large as the
//          tool's own, piece by piece.
// Every figure is the median of the repeats, each taken in a round of all three writers.
// The tool's files must be byte-identical to the plain writer's, or the run fails.
#include "icon_builder.h"
#include "icon_reader.h"
#include "plain_writer.h"
#include "terrain_writer.h"
#include "text_buffer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int IMAGE_COUNT = 8;
constexpr int IMAGE_SIZE = 256;

using Writer = int (*)(FILE*, FILE*, FILE*, const ImageEntry*, const TerrainOptions*);

struct Workload {
    FILE* input;
    std::vector<ImageEntry> entries;
};

// The bytes of one image's two output files.
struct FileSizes {
    size_t geometry;
    size_t material;
};

struct Figures {
    double tool_seconds;
    double plain_seconds;
    double floor_seconds;
};

int tool_terrain(FILE* input, FILE* geometry, FILE* material, const ImageEntry* entry,
                 const TerrainOptions* options)
{
    write_obj_terrain(input, geometry, material, entry, options);
    return 0;
}

// Random colours, random heights from 1 to 255, and alpha 0 for about one pixel in seven.
std::vector<uint32_t> random_image(std::mt19937* random)
{
    std::vector<uint32_t> pixels(size_t(IMAGE_SIZE) * IMAGE_SIZE);
    for (uint32_t& pixel : pixels) {
        const uint32_t colour = (*random)() & 0x00FFFFFF;
        const uint32_t alpha = (*random)() % 7 == 0 ? 0 : 1 + (*random)() % 255;
        pixel = colour | alpha << 24;
    }
    return pixels;
}

// A 256 x 256 image as people draw one, heights in alpha: a ground of one colour and height
// inside a disc, transparent outside it; on it a plateau with a sharp step up and a second one
// on top, a smooth slope and a dome, each shaded with a gradient, and a flat dark rim round the
// plateaus. Random noise is the simplifier's worst case; this is its typical one.
std::vector<uint32_t> drawn_image()
{
    const auto rgb = [](uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; };
    std::vector<uint32_t> pixels(size_t(IMAGE_SIZE) * IMAGE_SIZE);
    for (int y = 0; y < IMAGE_SIZE; ++y) {
        for (int x = 0; x < IMAGE_SIZE; ++x) {
            const double cx = x - 127.5, cy = y - 127.5;
            uint32_t height = 40, colour = rgb(70, 140, 60);  // the ground
            if (cx * cx + cy * cy > 126.0 * 126.0) {
                height = 0, colour = 0;  // transparent
            } else if (x >= 24 && x < 120 && y >= 24 && y < 110) {
                const bool rim = x < 27 || x >= 117 || y < 27 || y >= 107;
                const bool top = x >= 50 && x < 96 && y >= 46 && y < 88;
                height = rim ? 110 : top ? 190 : 120;
                colour = rim ? rgb(40, 40, 48) : top ? rgb(230, 230, 235) : rgb(150, 150, 160);
            } else if (x >= 140 && x < 232 && y >= 30 && y < 100) {
                // A slope rising evenly to the right, lighter as it rises.
                const uint32_t rise = uint32_t(x - 140);
                height = 40 + rise * 110 / 91;
                colour = rgb(180 + rise * 60 / 91, 150 + rise * 50 / 91, 90);
            } else {
                const double dx = x - 150.0, dy = y - 170.0, r2 = dx * dx + dy * dy;
                if (r2 < 60.0 * 60.0) {
                    // A dome of radius 60, lit from the upper left.
                    const double dome = std::sqrt(60.0 * 60.0 - r2);
                    height = 40 + uint32_t(std::lround(dome * 2.5));
                    const double light = 0.5 + 0.5 * (-dx - dy + dome) / (60.0 * 1.8);
                    colour = rgb(uint32_t(60 + 150 * light), uint32_t(90 + 120 * light),
                                 uint32_t(170 + 80 * light));
                }
            }
            // Stored bottom row first.
            pixels[size_t(IMAGE_SIZE - 1 - y) * IMAGE_SIZE + size_t(x)] = colour | height << 24;
        }
    }
    return pixels;
}

Bytes workload_icon(int images)
{
    std::mt19937 random(2024);
    std::vector<BuiltImage> built;
    for (int k = 0; k < images; ++k)
        built.push_back(icon_bitmap(IMAGE_SIZE, IMAGE_SIZE, random_image(&random)));
    return icon_file(1, built);
}

Workload open_workload(const std::string& icon_path)
{
    Workload workload;
    workload.input = std::fopen(icon_path.c_str(), "rb");
    if (!workload.input) {
        std::fprintf(stderr, "cannot open %s\n", icon_path.c_str());
        std::exit(1);
    }
    const IconHeader header = read_icon_header(workload.input);
    workload.entries.assign(size_t(header.count), ImageEntry{});
    read_image_entries(workload.input, workload.entries.data(), header.count, header.type);
    return workload;
}

std::string output_name(const std::string& dir, const char* writer, int image, const char* ext)
{
    return dir + "/" + writer + "_" + std::to_string(image) + ext;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Removes the files of `writer` left by the previous round: rewriting a file in place makes the
// file system push the old blocks out first, which would be timed.
void remove_outputs(const std::string& dir, const char* writer, size_t images)
{
    for (size_t k = 0; k < images; ++k)
        for (const char* ext : {".obj", ".mtl"})
            std::remove(output_name(dir, writer, int(k), ext).c_str());
}

// Writes every image of the workload with `writer` into new files, opened as the driver opens
// them; returns the seconds taken, closing included.
double time_writer(Writer writer, const char* name, const Workload& workload,
                   const TerrainOptions& options, const std::string& dir)
{
    remove_outputs(dir, name, workload.entries.size());
    const auto start = std::chrono::steady_clock::now();
    for (size_t k = 0; k < workload.entries.size(); ++k) {
        FILE* geometry = std::fopen(output_name(dir, name, int(k), ".obj").c_str(), "wt");
        FILE* material = std::fopen(output_name(dir, name, int(k), ".mtl").c_str(), "wb");
        if (writer(workload.input, geometry, material, &workload.entries[k], &options) != 0) {
            std::fprintf(stderr, "%s: a sample read came back short\n", name);
            std::exit(1);
        }
        std::fclose(material);
        std::fclose(geometry);
    }
    return seconds_since(start);
}

void write_pieces(FILE* file, const std::vector<char>& piece, size_t count)
{
    for (size_t done = 0; done < count;) {
        const size_t step = std::min(piece.size(), count - done);
        std::fwrite(piece.data(), 1, step, file);
        done += step;
    }
}

// Writes as many bytes as each of the tool's files holds, into files opened the same way.
double time_floor(const std::vector<FileSizes>& sizes, const std::string& dir)
{
    static const std::vector<char> piece(TextBuffer::CAPACITY, 'x');
    remove_outputs(dir, "floor", sizes.size());
    const auto start = std::chrono::steady_clock::now();
    for (size_t k = 0; k < sizes.size(); ++k) {
        FILE* geometry = std::fopen(output_name(dir, "floor", int(k), ".obj").c_str(), "wt");
        FILE* material = std::fopen(output_name(dir, "floor", int(k), ".mtl").c_str(), "wb");
        write_pieces(geometry, piece, sizes[k].geometry);
        write_pieces(material, piece, sizes[k].material);
        std::fclose(material);
        std::fclose(geometry);
    }
    return seconds_since(start);
}

// True when the tool's files of every image equal the plain writer's; records their sizes.
bool same_outputs(const std::string& dir, size_t images, std::vector<FileSizes>* sizes)
{
    bool same = true;
    sizes->clear();
    for (size_t k = 0; k < images; ++k) {
        const std::string geometry = read_file(output_name(dir, "tool", int(k), ".obj"));
        const std::string material = read_file(output_name(dir, "tool", int(k), ".mtl"));
        same = same && geometry == read_file(output_name(dir, "plain", int(k), ".obj")) &&
               material == read_file(output_name(dir, "plain", int(k), ".mtl"));
        sizes->push_back(FileSizes{geometry.size(), material.size()});
    }
    return same;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The number of samples of one image: rooms^2 rooms of Q x L samples.
int64_t samples_per_image(int rooms)
{
    const int64_t side = rooms == 1 ? IMAGE_SIZE : IMAGE_SIZE / rooms + 1;
    return int64_t(rooms) * rooms * side * side;
}

// Measures one configuration; ends the run when the tool's files differ from the plain ones.
Figures measure(const Workload& workload, const TerrainOptions& options, int repeats,
                const std::string& dir, size_t* output_bytes)
{
    std::vector<double> tool, plain, floor;
    std::vector<FileSizes> sizes;
    for (int round = 0; round < repeats; ++round) {
        tool.push_back(time_writer(tool_terrain, "tool", workload, options, dir));
        plain.push_back(time_writer(plain_terrain, "plain", workload, options, dir));
        if (round == 0 && !same_outputs(dir, workload.entries.size(), &sizes)) {
            std::fprintf(stderr, "rooms %d, clockwise %d: the tool's files differ from the "
                         "plain writer's\n", options.rooms, options.clockwise);
            std::exit(1);
        }
        floor.push_back(time_floor(sizes, dir));
    }
    *output_bytes = 0;
    for (const FileSizes& size : sizes) *output_bytes += size.geometry + size.material;
    return Figures{median(tool), median(plain), median(floor)};
}

std::string new_temp_dir()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/terrain_bench.XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    return pattern;
}

int usage()
{
    std::fprintf(stderr, "usage: terrain_bench [--repeats N] [DIR]\n"
                         "       terrain_bench --icons DIR\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    int repeats = 5;
    std::string dir;
    bool icons_only = false;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg == "--repeats" && k + 1 < argc)
            repeats = std::max(1, std::atoi(argv[++k]));
        else if (arg == "--icons")
            icons_only = true;
        else if (!arg.empty() && arg[0] != '-' && dir.empty())
            dir = arg;
        else
            return usage();
    }
    if (icons_only) {
        if (dir.empty()) return usage();
        write_file(dir + "/one.ico", workload_icon(1));
        write_file(dir + "/eight.ico", workload_icon(IMAGE_COUNT));
        write_file(dir + "/drawn.ico",
                   icon_file(1, {icon_bitmap(IMAGE_SIZE, IMAGE_SIZE, drawn_image())}));
        return 0;
    }
    const bool own_dir = dir.empty();
    if (own_dir) dir = new_temp_dir();

    const std::string icon_path = dir + "/workload.ico";
    write_file(icon_path, workload_icon(IMAGE_COUNT));
    const Workload workload = open_workload(icon_path);

    std::printf("%d images of %d x %d, median of %d rounds. tool, plain and floor (fwrite of as "
                "many bytes\nin %zu KiB pieces) all write new files in %s\n",
                IMAGE_COUNT, IMAGE_SIZE, IMAGE_SIZE, repeats, TextBuffer::CAPACITY >> 10,
                dir.c_str());
    std::printf("%-5s %-9s %9s %9s | %8s %8s | %8s %8s | %8s | %10s %10s\n", "rooms", "winding",
                "MB out", "samples", "tool", "tool", "plain", "plain", "floor", "tool/plain",
                "tool/floor");
    std::printf("%-5s %-9s %9s %9s | %8s %8s | %8s %8s | %8s | %10s %10s\n", "", "", "", "",
                "MB/s", "ns/smp", "MB/s", "ns/smp", "MB/s", "(<= 0.10)", "(<= 2.00)");
    bool targets_met = true;
    for (int rooms : {1, 4}) {
        for (int clockwise : {0, 1}) {
            TerrainOptions options;
            options.rooms = rooms;
            options.clockwise = uint8_t(clockwise);
            size_t bytes = 0;
            const Figures figures = measure(workload, options, repeats, dir, &bytes);
            const double megabytes = double(bytes) / 1e6;
            const double samples = double(samples_per_image(rooms) * IMAGE_COUNT);
            const double versus_plain = figures.tool_seconds / figures.plain_seconds;
            const double versus_floor = figures.tool_seconds / figures.floor_seconds;
            targets_met = targets_met && versus_plain <= 0.10 && versus_floor <= 2.0;
            std::printf("%-5d %-9s %9.2f %9.0f | %8.0f %8.2f | %8.0f %8.2f | %8.0f | %10.3f "
                        "%10.3f\n",
                        rooms, clockwise ? "clockwise" : "counter", megabytes, samples,
                        megabytes / figures.tool_seconds, figures.tool_seconds * 1e9 / samples,
                        megabytes / figures.plain_seconds, figures.plain_seconds * 1e9 / samples,
                        megabytes / figures.floor_seconds, versus_plain, versus_floor);
        }
    }
    std::printf("the tool's files equal the plain writer's in every configuration; "
                "targets %s\n", targets_met ? "met" : "NOT met");

    std::fclose(workload.input);
    for (const char* writer : {"tool", "plain", "floor"})
        remove_outputs(dir, writer, workload.entries.size());
    std::remove(icon_path.c_str());
    if (own_dir) rmdir(dir.c_str());
    return 0;
}
