// The converter's glTF read by real clients, in full and simplified (--max-error): the Khronos
// glTF Validator must report no error and no warning, and Blender's own glTF importer must make
// one object per room that has triangles, with the room's faces (fewer when simplified) and, at
// every face corner, the colour of the pixel the corner stands on: from the colour attribute in
// full, from the texture sampled at the corner's texture coordinate when simplified. The
// expected colours and heights come from the icon's pixels. Rendered by Blender's Cycles, a
// simplified terrain shows the full mesh's light.
#include "icon_builder.h"
#include "lighting_pictures.h"
#include "tool_run.h"
#include "triangle_facing.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One bitmap image of an icon or cursor file, read from the file's bytes.
struct Picture {
    int width = 0;
    int height = 0;
    int origin_x = 0;  // the terrain origin: the hotspot of a cursor, the centre of an icon
    int origin_y = 0;
    std::vector<uint32_t> pixels;  // bgra() words, first stored row first
};

uint32_t u16_at(const std::string& bytes, size_t offset)
{
    return uint32_t(uint8_t(bytes.at(offset))) | uint32_t(uint8_t(bytes.at(offset + 1))) << 8;
}

uint32_t u32_at(const std::string& bytes, size_t offset)
{
    return u16_at(bytes, offset) | u16_at(bytes, offset + 2) << 16;
}

// Image `index` of the icon or cursor file whose whole content is `file`; the image must be a
// 32-bit bitmap.
Picture read_picture(const std::string& file, int index)
{
    const size_t entry = 6 + 16 * size_t(index);
    const bool cursor = u16_at(file, 2) == 2;
    Picture picture;
    picture.width = uint8_t(file.at(entry)) == 0 ? 256 : uint8_t(file.at(entry));
    picture.height = uint8_t(file.at(entry + 1)) == 0 ? 256 : uint8_t(file.at(entry + 1));
    picture.origin_x = cursor ? int16_t(u16_at(file, entry + 4)) : picture.width / 2;
    picture.origin_y = cursor ? int16_t(u16_at(file, entry + 6)) : picture.height / 2;
    const size_t data = u32_at(file, entry + 12);
    EXPECT_EQ(u16_at(file, data + 14), 32u) << "bits per pixel of image " << index;
    const size_t pixel_array = data + u32_at(file, data);  // after the info header
    for (size_t p = 0; p < size_t(picture.width) * size_t(picture.height); ++p)
        picture.pixels.push_back(u32_at(file, pixel_array + 4 * p));
    return picture;
}

// 256 x 256: a dome of alpha from 1 to 255, whose red runs with the column and green with the
// stored row, so that every byte value appears and each sample's colour is its own.
std::vector<uint32_t> dome_pixels()
{
    std::vector<uint32_t> pixels;
    for (int row = 0; row < 256; ++row) {
        for (int column = 0; column < 256; ++column) {
            const double dx = (column - 127.5) / 128, dy = (row - 127.5) / 128;
            const double height = std::max(0.0, 1 - dx * dx - dy * dy);
            pixels.push_back(bgra(uint8_t(column ^ row), uint8_t(row), uint8_t(column),
                                  uint8_t(1 + std::lround(height * 254))));
        }
    }
    return pixels;
}

// 48 x 40 with holes: a transparent corner as large as a room at /R4 (no triangle there), a
// pond, and single transparent pixels.
std::vector<uint32_t> pond_pixels()
{
    std::vector<uint32_t> pixels;
    for (int row = 0; row < 40; ++row) {
        for (int column = 0; column < 48; ++column) {
            const bool corner = column <= 12 && row <= 10;
            const bool pond = (column - 30) * (column - 30) + (row - 24) * (row - 24) <= 30;
            const bool speck = (column * 7 + row * 5) % 23 == 0;
            const uint8_t alpha = corner || pond || speck ? 0 : uint8_t(20 + 4 * column + row);
            pixels.push_back(bgra(uint8_t(5 * row), uint8_t(255 - 5 * column),
                                  uint8_t(3 * column + 2 * row), alpha));
        }
    }
    return pixels;
}

