// The tool's Wavefront output read back by a real OBJ loading library, the way 3D programs read
// it. What the loader must see is worked out from the picture alone: every vertex's place,
// height and colour from the pixel its sample takes, every room's triangles from the alpha
// bytes.
#include "icon_builder.h"
#include "obj_loading.h"
#include "text_lines.h"
#include "tool_run.h"
#include "tool_text.h"
#include "triangle_facing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A picture as the bitmap stores it: `pixels` holds bgra() words, the first stored row (the
// bottom of the picture) first.
struct Picture {
    int width;
    int height;
    std::vector<uint32_t> pixels;
};

// `alpha(column, row)` gives the alpha of each pixel; the colour varies over the picture, so
// that colour lines differ from sample to sample.
template <typename Alpha>
Picture picture(int width, int height, Alpha alpha)
{
    Picture made{width, height, {}};
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            made.pixels.push_back(bgra(uint8_t(200 - 9 * row), uint8_t(11 * row),
                                       uint8_t(13 * column), uint8_t(alpha(column, row))));
    return made;
}

// 16 x 16, a dome with no transparent pixel.
Picture hill()
{
    return picture(16, 16, [](int x, int y) { return 255 - (x - 8) * (x - 8) - (y - 8) * (y - 8); });
}

// 12 x 12 with a transparent pond off centre and a transparent corner pixel.
Picture pond()
{
    return picture(12, 12, [](int x, int y) {
        const bool water = (x - 4) * (x - 4) + (y - 7) * (y - 7) <= 5;
        return water || (x == 11 && y == 0) ? 0 : 40 + 10 * x + y;
    });
}

// 9 x 7 with single holes; with three rooms per side its bands start inside stored rows.
Picture odd()
{
    return picture(9, 7, [](int x, int y) { return (x * 7 + y * 3) % 11 == 0 ? 0 : 1 + x * y; });
}

// The images of the test icon and the files they give, tree_1 being the PNG entry. The masks
// after the pixels are not zero, so that a sample past the pixel array that reads them shows.
BuiltImage as_icon_image(const Picture& image)
{
    return with_mask_bytes(icon_bitmap(image.width, image.height, image.pixels), 0xC3);
}

struct Options {
    int rooms;
    int scale;
    bool clockwise;
};

// One sample of a room as the picture gives it.
struct Sample {
    float x, y, z;   // the vertex
    float s, t;      // the texture coordinate
    uint32_t word;   // the pixel, 0 outside the image
};

// The samples of room (band, room_column), in file order. The room has Q rows of L samples;
// with more than one room it takes one column and one row past its share. Sample (n, j) stands
// at image column c*C + j and stored row (r*B + n*W) / W, and takes pixel r*B + n*W + c*C + j
// of the array (B = W*H/R pixels a band, C = W/R columns a room); a sample past the image's
// columns or its pixel array is black with alpha 0. The origin is the image's centre.
std::vector<Sample> room_samples(const Picture& image, const Options& options, int band,
                                 int room_column, int* row_length)
{
    const int W = image.width, H = image.height, R = options.rooms;
    const int C = W / R, B = W * H / R;
    const int L = R == 1 ? W : C + 1, Q = R == 1 ? H : H / R + 1;
    *row_length = L;
    std::vector<Sample> samples;
    for (int n = 0; n < Q; ++n) {
        for (int j = 0; j < L; ++j) {
            const int column = room_column * C + j;
            const int start = band * B + n * W;
            const int pixel = start + column;
            const uint32_t word = column < W && pixel < W * H ? image.pixels[size_t(pixel)] : 0;
            samples.push_back({float(options.scale * (column - W / 2)), float(int(word >> 24) - 127),
                               float(options.scale * (start / W - H / 2)),
                               L == 1 ? 0.0f : 128.0f * float(j) / float(L - 1),
                               Q == 1 ? 0.0f : 128.0f * float(n) / float(Q - 1), word});
        }
    }
    return samples;
}

using Triangle = std::array<int, 3>;  // vertex indices of the whole file, sorted

