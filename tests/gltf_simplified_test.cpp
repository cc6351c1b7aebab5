// The converter's simplified output (--max-error) on real output of the built tool: each room's
// texture holds its samples' pixel bytes, texel by texel, and its texture coordinates put every
// vertex at its texel's centre; its normal texture holds the full mesh's normals; a room that
// is no grid of samples is refused; the sides of rooms whose sampling runs askew are kept
// whole; rooms whose samples run opposite ways along a shared side (written by hand, as the
// tool never writes them) stitch; and --max-error reaches the simplifier as the number typed.
#include "gltf_output.h"
#include "icon_builder.h"
#include "tool_run.h"

#include "hand_terrain.h"
#include "room_grid.h"
#include "room_stitching.h"
#include "simplified_rooms.h"
#include "terrain_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;
using Place = std::array<float, 3>;

// An icon image: `width` x `height` pixels, stored rows first-row first, origin at its centre.
struct Image {
    int width, height;
    std::vector<uint32_t> pixels;  // bgra() words

    // The pixel of a room's sample at `column` and stored row `row`; none (0) outside.
    uint32_t at(int column, int row) const
    {
        return column < width && row < height ? pixels[size_t(row * width + column)] : 0;
    }
};

// A slope with colours that differ from pixel to pixel, and a transparent pool whose pixels
// still have colour bytes.
Image pool_slope(int width, int height)
{
    Image image{width, height, {}};
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const bool pool = (column - 3) * (column - 3) + (row - 4) * (row - 4) <= 2;
            image.pixels.push_back(bgra(uint8_t(9 * column + row), uint8_t(250 - 11 * row),
                                        uint8_t(17 * column * row + 3),
                                        uint8_t(pool ? 0 : 1 + 7 * row + 3 * column)));
        }
    }
    return image;
}

struct Converted {
    tinygltf::Model full, simplified;
};

// Runs the tool on `image` with `options`, in `dir`, and converts its land_0.obj in full and
// with --max-error=1.
Converted convert_both(const TempDir& dir, const Image& image, const Names& options)
{
    write_file(dir / "land.ico", icon_file(1, {icon_bitmap(image.width, image.height,
                                                           image.pixels)}));
    Names arguments = options;
    arguments.push_back("land.ico");
    const ToolRun tool = run_tool(dir.path, arguments);
    EXPECT_EQ(tool.status, 0) << tool.err;
    Converted converted;
    for (const bool simplified : {false, true}) {
        Names command{"-o", simplified ? "simple.glb" : "full.glb", "land_0.obj"};
        if (simplified) command.push_back("--max-error=1");
        const ToolRun run = run_converter(dir.path, command);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        ReadGlb glb = read_glb(dir / (simplified ? "simple.glb" : "full.glb"));
        EXPECT_TRUE(glb.ok) << glb.error;
        EXPECT_EQ(glb.warning, "");
        (simplified ? converted.simplified : converted.full) = std::move(glb.model);
    }
    return converted;
}

// The values of `attribute` of a mesh's one primitive, all components in order.
std::vector<float> mesh_floats(const tinygltf::Model& model, const tinygltf::Mesh& mesh,
                               const char* attribute)
{
    return accessor_floats(model, mesh.primitives.at(0).attributes.at(attribute));
}

// The normal at every vertex of every mesh of `model`, by place.
std::map<Place, Place> normals_by_place(const tinygltf::Model& model)
{
    std::map<Place, Place> normals;
    for (const tinygltf::Mesh& mesh : model.meshes) {
        const std::vector<float> positions = mesh_floats(model, mesh, "POSITION");
        const std::vector<float> values = mesh_floats(model, mesh, "NORMAL");
        for (size_t k = 0; k + 2 < positions.size(); k += 3)
            normals[{positions[k], positions[k + 1], positions[k + 2]}] = {
                values[k], values[k + 1], values[k + 2]};
    }
    return normals;
}

