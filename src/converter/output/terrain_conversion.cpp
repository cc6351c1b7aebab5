#include "terrain_conversion.h"

#include "glb_file.h"
#include "gltf_model.h"
#include "page_file.h"
#include "terrain_reader.h"

#include <exception>
#include <filesystem>
#include <new>

namespace {

// True when `a` and `b` name one existing file.
bool same_file(const std::string& a, const std::string& b)
{
    std::error_code error;  // set when either file does not exist: then they are not one
    return std::filesystem::equivalent(a, b, error);
}

}  // namespace

bool convert_terrain_file(const std::string& input, const std::string& output,
                          const std::string& page, const SurfaceOptions& options,
                          Problem* problem, std::string* material_file)
{
    for (const std::string& written : {output, page})
        if (!written.empty() && same_file(input, written))
            return fail(problem, input, 0, "the output " + written + " would replace the input");
    tinygltf::Model model;
    {
        // The parsed terrain goes before the file is written, which copies the buffer once more.
        Terrain terrain;
        const bool read = read_terrain(input, &terrain, problem);
        if (material_file && !terrain.material_file.empty()) *material_file = terrain.material_file;
        if (!read) return false;
        for (const std::string& written : {output, page})
            if (!written.empty() && same_file(terrain.material_file, written))
                return fail(problem, terrain.material_file, 0,
                            "the output " + written + " would replace the material file of " +
                                input);
        TerrainSurface surface;
        if (!make_surface(terrain, options, input, &surface, problem)) return false;
        if (!build_model(terrain, surface, input, &model, problem)) return false;
    }
    if (page.empty()) return write_glb_file(model, output, problem);
    return write_glb_file_and_page(model, output, page, problem);
}

bool convert_terrain_file_caught(const std::string& input, const std::string& output,
                                 const std::string& page, const SurfaceOptions& options,
                                 Problem* problem, std::string* material_file)
{
    try {
        return convert_terrain_file(input, output, page, options, problem, material_file);
    } catch (const std::bad_alloc&) {
        return fail(problem, input, 0, "not enough memory");
    } catch (const std::exception& error) {
        return fail(problem, input, 0, error.what());
    }
}
