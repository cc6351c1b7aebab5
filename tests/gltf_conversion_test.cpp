// The converter on real output of the built tool: the glTF read back must show the picture the
// icon holds. Positions come from each pixel's column, row and alpha, colours from its bytes
// through the sRGB transfer function, triangles from the alpha bytes, not from the OBJ text;
// normals are of unit length, face the way the triangles do and are one at a place that rooms
// share.
#include "gltf_output.h"
#include "icon_builder.h"
#include "tool_run.h"
#include "triangle_facing.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

// An image as the icon stores it: rows bottom first, origin at the icon's centre or the
// cursor's hotspot.
struct Picture {
    int width;
    int height;
    int origin_x;
    int origin_y;
    std::vector<uint32_t> pixels;  // blue, green, red, alpha from the low byte up

    uint32_t at(int column, int row) const
    {
        return column < width && row < height ? pixels[size_t(row * width + column)] : 0;
    }
};

uint8_t byte_of(uint32_t word, int index) { return uint8_t(word >> (8 * index)); }

// The standard sRGB decoding of byte/255, in double.
double linear_of(uint8_t byte)
{
    const double c = byte / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// A viewer's step back from linear to a byte.
int byte_from_linear(double linear)
{
    const double c =
        linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return int(std::lround(c * 255.0));
}

struct Sample {
    int column, row;  // in the image; beyond it a sample reads nothing
    int j, n;         // in the room
};

struct ExpectedRoom {
    std::string name;
    std::vector<Sample> used;  // in vertex order
    size_t triangles;
    int row_length, sample_rows;
};

// The rooms of `picture` cut into `rooms` x `rooms` (sides divisible by `rooms`): each takes its
// share of the columns and rows and, with more than one room, the first of its neighbours'.
// A triangle covers three or four opaque corners of a square of samples, two cover four; a
// sample is a vertex of the mesh when it is a corner of such a square.
std::vector<ExpectedRoom> expected_rooms(const Picture& picture, int rooms)
{
    const int columns = picture.width / rooms, rows = picture.height / rooms;
    const int length = rooms == 1 ? picture.width : columns + 1;
    const int sample_rows = rooms == 1 ? picture.height : rows + 1;
    std::vector<ExpectedRoom> expected;
    for (int band = 0; band < rooms; ++band) {
        for (int room_column = 0; room_column < rooms; ++room_column) {
            ExpectedRoom room{"room_" + std::to_string(band * rooms + room_column + 1),
                              {},
                              0,
                              length,
                              sample_rows};
            auto opaque = [&](int j, int n) {
                return byte_of(picture.at(room_column * columns + j, band * rows + n), 3) != 0;
            };
            std::vector<bool> used(size_t(length * sample_rows), false);
            for (int n = 0; n + 1 < sample_rows; ++n) {
                for (int j = 0; j + 1 < length; ++j) {
                    const int corners =
                        opaque(j, n) + opaque(j + 1, n) + opaque(j, n + 1) + opaque(j + 1, n + 1);
                    if (corners < 3) continue;
                    room.triangles += corners == 4 ? 2 : 1;
                    for (int dn = 0; dn < 2; ++dn)
                        for (int dj = 0; dj < 2; ++dj)
                            if (opaque(j + dj, n + dn))
                                used[size_t((n + dn) * length + j + dj)] = true;
                }
            }
            for (int n = 0; n < sample_rows; ++n)
                for (int j = 0; j < length; ++j)
                    if (used[size_t(n * length + j)])
                        room.used.push_back({room_column * columns + j, band * rows + n, j, n});
            expected.push_back(room);
        }
    }
    return expected;
}

int expected_index_type(size_t vertices)
{
    if (vertices <= 255) return TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    if (vertices <= 65535) return TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
    return TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
}

// The normal at each place, in every mesh that has a vertex there.
using Place = std::array<float, 3>;
using NormalsByPlace = std::map<Place, std::vector<Place>>;

// Checks one mesh against its room of the picture, cut by `rooms` with `scale` and default
// texture values; adds its normals to `normals`.
void expect_room_mesh(const tinygltf::Model& model, const tinygltf::Mesh& mesh,
                      const ExpectedRoom& room, const Picture& picture, int scale, bool clockwise,
                      NormalsByPlace* normals)
{
    SCOPED_TRACE(room.name);
    ASSERT_EQ(mesh.primitives.size(), 1u);
    const tinygltf::Primitive& primitive = mesh.primitives[0];
    EXPECT_EQ(primitive.mode, TINYGLTF_MODE_TRIANGLES);
    EXPECT_EQ(primitive.material, 0);
    ASSERT_EQ(primitive.attributes.size(), 4u);
    EXPECT_EQ(model.accessors[size_t(primitive.attributes.at("NORMAL"))].type, TINYGLTF_TYPE_VEC3);
    const int position_index = primitive.attributes.at("POSITION");
    const tinygltf::Accessor& position_accessor = model.accessors[size_t(position_index)];
    EXPECT_EQ(position_accessor.type, TINYGLTF_TYPE_VEC3);
    EXPECT_EQ(model.accessors[size_t(primitive.attributes.at("COLOR_0"))].type, TINYGLTF_TYPE_VEC3);
    EXPECT_EQ(model.accessors[size_t(primitive.attributes.at("TEXCOORD_0"))].type,
              TINYGLTF_TYPE_VEC2);
    const std::vector<float> positions = accessor_floats(model, position_index);
    const std::vector<float> colours = accessor_floats(model, primitive.attributes.at("COLOR_0"));
    const std::vector<float> texcoords =
        accessor_floats(model, primitive.attributes.at("TEXCOORD_0"));
    const std::vector<float> normal_values =
        accessor_floats(model, primitive.attributes.at("NORMAL"));
    const size_t count = room.used.size();
    ASSERT_EQ(positions.size(), 3 * count);
    ASSERT_EQ(normal_values.size(), 3 * count);
    ASSERT_EQ(colours.size(), 3 * count);
    ASSERT_EQ(texcoords.size(), 2 * count);

    std::vector<double> low(3, INFINITY), high(3, -INFINITY);
    int wrong_positions = 0, wrong_colours = 0, wrong_bytes = 0, wrong_texcoords = 0;
    int wrong_normals = 0;
    for (size_t k = 0; k < count; ++k) {
        const Sample& sample = room.used[k];
        const uint32_t pixel = picture.at(sample.column, sample.row);
        const float expected[3] = {float(scale * (sample.column - picture.origin_x)),
                                   float(byte_of(pixel, 3) - 127),
                                   float(scale * (sample.row - picture.origin_y))};
        for (int axis = 0; axis < 3; ++axis) {
            wrong_positions += positions[3 * k + size_t(axis)] != expected[axis];
            low[size_t(axis)] = std::min(low[size_t(axis)], double(expected[axis]));
            high[size_t(axis)] = std::max(high[size_t(axis)], double(expected[axis]));
        }
        for (int channel = 0; channel < 3; ++channel) {
            const uint8_t byte = byte_of(pixel, 2 - channel);  // red, green, blue
            const float colour = colours[3 * k + size_t(channel)];
            wrong_colours += std::fabs(colour - linear_of(byte)) > 1e-6;
            wrong_bytes += byte_from_linear(colour) != byte;
        }
        const double s = 128.0 * sample.j / (room.row_length - 1);
        const double t = 128.0 * sample.n / (room.sample_rows - 1);
        wrong_texcoords +=
            std::fabs(texcoords[2 * k] - s) > 1e-5 || std::fabs(texcoords[2 * k + 1] - t) > 1e-5;
        // A height field's triangles all face up, or all down with /C, and so does their sum.
        const float* normal = &normal_values[3 * k];
        const double length = std::hypot(normal[0], normal[1], normal[2]);
        wrong_normals += std::fabs(length - 1) > 1e-6 || (normal[1] > 0) == clockwise;
        (*normals)[{expected[0], expected[1], expected[2]}].push_back(
            {normal[0], normal[1], normal[2]});
    }
    EXPECT_EQ(wrong_positions, 0);
    EXPECT_EQ(wrong_colours, 0);
    EXPECT_EQ(wrong_bytes, 0);
    EXPECT_EQ(wrong_texcoords, 0);
    EXPECT_EQ(wrong_normals, 0);
    EXPECT_EQ(position_accessor.minValues, low);
    EXPECT_EQ(position_accessor.maxValues, high);

    const tinygltf::Accessor& index_accessor = model.accessors[size_t(primitive.indices)];
    EXPECT_EQ(index_accessor.componentType, expected_index_type(count));
    const std::vector<uint32_t> indices = accessor_indices(model, primitive.indices);
    ASSERT_EQ(indices.size(), 3 * room.triangles);
    // Every corner a vertex of the mesh, every triangle within one square of samples and wound
    // as asked, and every vertex a corner of some triangle.
    std::vector<bool> cornered(count, false);
    int bad_triangles = 0;
    const float reach = float(std::abs(scale));
    for (size_t k = 0; k < indices.size(); k += 3) {
        if (indices[k] >= count || indices[k + 1] >= count || indices[k + 2] >= count) {
            ++bad_triangles;
            continue;
        }
        const float* a = &positions[3 * indices[k]];
        const float* b = &positions[3 * indices[k + 1]];
        const float* c = &positions[3 * indices[k + 2]];
        const bool in_square = std::fabs(a[0] - b[0]) <= reach && std::fabs(a[0] - c[0]) <= reach &&
                               std::fabs(a[2] - b[2]) <= reach && std::fabs(a[2] - c[2]) <= reach;
        bad_triangles += !in_square || (upward_normal(a, b, c) > 0) == clockwise;
        for (int corner = 0; corner < 3; ++corner) cornered[indices[k + size_t(corner)]] = true;
    }
    EXPECT_EQ(bad_triangles, 0);
    EXPECT_EQ(std::count(cornered.begin(), cornered.end(), false), 0);
}

// Converts the tool's output of `icon` (run with `options`) and checks it against `picture`.
void expect_converted(const Bytes& icon, const Picture& picture,
                      const std::vector<std::string>& options, int rooms, int scale, bool clockwise)
{
    SCOPED_TRACE(testing::PrintToString(options));
    const TempDir dir;
    write_file(dir / "land.ico", icon);
    std::vector<std::string> arguments = options;
    arguments.push_back("land.ico");
    const ToolRun tool = run_tool(dir.path, arguments);
    ASSERT_EQ(tool.status, 0) << tool.err;
    const ToolRun converter = run_converter(dir.path, {"land_0.obj"});
    ASSERT_EQ(converter.status, 0) << converter.err;
    EXPECT_EQ(converter.out, "");
    EXPECT_EQ(converter.err, "");

    const ReadGlb glb = read_glb(dir / "land_0.glb");
    ASSERT_TRUE(glb.ok) << glb.error;
    EXPECT_EQ(glb.warning, "");
    const tinygltf::Model& model = glb.model;
    ASSERT_EQ(model.scenes.size(), 1u);
    EXPECT_EQ(model.defaultScene, 0);

    std::vector<ExpectedRoom> with_triangles;
    for (const ExpectedRoom& room : expected_rooms(picture, rooms))
        if (room.triangles > 0) with_triangles.push_back(room);
    std::vector<std::string> expected_names, node_names;
    for (const ExpectedRoom& room : with_triangles) expected_names.push_back(room.name);
    for (int node : model.scenes[0].nodes) node_names.push_back(model.nodes.at(size_t(node)).name);
    EXPECT_EQ(node_names, expected_names);
    ASSERT_EQ(model.nodes.size(), with_triangles.size());
    ASSERT_EQ(model.meshes.size(), with_triangles.size());

    ASSERT_EQ(model.materials.size(), 1u);
    const tinygltf::PbrMetallicRoughness& pbr = model.materials[0].pbrMetallicRoughness;
    EXPECT_EQ(pbr.baseColorFactor, std::vector<double>({1, 1, 1, 1}));
    EXPECT_EQ(pbr.metallicFactor, 0.0);
    EXPECT_EQ(pbr.roughnessFactor, 1.0);

    NormalsByPlace normals;
    for (size_t k = 0; k < with_triangles.size(); ++k) {
        const tinygltf::Node& node = model.nodes[k];
        ASSERT_EQ(node.mesh, int(k));
        EXPECT_EQ(model.meshes[k].name, with_triangles[k].name);
        expect_room_mesh(model, model.meshes[k], with_triangles[k], picture, scale, clockwise,
                         &normals);
    }
    // Where rooms meet, their vertices share a place and must share the normal there too.
    size_t shared = 0, unequal = 0;
    for (const auto& [place, at_place] : normals) {
        shared += at_place.size() > 1;
        unequal += size_t(std::count(at_place.begin(), at_place.end(), at_place[0])) !=
                   at_place.size();
    }
    EXPECT_EQ(unequal, 0u) << "of " << shared << " places shared by rooms";
    if (rooms > 1) {
        EXPECT_GT(shared, 0u);
    }
}

// Stored rows first-row first, with colours that differ between neighbours; `alpha` is given
// the column and stored row.
template <typename Alpha>
Picture make_picture(int width, int height, int origin_x, int origin_y, Alpha alpha)
{
    Picture picture{width, height, origin_x, origin_y, {}};
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            picture.pixels.push_back(bgra(uint8_t(255 - 7 * row), uint8_t(31 * column + row),
                                          uint8_t(13 * column * row), uint8_t(alpha(column, row))));
    return picture;
}

// 12 x 12 with a transparent pond and a transparent corner: holes within rooms and rooms
// that lie wholly in the water.
Picture pond()
{
    return make_picture(12, 12, 6, 6, [](int x, int y) {
        const bool water = (x - 4) * (x - 4) + (y - 7) * (y - 7) <= 5 || (x >= 9 && y >= 9);
        return water || (x == 11 && y == 0) ? 0 : 40 + 10 * x + y;
    });
}

TEST(GltfConversion, ShowsThePictureInEveryTilingAndWinding)
{
    const Picture picture = pond();
    const Bytes icon = icon_file(1, {icon_bitmap(picture.width, picture.height, picture.pixels)});
    struct Case {
        std::vector<std::string> options;
        int rooms, scale;
        bool clockwise;
    };
    const Case cases[] = {
        {{}, 1, 16, false},
        {{"/C"}, 1, 16, true},
        {{"/R3"}, 3, 16, false},
        {{"/R4", "/C", "/S-8"}, 4, -8, true},  // room_16 lies wholly in the water: no node
        {{"/R6", "/S3"}, 6, 3, false},
    };
    for (const Case& c : cases)
        expect_converted(icon, picture, c.options, c.rooms, c.scale, c.clockwise);
}

TEST(GltfConversion, NormalsOfAPlaneAreThePlanesNormal)
{
    // Heights rise by 3 a column and 2 a row, a plane broken by the pond: every vertex, on a rim
    // or a room's border or inside, has the plane's normal, (-3, s, -2) / |...| at scale s > 0
    // (turned half round with the terrain when s < 0), and its opposite with /C.
    const Picture picture = make_picture(12, 12, 6, 6, [](int x, int y) {
        return (x - 4) * (x - 4) + (y - 7) * (y - 7) <= 5 ? 0 : 20 + 3 * x + 2 * y;
    });
    const Bytes icon = icon_file(1, {icon_bitmap(picture.width, picture.height, picture.pixels)});
    struct Case {
        std::vector<std::string> options;
        int scale;
        bool clockwise;
    };
    const Case cases[] = {{{}, 16, false}, {{"/C"}, 16, true}, {{"/R3", "/S-8"}, -8, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        const TempDir dir;
        write_file(dir / "plane.ico", icon);
        std::vector<std::string> arguments = c.options;
        arguments.push_back("plane.ico");
        ASSERT_EQ(run_tool(dir.path, arguments).status, 0);
        ASSERT_EQ(run_converter(dir.path, {"plane_0.obj"}).status, 0);
        const ReadGlb glb = read_glb(dir / "plane_0.glb");
        ASSERT_TRUE(glb.ok) << glb.error;
        const double side = c.scale > 0 ? 1 : -1, facing = c.clockwise ? -1 : 1;
        const double length = std::sqrt(9.0 + c.scale * c.scale + 4.0);
        const double expected[3] = {-3 * side * facing / length,
                                    std::abs(c.scale) * facing / length,
                                    -2 * side * facing / length};
        size_t vertices = 0, wrong = 0;
        for (const tinygltf::Mesh& mesh : glb.model.meshes) {
            const std::vector<float> normals =
                accessor_floats(glb.model, mesh.primitives.at(0).attributes.at("NORMAL"));
            for (size_t k = 0; k < normals.size(); k += 3, ++vertices)
                for (size_t axis = 0; axis < 3; ++axis)
                    wrong += std::fabs(normals[k + axis] - expected[axis]) > 1e-6;
        }
        EXPECT_EQ(wrong, 0u) << "of " << vertices << " vertices";
        EXPECT_GT(vertices, 100u);
    }
}

TEST(GltfConversion, CursorStandsAtItsHotspot)
{
    const Picture picture =
        make_picture(8, 6, 5, 1, [](int x, int y) { return x == 3 ? 0 : 100 + x * y; });
    const Bytes cursor = icon_file(2, {cursor_bitmap(8, 6, picture.pixels, 5, 1)});
    expect_converted(cursor, picture, {"/R2"}, 2, 16, false);
}

TEST(GltfConversion, IndicesTakeTheSmallestTypeThatFits)
{
    // Every index below 255 fits a byte, below 65535 a short; the all-ones value is not an index.
    struct Case {
        int width, height;
        bool corner_hole;
        int type;
    };
    const Case cases[] = {
        {15, 17, false, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE},    // 255 vertices
        {16, 16, false, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT},   // 256
        {256, 256, true, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT},  // 65535: the corner unused
        {256, 256, false, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT},   // 65536
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const Picture picture =
            make_picture(c.width, c.height, c.width / 2, c.height / 2, [&](int x, int y) {
                return c.corner_hole && x == 0 && y == 0 ? 0 : 1 + (x + y) % 254;
            });
        const ExpectedRoom room = expected_rooms(picture, 1)[0];
        ASSERT_EQ(expected_index_type(room.used.size()), c.type);
        expect_converted(icon_file(1, {icon_bitmap(c.width, c.height, picture.pixels)}), picture,
                         {}, 1, 16, false);
    }
}

TEST(GltfConversion, RoomsWithoutTrianglesAndFilesWithoutRoomsGiveNoNode)
{
    // A wholly transparent image has rooms without a triangle; with rooms below 1 the tool
    // writes no room at all. Both give a scene without nodes, meshes, buffers or materials.
    const Bytes icon = icon_file(1, {icon_bitmap(4, 4, solid_pixels(4, 4, bgra(9, 9, 9, 0)))});
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"/R2"}, std::vector<std::string>{"/R-1"}}) {
        const TempDir dir;
        write_file(dir / "clear.ico", icon);
        std::vector<std::string> arguments = options;
        arguments.push_back("clear.ico");
        ASSERT_EQ(run_tool(dir.path, arguments).status, 0);
        const ToolRun converter = run_converter(dir.path, {"clear_0.obj"});
        ASSERT_EQ(converter.status, 0) << converter.err;
        const ReadGlb glb = read_glb(dir / "clear_0.glb");
        ASSERT_TRUE(glb.ok) << glb.error;
        ASSERT_EQ(glb.model.scenes.size(), 1u);
        EXPECT_TRUE(glb.model.scenes[0].nodes.empty());
        EXPECT_TRUE(glb.model.nodes.empty());
        EXPECT_TRUE(glb.model.meshes.empty());
        EXPECT_TRUE(glb.model.buffers.empty());
        EXPECT_TRUE(glb.model.materials.empty());
    }
}

}  // namespace
