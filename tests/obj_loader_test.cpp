// The tool's Wavefront output read back by a real OBJ loading library, the way 3D programs read
// it: the files must parse cleanly and the loader must see the rooms, materials, vertices and
// triangles the tool means to write.
#include "icon_builder.h"
#include "obj_loading.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A picture in stored-row order whose alpha at (column, row) is `alpha(column, row)` and whose
// colour varies over the picture, so that colour lines differ from room to room.
template <typename Alpha>
std::vector<uint32_t> picture(int width, int height, Alpha alpha)
{
    std::vector<uint32_t> pixels;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            pixels.push_back(bgra(uint8_t(200 - 9 * row), uint8_t(11 * row), uint8_t(13 * column),
                                  uint8_t(alpha(column, row))));
    return pixels;
}

// 16 x 16, a dome with no transparent pixel.
BuiltImage hill()
{
    return icon_bitmap(16, 16, picture(16, 16, [](int x, int y) {
                           return 255 - (x - 8) * (x - 8) - (y - 8) * (y - 8);
                       }));
}

// 12 x 12 with a transparent pond off centre and a transparent corner pixel.
BuiltImage pond()
{
    return icon_bitmap(12, 12, picture(12, 12, [](int x, int y) {
                           const bool water = (x - 4) * (x - 4) + (y - 7) * (y - 7) <= 5;
                           return water || (x == 11 && y == 0) ? 0 : 40 + 10 * x + y;
                       }));
}

// 9 x 7 with single holes; with three rooms per side its bands start inside stored rows.
BuiltImage odd()
{
    return icon_bitmap(9, 7, picture(9, 7, [](int x, int y) {
                           return (x * 7 + y * 3) % 11 == 0 ? 0 : 1 + x * y;
                       }));
}

struct Picture {
    int width;
    int height;
    bool opaque;
    BuiltImage (*make)();
};

// The images of the test icon and the files they give, tree_1 being the PNG entry.
const std::pair<const char*, Picture> OUTPUTS[] = {
    {"tree_0.obj", {16, 16, true, hill}},
    {"tree_2.obj", {12, 12, false, pond}},
    {"tree_3.obj", {9, 7, false, odd}},
};

// The triangles one room over the whole picture must have, counted from its alpha bytes: two
// for a square of four opaque pixels, one for a square of three.
size_t one_room_triangles(const Picture& image)
{
    const Bytes data = image.make().data;
    auto opaque = [&](int column, int row) {
        return data[40 + 4 * size_t(row * image.width + column) + 3] != 0;  // after the header
    };
    size_t triangles = 0;
    for (int row = 1; row < image.height; ++row) {
        for (int column = 1; column < image.width; ++column) {
            const int corners = opaque(column, row) + opaque(column - 1, row) +
                                opaque(column, row - 1) + opaque(column - 1, row - 1);
            triangles += corners == 4 ? 2 : corners == 3 ? 1 : 0;
        }
    }
    return triangles;
}

// Samples along one side of a room: the whole side with one room, else the room's share of
// the side and the first sample of its neighbour.
int room_side(int side, int rooms) { return rooms == 1 ? side : side / rooms + 1; }

// Per room, from the text of the tool's files: its face lines and its material's last colour.
struct RoomText {
    int faces = 0;
    float last_red = 0, last_green = 0, last_blue = 0;
};

// Rooms in file order; `geometry` and `material` are the whole text of a pair of files.
std::vector<RoomText> read_room_text(const std::string& geometry, const std::string& material)
{
    std::vector<RoomText> rooms;
    std::istringstream obj(geometry);
    for (std::string line; std::getline(obj, line);) {
        if (line.rfind("o ", 0) == 0) rooms.emplace_back();
        if (line.rfind("f ", 0) == 0 && !rooms.empty()) ++rooms.back().faces;
    }
    std::istringstream mtl(material);
    size_t room = 0;
    for (std::string line; std::getline(mtl, line);) {
        if (line.rfind("newmtl ", 0) == 0) ++room;
        if (line.rfind("Kd ", 0) == 0 && room >= 1 && room <= rooms.size()) {
            RoomText& text = rooms[room - 1];
            std::sscanf(line.c_str(), "Kd %f %f %f", &text.last_red, &text.last_green,
                        &text.last_blue);
        }
    }
    return rooms;
}