// 32 x 24, the hotspot off centre, every pixel opaque but the bottom-left one.
std::vector<uint32_t> pointer_pixels()
{
    std::vector<uint32_t> pixels;
    for (int row = 0; row < 24; ++row)
        for (int column = 0; column < 32; ++column)
            pixels.push_back(bgra(uint8_t(8 * column), uint8_t(10 * row), uint8_t(7 * column + row),
                                  row == 0 && column == 0 ? 0 : uint8_t(200 - 3 * column - row)));
    return pixels;
}

// One terrain: the tool run on `icon` in folder `folder` with `options`, giving `geometry`, of
// image `image` of the icon, converted in full or with `max_error`.
struct Case {
    std::string folder;
    std::string icon;
    std::vector<std::string> options;
    int scale;
    std::string geometry;  // the tool's geometry file, in `folder`
    int image;
    std::string max_error = "";  // the --max-error value; "" for the full mesh
};

const Case CASES[] = {
    {"example", "hill.ico", {}, 16, "hill_0.obj", 0},
    {"example", "hill.ico", {}, 16, "hill_1.obj", 1},
    {"dome-r1", "dome.ico", {"/R1"}, 16, "dome_0.obj", 0},
    {"dome-r4", "dome.ico", {"/R4"}, 16, "dome_0.obj", 0},
    {"dome-r4-c", "dome.ico", {"/R4", "/C"}, 16, "dome_0.obj", 0},
    {"pointer", "pointer.cur", {"/R2", "/S-4"}, -4, "pointer.cur_0.obj", 0},  // only ".ico" is cut off
    {"pond", "pond.ico", {"/R4"}, 16, "pond_0.obj", 0},
    {"example", "hill.ico", {}, 16, "hill_0.obj", 0, "1"},
    {"dome-r1", "dome.ico", {"/R1"}, 16, "dome_0.obj", 0, "1"},
    {"dome-r4", "dome.ico", {"/R4"}, 16, "dome_0.obj", 0, "0.5"},
    {"dome-r4-c", "dome.ico", {"/R4", "/C"}, 16, "dome_0.obj", 0, "1"},
    {"pond", "pond.ico", {"/R4"}, 16, "pond_0.obj", 0, "1"},
};

// True when the case's options wind the triangles clockwise.
bool clockwise(const Case& c)
{
    for (const std::string& option : c.options)
        if (option == "/C") return true;
    return false;
}

// `name`, relative to the source tree, as an absolute path.
std::string source_file(const std::string& name)
{
    return std::string(VORN_SOURCE_DIR) + "/" + name;
}

// The icon file's bytes; the example is the one in the source tree.
Bytes icon_bytes(const std::string& name)
{
    if (name == "hill.ico") {
        const std::string file = read_file(source_file("examples/hill.ico"));
        return Bytes(file.begin(), file.end());
    }
    if (name == "dome.ico") return icon_file(1, {icon_bitmap(256, 256, dome_pixels())});
    if (name == "pond.ico") return icon_file(1, {icon_bitmap(48, 40, pond_pixels())});
    return icon_file(2, {cursor_bitmap(32, 24, pointer_pixels(), 5, 19)});
}

// The converter's output for the case, relative to the case's folder: the geometry file's name,
// its ".obj" replaced by ".glb" in full, by "-e" and the error and ".glb" when simplified.
std::string output_name(const Case& c)
{
    const std::string stem = c.geometry.substr(0, c.geometry.size() - 4);
    return c.max_error.empty() ? stem + ".glb" : stem + "-e" + c.max_error + ".glb";
}

// The converter's output for the case, relative to the test's directory.
std::string glb_name(const Case& c) { return c.folder + "/" + output_name(c); }

