// Measures the glTF converter against tinyobjloader's LoadObj on the same geometry files.
//
//   gltf_bench [--repeats N] FILE.obj...
//
// Run it where the files' mtllib lines resolve (where vorn-terrain wrote them); bench/gltf.sh
// makes the workload and runs it. In every round each reader takes every file in turn:
//   converter  read_terrain, make_surface, build_model and write_glb_file: the whole conversion, .glb written;
//   LoadObj    tinyobjloader's whole-file reader with its material file (triangulating, as by
//              default): parsing alone, nothing written.
// Figures are the medians of the rounds, in MB of geometry text per second. The run fails when
// the converter is not faster.
#include "glb_file.h"
#include "gltf_model.h"
#include "terrain_reader.h"

#include <tiny_obj_loader.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Converts every file to FILE.bench.glb; false after the first that fails.
bool convert_all(const std::vector<std::string>& files)
{
    for (const std::string& file : files) {
        tinygltf::Model model;
        Problem problem;
        {
            Terrain terrain;
            TerrainSurface surface;
            if (!read_terrain(file, &terrain, &problem) ||
                !make_surface(terrain, SurfaceOptions{}, file, &surface, &problem) ||
                !build_model(terrain, surface, file, &model, &problem)) {
                std::fprintf(stderr, "gltf_bench: %s\n", problem_text(problem).c_str());
                return false;
            }
        }
        if (!write_glb_file(&model, file + ".bench.glb", &problem)) {
            std::fprintf(stderr, "gltf_bench: %s\n", problem_text(problem).c_str());
            return false;
        }
    }
    return true;
}

// Loads every file with its materials; false after the first that fails.
bool load_all(const std::vector<std::string>& files)
{
    for (const std::string& file : files) {
        tinyobj::attrib_t attrib;
        std::vector<tinyobj::shape_t> shapes;
        std::vector<tinyobj::material_t> materials;
        std::string warning, error;
        if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warning, &error, file.c_str()) ||
            materials.empty()) {
            std::fprintf(stderr, "gltf_bench: LoadObj on %s: %s%s\n", file.c_str(), error.c_str(),
                         warning.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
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
        std::fprintf(stderr, "usage: gltf_bench [--repeats N] FILE.obj...\n");
        return 2;
    }
    double geometry_bytes = 0;
    for (const std::string& file : files)
        geometry_bytes += double(std::filesystem::file_size(file));

    std::vector<double> converter, loader;
    for (int round = 0; round < repeats; ++round) {
        auto start = std::chrono::steady_clock::now();
        if (!convert_all(files)) return 1;
        converter.push_back(seconds_since(start));
        start = std::chrono::steady_clock::now();
        if (!load_all(files)) return 1;
        loader.push_back(seconds_since(start));
    }
    for (const std::string& file : files) std::filesystem::remove(file + ".bench.glb");

    const double megabytes = geometry_bytes / 1e6;
    const double ours = median(converter), theirs = median(loader);
    std::printf("%zu files, %.2f MB of geometry text, median of %d rounds\n", files.size(),
                megabytes, repeats);
    std::printf("  converter (read, build, write .glb) %8.1f MB/s %8.1f ms\n", megabytes / ours,
                ours * 1e3);
    std::printf("  tinyobjloader LoadObj (read only)   %8.1f MB/s %8.1f ms\n", megabytes / theirs,
                theirs * 1e3);
    std::printf("  converter / LoadObj time %.2f (< 1: %s)\n", ours / theirs,
                ours < theirs ? "met" : "NOT met");
    return ours < theirs ? 0 : 1;
}