// The y component of the triangle's normal: positive when its corners run counter-clockwise
// seen from above (from positive y), x running to the right and z towards the viewer.
float upward_normal(const tinyobj::attrib_t& attrib, const tinyobj::index_t* corners)
{
    const float* a = &attrib.vertices[3 * size_t(corners[0].vertex_index)];
    const float* b = &attrib.vertices[3 * size_t(corners[1].vertex_index)];
    const float* c = &attrib.vertices[3 * size_t(corners[2].vertex_index)];
    return (b[2] - a[2]) * (c[0] - a[0]) - (b[0] - a[0]) * (c[2] - a[2]);
}

// Everything the loader reports about one geometry file of an image of the given size, cut
// into `rooms` x `rooms` rooms and wound as `clockwise` says.
void expect_loaded_terrain(const std::string& path, const Picture& image, int rooms, bool clockwise)
{
    SCOPED_TRACE(path);
    const LoadedObj obj = load_obj(path);
    ASSERT_TRUE(obj.ok) << obj.error;
    EXPECT_EQ(obj.error, "");
    // Nothing to warn about: in particular the repeated Kd lines of a material are taken
    // silently, each replacing the one before.
    EXPECT_EQ(obj.warning, "");

    const int room_count = rooms * rooms;
    const int vertices = room_side(image.width, rooms) * room_side(image.height, rooms);
    EXPECT_EQ(obj.attrib.vertices.size(), size_t(3 * room_count * vertices));
    EXPECT_EQ(obj.attrib.texcoords.size(), size_t(2 * room_count * vertices));
    EXPECT_TRUE(obj.attrib.normals.empty());

    std::string material_file = path;
    material_file.replace(material_file.size() - 4, 4, ".mtl");
    const std::vector<RoomText> text = read_room_text(read_file(path), read_file(material_file));
    ASSERT_EQ(text.size(), size_t(room_count));

    ASSERT_EQ(obj.materials.size(), size_t(room_count));
    for (int n = 1; n <= room_count; ++n) {
        const tinyobj::material_t& material = obj.materials[size_t(n - 1)];
        EXPECT_EQ(material.name, "local" + std::to_string(n));
        const RoomText& room = text[size_t(n - 1)];
        EXPECT_FLOAT_EQ(material.diffuse[0], room.last_red) << material.name;
        EXPECT_FLOAT_EQ(material.diffuse[1], room.last_green) << material.name;
        EXPECT_FLOAT_EQ(material.diffuse[2], room.last_blue) << material.name;
    }

    const std::vector<StreamedObject> objects = stream_objects(path);
    ASSERT_EQ(objects.size(), size_t(room_count));
    for (int n = 1; n <= room_count; ++n) {
        const StreamedObject& object = objects[size_t(n - 1)];
        EXPECT_EQ(object.name, "room_" + std::to_string(n));
        EXPECT_EQ(object.vertices, vertices) << object.name;
        EXPECT_EQ(object.texcoords, vertices) << object.name;
        EXPECT_EQ(object.faces, text[size_t(n - 1)].faces) << object.name;
    }

    // The whole-file reader makes a shape only of an object that has faces.
    std::vector<std::string> expected_shapes, shapes;
    for (int n = 1; n <= room_count; ++n)
        if (text[size_t(n - 1)].faces > 0) expected_shapes.push_back("room_" + std::to_string(n));
    for (const tinyobj::shape_t& shape : obj.shapes) shapes.push_back(shape.name);
    EXPECT_EQ(shapes, expected_shapes);

    size_t triangles = 0;
    for (const tinyobj::shape_t& shape : obj.shapes) {
        const int n = std::stoi(shape.name.substr(5));
        const tinyobj::mesh_t& mesh = shape.mesh;
        EXPECT_EQ(mesh.num_face_vertices.size(), size_t(text[size_t(n - 1)].faces)) << shape.name;
        EXPECT_EQ(mesh.indices.size(), 3 * mesh.num_face_vertices.size()) << shape.name;
        EXPECT_EQ(mesh.material_ids, std::vector<int>(mesh.num_face_vertices.size(), n - 1))
            << shape.name;
        triangles += mesh.num_face_vertices.size();
        int bad_corners = 0, bad_windings = 0;
        for (size_t face = 0; face < mesh.num_face_vertices.size(); ++face) {
            if (mesh.num_face_vertices[face] != 3) continue;  // counted above
            const tinyobj::index_t* corners = &mesh.indices[3 * face];
            for (int k = 0; k < 3; ++k) {
                // Relative numbers resolve into this room's own vertices, and every corner is an
                // occupied sample: y = alpha - 127 is above -127.
                const int index = corners[k].vertex_index;
                const bool own = index >= (n - 1) * vertices && index < n * vertices;
                bad_corners += !own || corners[k].texcoord_index != index ||
                               corners[k].normal_index != -1 ||
                               !(obj.attrib.vertices[3 * size_t(index) + 1] > -127.0f);
            }
            bad_windings += (upward_normal(obj.attrib, corners) > 0) == clockwise;
        }
        EXPECT_EQ(bad_corners, 0) << shape.name;
        EXPECT_EQ(bad_windings, 0) << shape.name;
    }
    const int squares = (room_side(image.width, rooms) - 1) * (room_side(image.height, rooms) - 1);
    if (rooms == 1) {
        EXPECT_EQ(triangles, one_room_triangles(image));
        if (image.opaque) {
            EXPECT_EQ(triangles, size_t(2 * squares));
        }
    } else if (!image.opaque) {
        EXPECT_LT(triangles, size_t(2 * squares * room_count));  // holes
    }
}

