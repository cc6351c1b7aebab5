#include "terrain_surface.h"

#include "vertex_normals.h"

bool make_surface(const Terrain& terrain, const SurfaceOptions& options, const std::string& name,
                  TerrainSurface* surface, Problem* problem)
{
    surface->simplified = options.simplify;
    if (options.simplify &&
        !simplify_rooms(terrain, options.max_error, name, &surface->rooms, problem))
        return false;
    surface->normals = terrain_normals(terrain);
    return true;
}
