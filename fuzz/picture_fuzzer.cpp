// libFuzzer target of the converter's picture reader: arbitrary bytes as an icon, cursor or PNG
// file, read into pictures, and every picture that can become terrain built into a glTF model
// as drawn and with the tool's axes, in full and simplified, in 3 x 3 rooms. A damaged file
// must come back as a problem or as images named unusable, never as an exit or a fault.
#include "gltf_model.h"
#include "picture_reader.h"
#include "picture_terrain.h"
#include "terrain_surface.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Pictures above this many pixels are read but not built: a build is far slower than a read,
// and the reader is what takes the hostile bytes.
constexpr uint64_t LARGEST_BUILT_PICTURE = 64 * 64;

void build_picture(const Picture& picture)
{
    if (uint64_t(picture.width) * picture.height > LARGEST_BUILT_PICTURE) return;
    if (picture.rgba.size() != size_t(picture.width) * picture.height * 4) std::abort();
    for (const bool tool_axes : {false, true}) {
        PictureOptions options;
        options.rooms = 3;
        options.tool_axes = tool_axes;
        Terrain terrain;
        PictureFrame frame;
        picture_terrain(picture, options, &terrain, &frame);
        for (const SurfaceOptions surface_options :
             {SurfaceOptions{false, 0}, SurfaceOptions{true, 1}}) {
            TerrainSurface surface;
            tinygltf::Model model;
            Problem problem;
            // A picture's rooms are grids of samples: none may be refused.
            if (!make_surface(terrain, surface_options, "fuzz", &surface, &problem) ||
                !build_model(terrain, surface, "fuzz", &model, &problem))
                std::abort();
        }
    }
}

}  // namespace

// `data` holds `size` bytes of any value; returns 0 as libFuzzer expects.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* const file = std::tmpfile();
    if (!file) return 0;
    if (std::fwrite(data, 1, size, file) != size || std::fflush(file) != 0) {
        std::fclose(file);
        return 0;
    }
    PictureFile pictures;
    Problem problem;
    const bool read = read_pictures(file, "fuzz", &pictures, &problem);
    std::fclose(file);
    if (!read) {
        if (problem.file != "fuzz" || problem.what.empty() || problem.line != 0) std::abort();
        return 0;
    }
    for (const Picture& picture : pictures.pictures) {
        if (picture.unusable.empty())
            build_picture(picture);
        else if (picture.unusable.rfind("image " + std::to_string(picture.index), 0) != 0)
            std::abort();  // a reason names its image
    }
    return 0;
}