TEST(ObjLoader, ReadsEveryImageInEveryTilingAndWinding)
{
    struct Case {
        std::vector<std::string> options;
        int rooms;
        bool clockwise;
    };
    const Case cases[] = {
        {{}, 1, false},
        {{"/C"}, 1, true},
        {{"/R2"}, 2, false},
        {{"/R3", "/C"}, 3, true},
        {{"/R4", "/S-8"}, 4, false},  // a negative scale mirrors x and z: the sense stays
        {{"/R6"}, 6, false},  // room_20 of the pond lies wholly in the water: no faces, no shape
    };
    for (const Case& c : cases) {
        const TempDir dir;
        write_file(dir / "tree.ico", icon_file(1, {hill(), png_image(8, 8), pond(), odd()}));
        std::vector<std::string> arguments = c.options;
        arguments.push_back("tree.ico");
        const ToolRun run = run_tool(dir.path, arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        for (const auto& [name, image] : OUTPUTS)
            expect_loaded_terrain(dir / name, image, c.rooms, c.clockwise);
    }
}

TEST(ObjLoader, MaterialFileIsNamedAsTheToolOpenedIt)
{
    // The mtllib line names the material file as the tool opened it, relative to where the tool
    // ran; a loader that looks beside the geometry file finds it only when the tool ran there.
    const TempDir dir;
    fs::create_directory(dir / "maps");
    write_file(dir / "maps/tree.ico", icon_file(1, {pond()}));
    ASSERT_EQ(run_tool(dir.path, {"maps/tree.ico"}).status, 0);

    const LoadedObj beside = load_obj(dir / "maps/tree_0.obj");
    EXPECT_TRUE(beside.ok);
    EXPECT_EQ(beside.warning, "Material file [ maps/tree_0.mtl ] not found in a path : " +
                                  (dir / "maps/") + "\nFailed to load material file(s). "
                                  "Use default material.\nmaterial [ 'local1' ] not found in .mtl\n");
    EXPECT_TRUE(beside.materials.empty());

    const LoadedObj from_run_directory = load_obj(dir / "maps/tree_0.obj", dir.path);
    EXPECT_EQ(from_run_directory.warning, "");
    ASSERT_EQ(from_run_directory.materials.size(), 1u);
    EXPECT_EQ(from_run_directory.materials[0].name, "local1");

    // Run in the icon's own directory, the line names the file beside the geometry.
    ASSERT_EQ(run_tool(dir / "maps", {"tree.ico"}).status, 0);
    EXPECT_EQ(load_obj(dir / "maps/tree_0.obj").warning, "");
}

}  // namespace
