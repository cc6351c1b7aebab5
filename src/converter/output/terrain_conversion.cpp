#include "terrain_conversion.h"

#include "glb_file.h"
#include "gltf_model.h"
#include "meshopt_streams.h"
#include "page_file.h"
#include "terrain_reader.h"

#include <filesystem>

namespace {

// True when `a` and `b` name one existing file.
bool same_file(const std::string& a, const std::string& b)
{
    std::error_code error;  // set when either file does not exist: then they are not one
    return std::filesystem::equivalent(a, b, error);
}

}  // namespace

bool build_stored_model(const Terrain& terrain, const TerrainSurface& surface,
                        const std::string& input, const StreamOptions& streams,
                        tinygltf::Model* model, Problem* problem, std::string* note,
                        UnfilledBinary* unfilled)
{
    ModelOptions options;
    options.quantize = streams.quantize || streams.compress;
    options.compress = streams.compress;
    std::string why;
    // Before the model is built, so that a run without the library stops with nothing written.
    if (streams.compress && !load_compression(&why)) return fail(problem, input, 0, why);
    if (options.quantize) {
        options.grid_positions = find_position_grid(terrain, &options.grid, &why);
        if (!options.grid_positions && note)
            *note = input + ": the positions stay floats: " + why;
    }
    if (!build_model(terrain, surface, input, model, problem, options, unfilled)) return false;
    if (streams.compress && !compress_streams(model))
        return fail(problem, input, 0,
                    "the terrain is too large for one compressed .glb file (2 GiB at most)");
    return true;
}

bool convert_terrain_file(const std::string& input, const std::string& output,
                          const std::string& page, const SurfaceOptions& options,
                          Problem* problem, std::string* material_file,
                          const StreamOptions& streams, std::string* note)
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
        UnfilledBinary unfilled;
        if (!build_stored_model(terrain, surface, input, streams, &model, problem, note,
                                page.empty() ? &unfilled : nullptr))
            return false;
        // A plain full room's buffer is made from the terrain as the file is written.
        if (unfilled.in_use) return write_glb_file(&model, output, problem, &unfilled);
    }
    if (page.empty()) return write_glb_file(&model, output, problem);
    return write_glb_file_and_page(&model, output, page, problem);
}
