// Reads the tool's Wavefront output back with a real OBJ loading library, as 3D programs do.
#pragma once

#include <tiny_obj_loader.h>

#include <string>
#include <vector>

// What the library's whole-file reader makes of a geometry file and its material file.
struct LoadedObj {
    bool ok;              // the reader's verdict
    std::string warning;  // everything it warned about, "" when nothing
    std::string error;
    tinyobj::attrib_t attrib;  // every vertex and texture coordinate of the file, in order
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
};

// Loads the geometry file at `path` as written (no triangulation, no vertex colours). The
// material file its mtllib line names is looked for in `material_dir`, or, when that is empty,
// beside the geometry file, where 3D programs look for it.
LoadedObj load_obj(const std::string& path, const std::string& material_dir = "");
