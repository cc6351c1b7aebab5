#include "terrain_surface.h"

#include "parallel_jobs.h"
#include "vertex_normals.h"

#include <algorithm>

namespace {

// The most texels whose textures are made beside the simplifier: a 1024 x 1024 picture's.
constexpr uint64_t LARGEST_TEXTURES_BESIDE = uint64_t(1) << 20;

// True when the shapes a and b are the same, room for room.
bool same_shapes(const std::vector<RoomShape>& a, const std::vector<RoomShape>& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](RoomShape x, RoomShape y) {
               return x.columns == y.columns && x.rows == y.rows;
           });
}

}  // namespace

bool make_surface(const Terrain& terrain, const SurfaceOptions& options, const std::string& name,
                  TerrainSurface* surface, Problem* problem)
{
    surface->simplified = options.simplify;
    surface->textured = false;
    if (!options.simplify) {
        surface->normals = terrain_normals(terrain);
        return true;
    }
    // The normals and the textures need the rooms' grids alone, not their simplified
    // triangles: beside the simplifier, which leaves most of the machine's threads idle on a
    // terrain of a few rooms. The grids of grid rooms are known; the simplifier finds those of
    // others, and it finds the same for grid rooms (checked after), else the textures are made
    // again. Whatever goes wrong on the side (memory) is left for the stages after, which then
    // do the work, and fail, where they would have. A large terrain's are made after, as its
    // PNG streams, up to 6 bytes a texel, would add to the simplifier's peak.
    const std::vector<RoomShape> shapes = grid_room_shapes(terrain);
    if (shapes.empty() || atlas_texels(shapes) > LARGEST_TEXTURES_BESIDE) {
        if (!simplify_rooms(terrain, options.max_error, name, &surface->rooms, problem))
            return false;
        surface->normals = terrain_normals(terrain);
        return true;
    }
    bool simplified = false, normals_made = false, textures_made = false;
    const auto simplify = [&] {
        simplified = simplify_rooms(terrain, options.max_error, name, &surface->rooms, problem);
    };
    // What the textures' own threads free they hand back (see run_jobs); their thread's
    // arrays are a few bytes a texel of a small page.
    const auto make_textures = [&] {
        try {
            surface->normals = terrain_normals(terrain);
            normals_made = true;
            make_atlas_textures(terrain, surface->normals, shapes, &surface->textures);
            // A page not made here (memory again) is made after the simplifier, or fails there.
            textures_made = surface->textures.made == surface->textures.atlas.pages.size();
        } catch (...) {
            surface->textures = AtlasTextures{};
        }
    };
    run_beside(simplify, make_textures);
    if (!simplified) return false;
    if (!normals_made) surface->normals = terrain_normals(terrain);
    surface->textured =
        textures_made && same_shapes(atlas_shapes(terrain, surface->rooms.shapes), shapes);
    if (!surface->textured) surface->textures = AtlasTextures{};
    return true;
}