// Blender, headless, running the script `script` of tests/gltf, up to its "--". An error in the
// script ends Blender with status 1 rather than 0. Blender's Python takes its library folders
// from the first python3 on PATH: Debian's, with Debian's numpy, whatever comes first on the
// user's PATH.
std::vector<std::string> blender_command(const std::string& script)
{
    return {CMAKE,        "-E", "env", "PATH=" BLENDER_PATH, BLENDER, "-b", "--factory-startup",
            "--python-exit-code", "1", "--python", source_file("tests/gltf/" + script), "--"};
}

// Runs the tool and the converter for every case in `dir`; the .glb files are then at
// dir / glb_name(c).
void convert_all(const TempDir& dir)
{
    for (const Case& c : CASES) {
        const std::string folder = dir / c.folder;
        if (!fs::exists(fs::path(folder) / c.icon)) {
            fs::create_directories(folder);
            write_file(folder + "/" + c.icon, icon_bytes(c.icon));
            std::vector<std::string> arguments = c.options;
            arguments.push_back(c.icon);
            const ToolRun run = run_tool(folder, arguments);
            ASSERT_EQ(run.status, 0) << c.folder << ": " << run.err;
        }
        std::vector<std::string> command = {VORN_TERRAIN_GLTF_EXE, c.geometry};
        if (!c.max_error.empty())
            command.insert(command.end(), {"--max-error=" + c.max_error, "-o", output_name(c)});
        const ToolRun run = run_program(folder, command);
        ASSERT_EQ(run.status, 0) << c.folder << "/" << c.geometry << ": " << run.err;
        ASSERT_TRUE(fs::exists(dir / glb_name(c))) << glb_name(c);
    }
}

TEST(GltfClients, ValidatorReportsNoErrorAndNoWarning)
{
    const TempDir dir;
    ASSERT_NO_FATAL_FAILURE(convert_all(dir));
    std::vector<std::string> command = {NODE, source_file("tests/gltf/validate_glb.js")};
    for (const Case& c : CASES) command.push_back(glb_name(c));
    const ToolRun run = run_program(dir.path, command);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
}

// The converter's terrain of pictures it reads itself: the example icon in full and simplified,
// and a cursor in rooms that do not divide its sides, with the scene's record of the picture.
TEST(GltfClients, ValidatorReportsNoErrorOnPictures)
{
    const TempDir dir;
    fs::copy_file(source_file("examples/hill.ico"), dir / "hill.ico");
    std::vector<uint32_t> pixels;
    for (int p = 0; p < 9 * 7; ++p)
        pixels.push_back(bgra(uint8_t(p * 3), uint8_t(p * 5), 9, p % 6 == 5 ? 0 : uint8_t(p + 20)));
    write_file(dir / "odd.cur", icon_file(2, {cursor_bitmap(9, 7, pixels, 2, 5)}));
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"hill.ico"}, {"--max-error=1", "-o", "simple.glb", "odd.cur"},
          {"--rooms=4", "--max-error=0", "-o", "rooms.glb", "odd.cur"}}) {
        std::vector<std::string> command = {VORN_TERRAIN_GLTF_EXE};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const ToolRun run = run_program(dir.path, command);
        ASSERT_EQ(run.status, 0) << run.err;
    }
    const ToolRun run = run_program(dir.path, {NODE, source_file("tests/gltf/validate_glb.js"),
                                               "hill_0.glb", "hill_1.glb", "simple.glb",
                                               "rooms.glb"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
}

// Per room that has triangles, from the tool's geometry file: the number of its `f` lines.
std::map<std::string, int> faces_per_room(const std::string& geometry_path)
{
    std::map<std::string, int> faces;
    std::ifstream in(geometry_path);
    std::string room;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("o ", 0) == 0) room = line.substr(2);
        if (line.rfind("f ", 0) == 0) ++faces[room];
    }
    return faces;
}