// The triangles of a room from its samples' alpha bytes: a square of four occupied samples
// gives two, split along the diagonal from its first sample to its last, and a square of three
// gives the one they make. `first` is the index of the room's first vertex.
std::vector<Triangle> room_triangles(const std::vector<Sample>& samples, int row_length, int first)
{
    std::vector<Triangle> triangles;
    auto occupied = [&](int k) { return (samples[size_t(k)].word >> 24) != 0; };
    auto add = [&](int a, int b, int c) {
        Triangle triangle{first + a, first + b, first + c};
        std::sort(triangle.begin(), triangle.end());
        triangles.push_back(triangle);
    };
    const int rows = int(samples.size()) / row_length;
    for (int n = 1; n < rows; ++n) {
        for (int j = 1; j < row_length; ++j) {
            const int cc = n * row_length + j, cp = cc - 1, pc = cc - row_length, pp = pc - 1;
            std::vector<int> corners;
            for (int k : {pp, pc, cp, cc})
                if (occupied(k)) corners.push_back(k);
            if (corners.size() == 4) {
                add(pp, pc, cc);
                add(pp, cp, cc);
            } else if (corners.size() == 3) {
                add(corners[0], corners[1], corners[2]);
            }
        }
    }
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

bool near(float actual, float expected) { return std::fabs(actual - expected) <= 1e-4f; }

// What the loader must make of the geometry file at `path` (and the material file beside it)
// of `image` written with `options`.
void expect_loaded_terrain(const std::string& path, const Picture& image, const Options& options)
{
    SCOPED_TRACE(path);
    const LoadedObj obj = load_obj(path);
    ASSERT_TRUE(obj.ok) << obj.error;
    EXPECT_EQ(obj.error, "");
    std::string material_file = path;
    material_file.replace(material_file.size() - 4, 4, ".mtl");
    const std::vector<std::string> colours = lines_starting(read_file(material_file), "Kd ");

    const int rooms = options.rooms;
    std::vector<std::string> expected_shapes, shapes;
    std::vector<std::vector<Triangle>> expected_triangles;
    size_t vertex = 0;
    int mismatches = 0;
    ASSERT_EQ(obj.materials.size(), size_t(rooms * rooms));
    for (int band = 0; band < rooms; ++band) {
        for (int room_column = 0; room_column < rooms; ++room_column) {
            const int n = band * rooms + room_column + 1;
            int row_length = 0;
            const std::vector<Sample> samples = room_samples(image, options, band, room_column, &row_length);
            ASSERT_GE(obj.attrib.vertices.size(), 3 * (vertex + samples.size()));
            ASSERT_GE(obj.attrib.texcoords.size(), 2 * (vertex + samples.size()));
            ASSERT_GE(colours.size(), vertex + samples.size());
            for (size_t k = 0; k < samples.size(); ++k, ++vertex) {
                const Sample& sample = samples[k];
                const float* v = &obj.attrib.vertices[3 * vertex];
                const float* vt = &obj.attrib.texcoords[2 * vertex];
                const bool same = v[0] == sample.x && v[1] == sample.y && v[2] == sample.z &&
                                  near(vt[0], sample.s) && near(vt[1], sample.t) &&
                                  colours[vertex] == colour_line(sample.word);
                if (!same && mismatches++ == 0)
                    ADD_FAILURE() << "room " << n << ", sample " << k << ": v " << v[0] << " "
                                  << v[1] << " " << v[2] << ", vt " << vt[0] << " " << vt[1]
                                  << ", " << colours[vertex] << "; the picture gives v "
                                  << sample.x << " " << sample.y << " " << sample.z << ", vt "
                                  << sample.s << " " << sample.t << ", " << colour_line(sample.word);
            }
            // The loader keeps the last of a material's colour lines: the room's last sample's.
            const tinyobj::material_t& material = obj.materials[size_t(n - 1)];
            EXPECT_EQ(material.name, "local" + std::to_string(n));
            const uint32_t last = samples.back().word;
            EXPECT_NEAR(material.diffuse[0], (last >> 16 & 0xFF) / 255.0, 1e-6) << material.name;
            EXPECT_NEAR(material.diffuse[1], (last >> 8 & 0xFF) / 255.0, 1e-6) << material.name;
            EXPECT_NEAR(material.diffuse[2], (last & 0xFF) / 255.0, 1e-6) << material.name;

            // The whole-file reader makes a shape only of an object that has faces.
            std::vector<Triangle> triangles =
                room_triangles(samples, row_length, int(vertex - samples.size()));
            if (triangles.empty()) continue;
            expected_shapes.push_back("room_" + std::to_string(n));
            expected_triangles.push_back(std::move(triangles));
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(obj.attrib.vertices.size(), 3 * vertex);
    EXPECT_EQ(obj.attrib.texcoords.size(), 2 * vertex);
    EXPECT_EQ(colours.size(), vertex);
    EXPECT_TRUE(obj.attrib.normals.empty());

    for (const tinyobj::shape_t& shape : obj.shapes) shapes.push_back(shape.name);
    ASSERT_EQ(shapes, expected_shapes);
    for (size_t s = 0; s < obj.shapes.size(); ++s) {
        const tinyobj::shape_t& shape = obj.shapes[s];
        const tinyobj::mesh_t& mesh = shape.mesh;
        const int material = std::stoi(shape.name.substr(5)) - 1;
        EXPECT_EQ(mesh.num_face_vertices, std::vector<unsigned char>(mesh.num_face_vertices.size(), 3))
            << shape.name;
        ASSERT_EQ(mesh.indices.size(), 3 * mesh.num_face_vertices.size()) << shape.name;
        EXPECT_EQ(mesh.material_ids, std::vector<int>(mesh.num_face_vertices.size(), material))
            << shape.name;
        std::vector<Triangle> triangles;
        int bad_windings = 0, bad_corners = 0;
        for (size_t face = 0; face < mesh.num_face_vertices.size(); ++face) {
            const tinyobj::index_t* corners = &mesh.indices[3 * face];
            const float* places[3];
            Triangle triangle{};
            for (int k = 0; k < 3; ++k) {
                triangle[size_t(k)] = corners[k].vertex_index;
                places[k] = &obj.attrib.vertices[3 * size_t(corners[k].vertex_index)];
                bad_corners += corners[k].texcoord_index != corners[k].vertex_index ||
                               corners[k].normal_index != -1;
            }
            std::sort(triangle.begin(), triangle.end());
            triangles.push_back(triangle);
            bad_windings += (upward_normal(places[0], places[1], places[2]) > 0) == options.clockwise;
        }
        std::sort(triangles.begin(), triangles.end());
        EXPECT_TRUE(triangles == expected_triangles[s]) << shape.name << ": " << triangles.size()
                                                        << " triangles, the picture gives "
                                                        << expected_triangles[s].size();
        EXPECT_EQ(bad_corners, 0) << shape.name;
        EXPECT_EQ(bad_windings, 0) << shape.name;
    }
}

TEST(ObjLoader, ReadsEveryImageInEveryTilingAndWinding)
{
    struct Case {
        std::vector<std::string> arguments;
        Options options;
    };
    const Case cases[] = {
        {{}, {1, 16, false}},
        {{"/C"}, {1, 16, true}},
        {{"/R2"}, {2, 16, false}},
        {{"/R3", "/C"}, {3, 16, true}},
        {{"/R4", "/S-8"}, {4, -8, false}},  // a negative scale mirrors x and z: the sense stays
        {{"/R6"}, {6, 16, false}},  // room_20 of the pond lies wholly in the water: no shape
    };
    const std::pair<const char*, Picture> outputs[] = {
        {"tree_0.obj", hill()}, {"tree_2.obj", pond()}, {"tree_3.obj", odd()}};
    const Bytes icon = icon_file(1, {as_icon_image(outputs[0].second), png_image(8, 8),
                                     as_icon_image(outputs[1].second), as_icon_image(outputs[2].second)});
    for (const Case& c : cases) {
        const TempDir dir;
        write_file(dir / "tree.ico", icon);
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back("tree.ico");
        const ToolRun run = run_tool(dir.path, arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        for (const auto& [name, image] : outputs) expect_loaded_terrain(dir / name, image, c.options);
    }
}

TEST(ObjLoader, MaterialFileIsNamedAsTheToolOpenedIt)
{
    // The mtllib line names the material file as the tool opened it, relative to where the tool
    // ran: from there the loader finds it.
    const TempDir dir;
    fs::create_directory(dir / "maps");
    write_file(dir / "maps/tree.ico", icon_file(1, {as_icon_image(pond())}));
    ASSERT_EQ(run_tool(dir.path, {"maps/tree.ico"}).status, 0);

    const LoadedObj from_run_directory = load_obj(dir / "maps/tree_0.obj", dir.path);
    EXPECT_TRUE(from_run_directory.ok) << from_run_directory.error;
    ASSERT_EQ(from_run_directory.materials.size(), 1u);
    EXPECT_EQ(from_run_directory.materials[0].name, "local1");

    // Run in the icon's own directory, the line names the file beside the geometry.
    ASSERT_EQ(run_tool(dir / "maps", {"tree.ico"}).status, 0);
    const LoadedObj in_place = load_obj(dir / "maps/tree_0.obj");
    EXPECT_TRUE(in_place.ok) << in_place.error;
    ASSERT_EQ(in_place.materials.size(), 1u);
    EXPECT_EQ(in_place.materials[0].name, "local1");
}

}  // namespace
