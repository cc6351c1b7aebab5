// Reads a terrain geometry file in the Wavefront dialect vorn-terrain writes, and its material
// file:
//   geometry: comment lines, "mtllib NAME", then per room "usemtl localN", "o room_N", its
//             "v x y z" lines, its "vt s t" lines and its "f -a/-a -b/-b -c/-c" triangles,
//             whose indices count back from the room's last vertex;
//   material: comment lines, then per room "newmtl localN" and one "Kd r g b" per vertex of
//             the room, in vertex order, as sRGB values from 0 to 1.
// Lines end in LF or CR LF. A room whose vertices, texture coordinates and faces are those the
// tool writes for a grid of samples becomes a grid room of the terrain record, any other a
// general room; the colours are kept as bytes when every one is the text of a byte.
#pragma once

#include "problem.h"
#include "terrain.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A material: its colours in Terrain::colour_values and the line of its newmtl.
struct MaterialRange {
    uint64_t first_colour;
    uint64_t colour_count;
    uint64_t line;
    bool used = false;  // by a usemtl line of the geometry file
};

struct MaterialFile {
    std::string name;  // as found, for messages
    std::unordered_map<std::string, MaterialRange> materials;
};

// Parses the text of a material file named `name` for messages, appending its colours to
// terrain->colour_values. Returns false with `problem` set on bad input.
bool parse_material(std::string_view text, const std::string& name, Terrain* terrain,
                    MaterialFile* material, Problem* problem);

// Finds and reads the material file that the line `mtllib NAME` on line `line` of the geometry
// file names: sets `text` and `found_name`, or returns false with `problem` set.
using MaterialLookup =
    std::function<bool(const std::string& mtllib_name, uint64_t line, std::string* text,
                       std::string* found_name, Problem* problem)>;

// Parses the text of a geometry file named `name` for messages into `terrain`, reading its
// material file through `lookup`. Returns false with `problem` set on bad input, which includes
// a file without an mtllib line and a material that no room uses: the tool gives every room its
// own material, so both mean a file cut short.
bool parse_terrain(std::string_view text, const std::string& name, const MaterialLookup& lookup,
                   Terrain* terrain, Problem* problem);

// Reads the whole file at `path` into `text`; false with `problem` set when it cannot.
bool read_text_file(const std::string& path, std::string* text, Problem* problem);

// Reads the geometry file at `path` and its material file: the mtllib name as written
// (relative to the current directory, as vorn-terrain writes it), else beside the geometry file.
bool read_terrain(const std::string& path, Terrain* terrain, Problem* problem);