// One object of Blender's scene, as tests/gltf/blender_dump.py writes it.
struct BlenderObject {
    std::string type;
    std::string source;  // where the corners' colours come from: "attribute", "texture", ...
    int faces = 0;
    int triangles = 0;  // faces with three corners
    std::vector<std::array<double, 3>> positions;  // per face corner, glTF axes
    std::vector<std::array<int, 3>> colours;       // per face corner, red, green, blue bytes
};

using BlenderScene = std::map<std::string, BlenderObject>;

// The scenes of the dump at `path`, by the file name the script was given; `complete` tells
// whether the dump ends with its "end" line.
std::map<std::string, BlenderScene> read_dump(const std::string& path, bool* complete)
{
    std::map<std::string, BlenderScene> scenes;
    std::ifstream in(path);
    BlenderScene* scene = nullptr;
    *complete = false;
    for (std::string word; in >> word;) {
        if (word == "file") {
            std::string name, result;
            in >> name >> result;
            scene = &scenes[name];
        } else if (word == "object" && scene) {
            std::string name;
            BlenderObject object;
            int corners = 0;
            in >> name >> object.type >> object.faces >> object.triangles >> corners >>
                object.source;
            for (int k = 0; k < corners && in; ++k) {
                std::array<double, 3> position;
                std::array<int, 3> colour;
                in >> position[0] >> position[1] >> position[2] >> colour[0] >> colour[1] >>
                    colour[2];
                object.positions.push_back(position);
                object.colours.push_back(colour);
            }
            (*scene)[name] = std::move(object);
        } else if (word == "end") {
            *complete = true;
        } else {
            std::getline(in, word);  // the version line
        }
    }
    return scenes;
}

// Runs Blender's dump script on `files` in `dir` and sets `scenes` to what it read, by file
// name; fails the test when Blender fails or its dump stops short.
void dump_in_blender(const TempDir& dir, const std::vector<std::string>& files,
                     std::map<std::string, BlenderScene>* scenes)
{
    std::vector<std::string> command = blender_command("blender_dump.py");
    command.push_back("dump.txt");
    command.insert(command.end(), files.begin(), files.end());
    const ToolRun run = run_program(dir.path, command);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    bool complete = false;
    *scenes = read_dump(dir / "dump.txt", &complete);
    ASSERT_TRUE(complete) << run.out << run.err;
}

// What is wrong with the face corners of one object.
struct CornerCheck {
    int bad = 0;             // corners on no pixel, or whose height or colour is not the pixel's
    int wrong_windings = 0;  // faces that run against the case's winding
    std::string first;       // the first few bad corners, described
};

// Counts the corner at `position` (glTF axes) with colour bytes `colour` into `check` unless it
// stands on a pixel of `picture`, the terrain of scale `scale`, with that pixel's height and
// colour (each byte within 1).

void check_corner(const Picture& picture, int scale, const std::array<double, 3>& position,
                  const std::array<int, 3>& colour, CornerCheck* check)
{
    const long column = std::lround(position[0] / scale) + picture.origin_x;
    const long row = std::lround(position[2] / scale) + picture.origin_y;
    std::ostringstream problem;
    if (column < 0 || column >= picture.width || row < 0 || row >= picture.height ||
        std::abs(position[0] - double(scale) * double(column - picture.origin_x)) > 1e-3 ||
        std::abs(position[2] - double(scale) * double(row - picture.origin_y)) > 1e-3) {
        problem << "no pixel";
    } else {
        const uint32_t pixel = picture.pixels[size_t(row * picture.width + column)];
        const int expected[3] = {int(pixel >> 16 & 255), int(pixel >> 8 & 255), int(pixel & 255)};
        const int alpha = int(pixel >> 24);
        if (std::abs(position[1] - (alpha - 127)) > 1e-3) problem << "alpha " << alpha << ", ";
        if (std::abs(colour[0] - expected[0]) > 1 || std::abs(colour[1] - expected[1]) > 1 ||
            std::abs(colour[2] - expected[2]) > 1)
            problem << "pixel " << expected[0] << " " << expected[1] << " " << expected[2];
        if (!problem.str().empty()) problem << " at column " << column << ", stored row " << row;
    }
    if (problem.str().empty()) return;
    if (check->bad++ < 5) {
        check->first += "  corner (" + std::to_string(position[0]) + ", " +
                        std::to_string(position[1]) + ", " + std::to_string(position[2]) +
                        ") colour " + std::to_string(colour[0]) + " " + std::to_string(colour[1]) +
                        " " + std::to_string(colour[2]) + ": " + problem.str() + "\n";
    }
}