// True when texel (j, n) of the normal texture `lean`, read in the frame of normal n and
// tangent t (bitangent n x t times t's w), is `normal` within its bytes' rounding.
bool texel_holds(const tinygltf::Image& lean, int j, int n, const float* normal,
                 const float* tangent, const Place& expected)
{
    const unsigned char* const bytes = &lean.image[3 * (size_t(n) * size_t(lean.width) + size_t(j))];
    const float* const a = normal;
    const float* const t = tangent;
    const double b[3] = {(a[1] * t[2] - a[2] * t[1]) * t[3], (a[2] * t[0] - a[0] * t[2]) * t[3],
                         (a[0] * t[1] - a[1] * t[0]) * t[3]};
    for (size_t axis = 0; axis < 3; ++axis) {
        const double value = (bytes[0] / 127.5 - 1) * t[axis] + (bytes[1] / 127.5 - 1) * b[axis] +
                             (bytes[2] / 127.5 - 1) * a[axis];
        if (std::fabs(value - expected[axis]) > 0.5 / 127.5 + 1e-6) return false;
    }
    return true;
}

TEST(GltfSimplified, TexturesHoldThePixelsAndTheVerticesSitAtTheirTexelsCentres)
{
    struct Case {
        Names options;
        int width, height, rooms, scale;
    };
    const Case cases[] = {{{}, 8, 6, 1, 16},
                          {{"/R3"}, 12, 12, 3, 16},
                          {{"/R4", "/C", "/S-8"}, 12, 12, 4, -8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        const TempDir dir;
        const Image image = pool_slope(c.width, c.height);
        const Converted converted = convert_both(dir, image, c.options);
        const tinygltf::Model& model = converted.simplified;
        const std::map<Place, Place> full_normals = normals_by_place(converted.full);
        ASSERT_EQ(model.meshes.size(), converted.full.meshes.size());
        ASSERT_EQ(model.samplers.size(), 1u);
        const tinygltf::Sampler& sampler = model.samplers[0];
        EXPECT_EQ(sampler.magFilter, TINYGLTF_TEXTURE_FILTER_LINEAR);
        EXPECT_EQ(sampler.minFilter, TINYGLTF_TEXTURE_FILTER_LINEAR);
        EXPECT_EQ(sampler.wrapS, TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE);
        EXPECT_EQ(sampler.wrapT, TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE);
        // A room's samples: `columns` x `rows`, with more rooms one more each way than its
        // share of the image, the first of its neighbours'.
        const int share_columns = c.width / c.rooms, share_rows = c.height / c.rooms;
        const int columns = c.rooms == 1 ? c.width : share_columns + 1;
        const int rows = c.rooms == 1 ? c.height : share_rows + 1;
        // One atlas of every room's texels, as the picture lays them out, two texels apart.
        const int atlas_columns = c.rooms * columns + 2 * (c.rooms - 1);
        const int atlas_rows = c.rooms * rows + 2 * (c.rooms - 1);
        EXPECT_EQ(model.materials.size(), 1u);
        EXPECT_EQ(model.images.size(), 2u);

        // Rooms of one frame and vertex count share their NORMAL and TANGENT accessors.
        std::map<size_t, std::pair<int, int>> frame_accessors;
        for (const tinygltf::Mesh& mesh : model.meshes) {
            SCOPED_TRACE(mesh.name);
            const int number = std::stoi(mesh.name.substr(5)) - 1;
            const int first_column = share_columns * (number % c.rooms);
            const int first_row = share_rows * (number / c.rooms);
            const int atlas_x = (columns + 2) * (number % c.rooms);
            const int atlas_y = (rows + 2) * (number / c.rooms);
            const tinygltf::Primitive& primitive = mesh.primitives.at(0);
            EXPECT_EQ(Names({"NORMAL", "POSITION", "TANGENT", "TEXCOORD_0", "TEXCOORD_1"}), [&] {
                Names names;
                for (const auto& [name, accessor] : primitive.attributes) names.push_back(name);
                return names;
            }());

            const tinygltf::Material& material = model.materials.at(size_t(primitive.material));
            const tinygltf::PbrMetallicRoughness& pbr = material.pbrMetallicRoughness;
            EXPECT_EQ(pbr.baseColorFactor, std::vector<double>({1, 1, 1, 1}));
            EXPECT_EQ(pbr.metallicFactor, 0.0);
            EXPECT_EQ(pbr.roughnessFactor, 1.0);
            EXPECT_EQ(pbr.baseColorTexture.texCoord, 0);
            const tinygltf::Texture& texture =
                model.textures.at(size_t(pbr.baseColorTexture.index));
            EXPECT_EQ(texture.sampler, 0);
            const tinygltf::Image& png = model.images.at(size_t(texture.source));
            EXPECT_EQ(png.mimeType, "image/png");
            EXPECT_GE(png.bufferView, 0);
            ASSERT_EQ(png.width, atlas_columns);
            ASSERT_EQ(png.height, atlas_rows);
            ASSERT_EQ(png.component, 3);
            // The room's texels and its frame, each frame texel its nearest edge texel's, where
            // the frame lies inside the atlas.
            std::vector<unsigned char> expected, held;
            for (int n = -1; n <= rows; ++n) {
                for (int j = -1; j <= columns; ++j) {
                    const int x = atlas_x + j, y = atlas_y + n;
                    if (x < 0 || y < 0 || x >= atlas_columns || y >= atlas_rows) continue;
                    const uint32_t pixel = image.at(first_column + std::clamp(j, 0, columns - 1),
                                                    first_row + std::clamp(n, 0, rows - 1));
                    for (const int shift : {16, 8, 0}) expected.push_back(uint8_t(pixel >> shift));
                    const unsigned char* const texel =
                        &png.image[3 * (size_t(y) * size_t(atlas_columns) + size_t(x))];
                    held.insert(held.end(), texel, texel + 3);
                }
            }
            EXPECT_EQ(held, expected);
            EXPECT_EQ(material.normalTexture.texCoord, 0);
            const tinygltf::Image& lean = model.images.at(
                size_t(model.textures.at(size_t(material.normalTexture.index)).source));
            ASSERT_EQ(lean.width, atlas_columns);
            ASSERT_EQ(lean.height, atlas_rows);
            ASSERT_EQ(lean.component, 3);

            const std::vector<float> positions = mesh_floats(model, mesh, "POSITION");
            const std::vector<float> centres = mesh_floats(model, mesh, "TEXCOORD_0");
            const std::vector<float> texcoords = mesh_floats(model, mesh, "TEXCOORD_1");
            const std::vector<float> normals = mesh_floats(model, mesh, "NORMAL");
            const std::vector<float> tangents = mesh_floats(model, mesh, "TANGENT");
            ASSERT_EQ(tangents.size() / 4, normals.size() / 3);
            const std::pair<int, int> frame = {primitive.attributes.at("NORMAL"),
                                               primitive.attributes.at("TANGENT")};
            EXPECT_EQ(frame_accessors.emplace(positions.size() / 3, frame).first->second, frame);
            int wrong_centres = 0, wrong_texcoords = 0, wrong_normals = 0;
            for (size_t k = 0; 3 * k < positions.size(); ++k) {
                const int j =
                    int(std::lround(positions[3 * k] / c.scale)) + c.width / 2 - first_column;
                const int n =
                    int(std::lround(positions[3 * k + 2] / c.scale)) + c.height / 2 - first_row;
                wrong_centres +=
                    std::fabs(centres[2 * k] - (atlas_x + j + 0.5) / atlas_columns) > 1e-6 ||
                    std::fabs(centres[2 * k + 1] - (atlas_y + n + 0.5) / atlas_rows) > 1e-6;
                wrong_texcoords += std::fabs(texcoords[2 * k] - 128.0 * j / (columns - 1)) > 1e-5 ||
                                   std::fabs(texcoords[2 * k + 1] - 128.0 * n / (rows - 1)) > 1e-5;
                const auto full = full_normals.find(
                    {positions[3 * k], positions[3 * k + 1], positions[3 * k + 2]});
                wrong_normals += full == full_normals.end() ||
                                 !texel_holds(lean, atlas_x + j, atlas_y + n, &normals[3 * k],
                                              &tangents[4 * k], full->second);
            }
            EXPECT_EQ(wrong_centres, 0);
            EXPECT_EQ(wrong_texcoords, 0);
            EXPECT_EQ(wrong_normals, 0);
        }
    }
}

// 8 x 6 at /R4: the rooms take 2 columns and 1.5 rows each, so the bands start at stored rows
// 0, 1, 3 and 4, the last three inside a stored row, whose pixels they take from further on.
// Rooms of one band meet; bands do not: their rows are other pixels or other rows.
TEST(GltfSimplified, AskewRoomsKeepTheSidesThatMeetNoRoomWhole)
{
    const TempDir dir;
    const Image image = pool_slope(8, 6);
    const Converted converted = convert_both(dir, image, {"/R4"});
    Terrain terrain;
    Problem problem;
    ASSERT_TRUE(read_terrain(dir / "land_0.obj", &terrain, &problem)) << problem.what;
    ASSERT_EQ(terrain.rooms.size(), 16u);
    std::vector<RoomShape> shapes;
    for (const TerrainRoom& room : terrain.rooms) {
        HeightGrid grid;
        std::string what;
        ASSERT_TRUE(room_height_grid(terrain, room, &grid, &what)) << room.name << ": " << what;
        shapes.push_back(RoomShape{grid.columns, grid.rows});
        ASSERT_EQ(grid.columns, 3u);
        ASSERT_EQ(grid.rows, 2u);
    }

    const std::vector<RoomSides> sides = find_room_sides(terrain, shapes);
    std::map<std::string, const tinygltf::Mesh*> simplified;
    for (const tinygltf::Mesh& mesh : converted.simplified.meshes) simplified[mesh.name] = &mesh;
    for (uint32_t k = 0; k < 16; ++k) {
        const TerrainRoom& room = terrain.rooms[k];
        SCOPED_TRACE(room.name);
        const uint32_t band = k / 4, column = k % 4;
        const SideKind expected[4] = {
            band == 0 ? SideKind::outer : SideKind::alone,    // bottom
            column == 3 ? SideKind::outer : SideKind::shared,  // right
            band == 3 ? SideKind::outer : SideKind::alone,     // top
            column == 0 ? SideKind::outer : SideKind::shared,  // left
        };
        for (uint8_t side = 0; side < 4; ++side) {
            SCOPED_TRACE("side " + std::to_string(side));
            EXPECT_EQ(sides[k].kinds[side], expected[side]);
            if (expected[side] != SideKind::shared) continue;
            ASSERT_EQ(sides[k].matches[side].size(), 1u);
            const SideMatch match = sides[k].matches[side][0];
            EXPECT_EQ(match.room, side == RIGHT_SIDE ? k + 1 : k - 1);
            EXPECT_EQ(match.side, side == RIGHT_SIDE ? LEFT_SIDE : RIGHT_SIDE);
            EXPECT_FALSE(match.reversed);
        }

        // Every sample of a side alone that a full-mesh triangle uses stays a vertex.
        std::vector<uint32_t> corners;
        room_triangles(terrain, room, &corners);
        const std::set<uint32_t> used(corners.begin(), corners.end());
        if (used.empty()) continue;
        ASSERT_TRUE(simplified.count(room.name));
        const std::vector<float> positions =
            mesh_floats(converted.simplified, *simplified[room.name], "POSITION");
        std::set<Place> kept;
        for (size_t p = 0; p + 2 < positions.size(); p += 3)
            kept.insert({positions[p], positions[p + 1], positions[p + 2]});
        size_t checked = 0, lost = 0;
        for (const uint32_t sample : used) {
            const bool on_alone_side = (sample < 3 && expected[BOTTOM_SIDE] == SideKind::alone) ||
                                       (sample >= 3 && expected[TOP_SIDE] == SideKind::alone);
            if (!on_alone_side) continue;
            float at[3];
            room_position(terrain, room, sample, at);
            ++checked;
            lost += !kept.count({at[0], at[1], at[2]});
        }
        EXPECT_EQ(lost, 0u) << "of " << checked;
    }
}

// Two rooms of 5 x 5 samples meeting along x = 4, written by hand: the second one's grid is
// turned half round (its spacing -1), so that its samples run down the shared side where the
// first one's run up. Along that side the heights 0 2 0 2 0 have equally bad samples at
// mirrored places; both rooms must keep the same of them.
double along_the_side(double x, double z)
{
    const float side[5] = {0, 2, 0, 2, 0};
    return x == 4 ? side[int(z)] : (3 * int(x) + 7 * int(z)) % 5;
}

// Writes `rooms` with heights along_the_side into `dir` as a geometry file and its material
// file, and sets `glb` to the converter's output at --max-error=1.5.
void simplify_hand_rooms(const TempDir& dir, const std::vector<HandRoom>& rooms, ReadGlb* glb)
{
    std::string geometry, material;
    hand_terrain_text(rooms, along_the_side, &geometry, &material);
    write_file(dir / "t.obj", Bytes(geometry.begin(), geometry.end()));
    write_file(dir / "hand.mtl", Bytes(material.begin(), material.end()));
    const ToolRun run = run_converter(dir.path, {"--max-error=1.5", "-o", "t.glb", "t.obj"});
    ASSERT_EQ(run.status, 0) << run.err;
    *glb = read_glb(dir / "t.glb");
    ASSERT_TRUE(glb->ok) << glb->error;
}

TEST(GltfSimplified, RoomsWhoseSamplesRunOppositeWaysAlongASideStitch)
{
    const TempDir dir;
    ReadGlb glb;
    ASSERT_NO_FATAL_FAILURE(simplify_hand_rooms(
        dir, {HandRoom{0, 0, 1, 5, 5, {}, false}, HandRoom{8, 4, -1, 5, 5, {}, false}}, &glb));
    ASSERT_EQ(glb.model.meshes.size(), 2u);
    std::set<Place> on_side[2];
    for (size_t m = 0; m < 2; ++m) {
        const std::vector<float> positions =
            mesh_floats(glb.model, glb.model.meshes[m], "POSITION");
        for (size_t k = 0; k + 2 < positions.size(); k += 3) {
            if (positions[k] != 4) continue;
            on_side[m].insert({positions[k], positions[k + 1], positions[k + 2]});
        }
    }
    EXPECT_EQ(on_side[0], on_side[1]);
    EXPECT_GE(on_side[0].size(), 2u);
}

// A file may stack many rooms on one place. Their sides are then kept whole rather than
// compared pair by pair (work that grew with the square of the rooms), so each room keeps all
// sixteen samples of its border.
TEST(GltfSimplified, ManyRoomsStackedOnOnePlaceKeepTheirBordersWhole)
{
    const TempDir dir;
    ReadGlb glb;
    ASSERT_NO_FATAL_FAILURE(
        simplify_hand_rooms(dir, std::vector<HandRoom>(12, HandRoom{0, 0, 1, 5, 5, {}, false}), &glb));
    ASSERT_EQ(glb.model.meshes.size(), 12u);
    for (const tinygltf::Mesh& mesh : glb.model.meshes) {
        const std::vector<float> positions = mesh_floats(glb.model, mesh, "POSITION");
        std::set<std::pair<float, float>> border;
        for (size_t k = 0; k + 2 < positions.size(); k += 3) {
            const float x = positions[k], z = positions[k + 2];
            if (x == 0 || x == 4 || z == 0 || z == 4) border.insert({x, z});
        }
        EXPECT_EQ(border.size(), 16u) << mesh.name;
    }
}

// A triangle as its corners' positions, from the one that sorts first on, in the order the
// triangle runs: equal for the same triangle whatever corner a writer starts at.
using PlacedTriangle = std::array<Place, 3>;

PlacedTriangle placed_triangle(Place a, Place b, Place c)
{
    if (b < a && b < c) return {b, c, a};
    if (c < a && c < b) return {c, a, b};
    return {a, b, c};
}

// Heights from 0 to 1.5 in eighths, every third sample 2^-11 above its eighth, so that each
// of the bounds typed below gives another mesh.
double eighths(double x, double z)
{
    return 0.125 * ((5 * int(x) + 3 * int(z) * int(z)) % 13) +
           (int(x + z) % 3 == 0 ? 1.0 / 2048 : 0);
}

// The number typed after --max-error is the simplifier's bound, to the last bit: the
// converter's simplified rooms are, triangle for triangle, those that simplify_rooms makes in
// process with that number, and the numbers give meshes that all differ, so that a bound read
// as a whole number or rounded otherwise makes another one.
TEST(GltfSimplified, MaxErrorReachesTheSimplifierAsTyped)
{
    const std::vector<HandRoom> rooms = {HandRoom{0, 0, 1, 9, 9, {}, false},
                                         HandRoom{8, 0, 1, 9, 9, {}, false}};
    std::string geometry, material;
    hand_terrain_text(rooms, eighths, &geometry, &material);
    const TempDir dir;
    write_file(dir / "hand.obj", Bytes(geometry.begin(), geometry.end()));
    write_file(dir / "hand.mtl", Bytes(material.begin(), material.end()));
    Terrain terrain;
    Problem problem;
    ASSERT_TRUE(read_terrain(dir / "hand.obj", &terrain, &problem)) << problem.what;
    const auto place = [&](size_t room, uint32_t v) {
        Place at;
        room_position(terrain, terrain.rooms[room], v, at.data());
        return at;
    };
    size_t fewer_than = SIZE_MAX;  // the triangles at the last bound
    for (const char* typed : {"0", "0.25", "0.5", "1", "1.5"}) {
        SCOPED_TRACE(std::string("--max-error=") + typed);
        SimplifiedRooms expected;
        ASSERT_TRUE(simplify_rooms(terrain, std::stod(typed), "hand.obj", &expected, &problem));
        std::vector<PlacedTriangle> want, got;
        for (size_t r = 0; r < expected.triangles.size(); ++r) {
            const std::vector<uint32_t>& t = expected.triangles[r];
            for (size_t k = 0; k + 2 < t.size(); k += 3)
                want.push_back(placed_triangle(place(r, t[k]), place(r, t[k + 1]),
                                               place(r, t[k + 2])));
        }
        EXPECT_LT(want.size(), fewer_than) << "the fixture gives every bound its own mesh";
        fewer_than = want.size();

        const ToolRun run = run_converter(
            dir.path, {std::string("--max-error=") + typed, "-o", "hand.glb", "hand.obj"});
        ASSERT_EQ(run.status, 0) << run.err;
        const ReadGlb glb = read_glb(dir / "hand.glb");
        ASSERT_TRUE(glb.ok) << glb.error;
        for (const tinygltf::Mesh& mesh : glb.model.meshes) {
            const std::vector<float> p = mesh_floats(glb.model, mesh, "POSITION");
            const std::vector<uint32_t> t =
                accessor_indices(glb.model, mesh.primitives.at(0).indices);
            const auto at = [&p](uint32_t v) {
                return Place{p[3 * v], p[3 * v + 1], p[3 * v + 2]};
            };
            for (size_t k = 0; k + 2 < t.size(); k += 3)
                got.push_back(placed_triangle(at(t[k]), at(t[k + 1]), at(t[k + 2])));
        }
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want);
    }
}

}  // namespace
