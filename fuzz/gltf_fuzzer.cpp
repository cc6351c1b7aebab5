// libFuzzer target of the glTF converter: arbitrary bytes as a geometry file and its material
// file, parsed, built into a glTF model in full and simplified, and serialized as .glb into
// memory. The bytes up to the first NUL byte are the geometry file, the bytes after it the
// material file that its mtllib line names, whatever the name.
#include "gltf_model.h"
#include "terrain_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>

namespace {

// A refusal must say where and what; a line number beyond the text's lines is a fault.
void check_problem(const Problem& problem, std::string_view geometry, std::string_view material)
{
    const std::string_view text = problem.file == "fuzz.mtl" ? material : geometry;
    const size_t lines = size_t(std::count(text.begin(), text.end(), '\n')) + 1;
    if (!problem.what.empty() && problem.line <= lines &&
        (problem.file == "fuzz.obj" || problem.file == "fuzz.mtl"))
        return;
    std::fprintf(stderr, "bad problem: %s\n", problem_text(problem).c_str());
    std::abort();
}

}  // namespace

// `data` holds `size` bytes of any value; returns 0 as libFuzzer expects.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const size_t split = bytes.find('\0');
    const std::string_view geometry = bytes.substr(0, split);
    const std::string_view material =
        split == std::string_view::npos ? std::string_view() : bytes.substr(split + 1);
    const MaterialLookup lookup = [material](const std::string&, uint64_t, std::string* text,
                                             std::string* found_name, Problem*) {
        *text = std::string(material);
        *found_name = "fuzz.mtl";
        return true;
    };

    Terrain terrain;
    Problem problem;
    if (!parse_terrain(geometry, "fuzz.obj", lookup, &terrain, &problem)) {
        check_problem(problem, geometry, material);
        return 0;
    }
    // In full, and simplified to within 1 height unit, where a room that is no grid of
    // samples may be refused, at its o line.
    for (const SurfaceOptions options : {SurfaceOptions{false, 0}, SurfaceOptions{true, 1}}) {
        TerrainSurface surface;
        if (!make_surface(terrain, options, "fuzz.obj", &surface, &problem)) {
            if (!options.simplify) std::abort();  // the full mesh is always a surface
            check_problem(problem, geometry, material);
            continue;
        }
        tinygltf::Model model;
        if (!build_model(terrain, surface, "fuzz.obj", &model, &problem)) {
            if (!options.simplify) std::abort();  // no input this small is too large
            check_problem(problem, geometry, material);
            continue;
        }
        std::ostringstream glb;
        tinygltf::TinyGLTF gltf;
        if (!gltf.WriteGltfSceneToStream(&model, glb, false, true)) std::abort();
    }
    return 0;
}