TEST(GltfClients, BlenderImportsRoomsFacesAndPixelColours)
{
    const TempDir dir;
    ASSERT_NO_FATAL_FAILURE(convert_all(dir));
    std::vector<std::string> files;
    for (const Case& c : CASES) files.push_back(glb_name(c));
    std::map<std::string, BlenderScene> scenes;
    ASSERT_NO_FATAL_FAILURE(dump_in_blender(dir, files, &scenes));

    for (const Case& c : CASES) {
        SCOPED_TRACE(glb_name(c));
        ASSERT_EQ(scenes.count(glb_name(c)), 1u);
        const BlenderScene& scene = scenes.at(glb_name(c));
        const Bytes icon = icon_bytes(c.icon);
        const Picture picture = read_picture(std::string(icon.begin(), icon.end()), c.image);

        // Simplified, a room keeps at least one of its faces and never gains one.
        const bool simplified = !c.max_error.empty();
        std::map<std::string, int> faces;
        for (const auto& [name, object] : scene) {
            EXPECT_EQ(object.type, "MESH") << name;
            EXPECT_EQ(object.source, simplified ? "texture" : "attribute") << name;
            EXPECT_EQ(object.triangles, object.faces) << name;
            EXPECT_EQ(object.positions.size(), 3 * size_t(object.faces)) << name;
            faces[name] = object.faces;
        }
        const std::map<std::string, int> expected_faces =
            faces_per_room(dir / (c.folder + "/" + c.geometry));
        if (simplified) {
            std::map<std::string, int> bounded = faces;
            for (auto& [name, count] : bounded) {
                const auto full = expected_faces.find(name);
                if (full != expected_faces.end() && count >= 1 && count <= full->second)
                    count = full->second;
            }
            EXPECT_EQ(bounded, expected_faces);
        } else {
            EXPECT_EQ(faces, expected_faces);
        }
        if (c.icon == "pond.ico") {
            EXPECT_EQ(expected_faces.count("room_1"), 0u);  // all of it in the hole
        }

        for (const auto& [name, object] : scene) {
            CornerCheck check;
            for (size_t k = 0; k < object.positions.size(); ++k)
                check_corner(picture, c.scale, object.positions[k], object.colours[k], &check);
            for (size_t k = 0; k + 2 < object.positions.size(); k += 3) {
                const double up = upward_normal(object.positions[k], object.positions[k + 1],
                                                object.positions[k + 2]);
                check.wrong_windings += (up > 0) == clockwise(c);
            }
            EXPECT_EQ(check.bad, 0) << name << " of " << object.positions.size() << " corners\n"
                                    << check.first;
            EXPECT_EQ(check.wrong_windings, 0) << name;
        }
    }
}

}  // namespace

// A picture that blender_render.py wrote: RGBA bytes, rows from the top.
struct Render {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
};

Render read_render(const std::string& path)
{
    const std::string file = read_file(path);
    Render render;
    int channels = 0;
    unsigned char* const pixels =
        stbi_load_from_memory(reinterpret_cast<const unsigned char*>(file.data()), int(file.size()),
                              &render.width, &render.height, &channels, 4);
    if (pixels) {
        render.rgba.assign(pixels, pixels + 4 * size_t(render.width) * size_t(render.height));
        stbi_image_free(pixels);
    }
    return render;
}

// The share of the terrain pixels of `reference` (those fully covered) that `other` shows
// within 4 in every channel.
double agreeing_share(const Render& reference, const Render& other)
{
    size_t terrain = 0, agreeing = 0;
    for (size_t k = 0; k + 3 < reference.rgba.size() && k + 3 < other.rgba.size(); k += 4) {
        if (reference.rgba[k + 3] != 255) continue;
        ++terrain;
        agreeing += std::abs(reference.rgba[k] - other.rgba[k]) <= 4 &&
                    std::abs(reference.rgba[k + 1] - other.rgba[k + 1]) <= 4 &&
                    std::abs(reference.rgba[k + 2] - other.rgba[k + 2]) <= 4;
    }
    return terrain == 0 ? 0 : double(agreeing) / double(terrain);
}

// Seen from above in Cycles under one sun, a simplified terrain shows the light of the full
// mesh: the plateau beside cliffs and the hills of lighting_pictures.h, at E = 1 and 20, each
// material's colour a plain grey so that only the light tells (blender_render.py says why).
// Cycles lights a normal texture on the plateau's 60:1 cliffs a little otherwise than the same
// normals as vertex normals: the full triangles with the normal texture (E = 0) differ from
// the full mesh there as much as E = 1 does. So on the plateau the simplified rooms are held
// against E = 0 as well, which has the same light source, at the full shares.
TEST(GltfClients, BlenderLightsSimplifiedTerrainsAsTheFullMesh)
{
    const TempDir dir;
    struct Terrain {
        std::string name;
        std::vector<std::string> options;
        std::vector<uint32_t> pixels;
        double least_against_full;  // at E = 1; E = 20 may have one point less
    };
    const Terrain terrains[] = {{"plateau", {"/S1", "/R4"}, plateau_picture(), 0.98},
                                {"hills", {"/R4"}, hills_picture(), 0.99}};
    std::vector<std::string> command = blender_command("blender_render.py");
    command.insert(command.end(), {"768", "light"});
    for (const Terrain& t : terrains) {
        write_file(dir / (t.name + ".ico"),
                   icon_file(1, {icon_bitmap(LIGHTING_PICTURE_SIZE, LIGHTING_PICTURE_SIZE,
                                             t.pixels)}));
        std::vector<std::string> arguments = t.options;
        arguments.push_back(t.name + ".ico");
        const ToolRun run = run_tool(dir.path, arguments);
        ASSERT_EQ(run.status, 0) << t.name << ": " << run.err;
        for (const std::string error : {"", "0", "1", "20"}) {
            std::vector<std::string> convert = {VORN_TERRAIN_GLTF_EXE, t.name + "_0.obj", "-o",
                                                t.name + "-e" + error + ".glb"};
            if (!error.empty()) convert.push_back("--max-error=" + error);
            const ToolRun converted = run_program(dir.path, convert);
            ASSERT_EQ(converted.status, 0) << converted.err;
            command.push_back(t.name + "-e" + error + ".glb");
        }
    }
    const ToolRun run = run_program(dir.path, command);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    for (const Terrain& t : terrains) {
        SCOPED_TRACE(t.name);
        const auto render = [&](const std::string& error) {
            return read_render(dir / (t.name + "-e" + error + ".glb.png"));
        };
        const Render full = render(""), flat = render("0");
        ASSERT_GT(full.width, 0);
        for (const auto& [error, slack] : {std::pair<std::string, double>{"1", 0},
                                           std::pair<std::string, double>{"20", 0.01}}) {
            const Render simplified = render(error);
            const double against_full = agreeing_share(full, simplified);
            const double against_flat = agreeing_share(flat, simplified);
            std::printf("%s at E = %s: %.2f%% of the full mesh's pixels agree, %.2f%% of E = 0's\n",
                        t.name.c_str(), error.c_str(), 100 * against_full, 100 * against_flat);
            EXPECT_GE(against_full, t.least_against_full - slack) << "E = " << error;
            EXPECT_GE(against_flat, 0.99 - slack) << "E = " << error;
        }
    }
}

// The quantized file of case `c` (--quantize), relative to the test's directory.
std::string quantized_name(const Case& c)
{
    return glb_name(c).substr(0, glb_name(c).size() - 4) + "-q.glb";
}

// The compressed file of case `c` (--compress), relative to the test's directory.
std::string compressed_name(const Case& c)
{
    return glb_name(c).substr(0, glb_name(c).size() - 4) + "-c.glb";
}

// Converts every case of CASES again with --quantize and with --compress, beside the plain
// file.
void convert_all_quantized(const TempDir& dir)
{
    for (const Case& c : CASES) {
        const std::string folder = dir / c.folder;
        for (const char* option : {"--quantize", "--compress"}) {
            const std::string name =
                std::string(option) == "--quantize" ? quantized_name(c) : compressed_name(c);
            std::vector<std::string> command = {VORN_TERRAIN_GLTF_EXE, option, c.geometry, "-o",
                                                fs::path(name).filename().string()};
            if (!c.max_error.empty()) command.push_back("--max-error=" + c.max_error);
            const ToolRun run = run_program(folder, command);
            ASSERT_EQ(run.status, 0) << c.folder << "/" << c.geometry << ": " << run.err;
            ASSERT_EQ(run.err, "");
        }
    }
}

// The quantized and compressed files: the validator finds no error and no warning (it cannot
// look into the compressed streams, which ACompressedFileDecodesToTheQuantizedOne decodes);
// Blender 3.4's importer reads no compressed file, but of each quantized file it
// makes the scene it makes of the plain file, the same objects, faces and corner
// positions (transformed by the nodes), and in full the same colours. Simplified, Blender
// puts KHR_texture_transform in a node before the texture, which the dump does not follow, so
// its colours are not compared.
TEST(GltfClients, QuantizedFilesValidateAndImportAsThePlainOnes)
{
    const TempDir dir;
    ASSERT_NO_FATAL_FAILURE(convert_all(dir));
    ASSERT_NO_FATAL_FAILURE(convert_all_quantized(dir));
    std::vector<std::string> validate = {NODE, source_file("tests/gltf/validate_glb.js")};
    for (const Case& c : CASES) validate.insert(validate.end(), {quantized_name(c), compressed_name(c)});
    const ToolRun validated = run_program(dir.path, validate);
    EXPECT_EQ(validated.status, 0) << validated.out << validated.err;
    EXPECT_EQ(validated.err, "");

    std::vector<std::string> files;
    for (const Case& c : CASES) files.insert(files.end(), {glb_name(c), quantized_name(c)});
    std::map<std::string, BlenderScene> scenes;
    ASSERT_NO_FATAL_FAILURE(dump_in_blender(dir, files, &scenes));
    for (const Case& c : CASES) {
        SCOPED_TRACE(quantized_name(c));
        ASSERT_EQ(scenes.count(glb_name(c)), 1u);
        ASSERT_EQ(scenes.count(quantized_name(c)), 1u);
        const BlenderScene& plain = scenes.at(glb_name(c));
        const BlenderScene& quantized = scenes.at(quantized_name(c));
        ASSERT_EQ(quantized.size(), plain.size());
        for (const auto& [name, object] : plain) {
            SCOPED_TRACE(name);
            ASSERT_EQ(quantized.count(name), 1u);
            const BlenderObject& other = quantized.at(name);
            EXPECT_EQ(other.faces, object.faces);
            EXPECT_EQ(other.positions, object.positions);
            if (c.max_error.empty()) {
                EXPECT_EQ(other.colours, object.colours);
            }
        }
    }
}
