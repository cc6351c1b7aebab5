// The converter's simplified terrain (--max-error=E) held against the full mesh of the same
// terrain, the .glb converted without the option. Nothing here knows how the simplifier works:
// every check runs on the triangles, positions, texture coordinates, textures and normals that
// a glTF program reads, room by room and over the union of all rooms.
//   - At every vertex of the full mesh the simplified surface lies within E in height.
//   - Each room covers the same ground; holes keep their rims, the outer edge its place.
//   - The rooms stitch: no T-junction in their union, and at the places two rooms' full meshes
//     share, both simplified rooms keep the same vertices.
//   - At every sample, the texture at the texture coordinate the simplified triangle gives
//     there is the pixel's colour: the nearest texel exactly, the bilinear value within 1.
//   - The light is the full mesh's: in full, normals of unit length, facing as the triangles
//     do, equal across rooms; simplified, one normal (up or down, as the triangles face) and
//     one tangent a room, the tangent where glTF's MikkTSpace rule puts it for the texture
//     coordinates of every triangle, and at every sample the normal texture, read in that
//     frame, gives the full mesh's normal within its bytes' rounding.
//   - The winding is the full mesh's: counter-clockwise seen from above, clockwise with /C.
#include "gltf_output.h"
#include "icon_builder.h"
#include "surface_checks.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A picture as the icon stores it: rows bottom first, bgra() words.
struct Picture {
    int width;
    int height;
    std::vector<uint32_t> pixels;
};

// A `width` x `height` picture whose alpha is alpha(column, stored row), 0 to 255. Red runs
// with the column and green with the row, blue mixes both: every sample its own colour, so
// that a texel out of place shows.
template <typename Alpha>
Picture make_picture(int width, int height, Alpha alpha)
{
    Picture picture{width, height, {}};
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const int red = column * 255 / std::max(width - 1, 1);
            const int green = row * 255 / std::max(height - 1, 1);
            picture.pixels.push_back(bgra(uint8_t(column * 7 + row * 13), uint8_t(green),
                                          uint8_t(red), uint8_t(alpha(column, row))));
        }
    }
    return picture;
}

// 16 x 16 terraces (flat steps with cliffs between, and saddles along one side), a square hole,
// a diamond hole (diagonal rims) and a transparent corner cut diagonally: flat areas for E = 0
// to take away, rims and an outer edge that must stay.
Picture terraces()
{
    return make_picture(16, 16, [](int x, int y) {
        const bool square = x >= 3 && x <= 5 && y >= 9 && y <= 11;
        const bool diamond = std::abs(x - 10) + std::abs(y - 5) <= 2;
        const bool corner = x + y <= 2;
        if (square || diamond || corner) return 0;
        return 30 + 40 * ((x + y / 2) / 5) + (x > 12 ? 2 * (x - 12) * (y % 8) : 0);  // <= 232
    });
}

// 12 x 10: at /R4 the bands start inside a stored row, so the rooms' sampling runs askew and
// neighbouring rooms do not meet.
Picture askew()
{
    return make_picture(12, 10, [](int x, int y) {
        return (x - 6) * (x - 6) + (y - 4) * (y - 4) <= 2 ? 0 : 60 + 9 * x - 5 * y + (x * y) % 7;
    });
}

// 256 x 256 hills from a fixed seed: a sum of round bumps, with a round pond, a diamond lake
// and a square pit (rims straight and diagonal), and a transparent triangle at one corner.
Picture big_hills()
{
    uint32_t state = 12345;
    const auto next = [&state]() {
        state = state * 1103515245u + 12345u;
        return (state >> 8) & 0xFFFF;
    };
    struct Bump {
        double x, y, radius, height;
    };
    std::vector<Bump> bumps;
    for (int k = 0; k < 24; ++k) {
        bumps.push_back({next() % 256 * 1.0, next() % 256 * 1.0, 12.0 + next() % 40,
                         (next() % 2 ? 1.0 : -0.6) * (20.0 + next() % 60)});
    }
    return make_picture(256, 256, [&](int x, int y) {
        const bool pond = (x - 70) * (x - 70) + (y - 180) * (y - 180) <= 300;
        const bool lake = std::abs(x - 190) + std::abs(y - 60) <= 25;
        const bool pit = x >= 120 && x < 140 && y >= 120 && y < 136;
        const bool corner = x + (255 - y) < 40;
        if (pond || lake || pit || corner) return 0;
        double height = 110;
        for (const Bump& b : bumps) {
            const double dx = (x - b.x) / b.radius, dy = (y - b.y) / b.radius;
            height += b.height * std::exp(-(dx * dx + dy * dy));
        }
        return int(std::clamp(std::lround(height), 1l, 255l));
    });
}

// A tilted plane without holes: every room is planar, so E = 0 leaves two triangles a room.
Picture plane()
{
    return make_picture(12, 12, [](int x, int y) { return 20 + 3 * x + 2 * y; });
}

// One room of a .glb as glTF programs read it.
struct GlbRoom {
    std::string name;
    std::vector<float> positions, normals, colours;  // three floats per vertex; colours may be none
    std::vector<float> tangents;                     // four per vertex, or none
    std::vector<float> texcoords0, texcoords1;       // two per vertex, or none
    std::vector<uint32_t> triangles;
    const tinygltf::Image* texture = nullptr;  // the base colour texture's picture, decoded
    int texture_set = -1;                      // the texture coordinate set it is sampled with
    const tinygltf::Image* normal_texture = nullptr;  // the normal texture's picture, decoded
    int normal_set = -1;
    double normal_scale = 1;
};

// The float attribute `name` of `primitive`, none when it has none.
std::vector<float> attribute(const tinygltf::Model& model, const tinygltf::Primitive& primitive,
                             const char* name)
{
    const auto found = primitive.attributes.find(name);
    return found == primitive.attributes.end() ? std::vector<float>{}
                                               : accessor_floats(model, found->second);
}

// The rooms of `model`, in node order; the pictures stay in `model`. Precondition: each mesh
// has one primitive.
std::vector<GlbRoom> read_rooms(const tinygltf::Model& model)
{
    std::vector<GlbRoom> rooms;
    for (const tinygltf::Node& node : model.nodes) {
        const tinygltf::Primitive& primitive = model.meshes.at(size_t(node.mesh)).primitives.at(0);
        GlbRoom room;
        room.name = node.name;
        room.positions = attribute(model, primitive, "POSITION");
        room.normals = attribute(model, primitive, "NORMAL");
        room.tangents = attribute(model, primitive, "TANGENT");
        room.colours = attribute(model, primitive, "COLOR_0");
        room.texcoords0 = attribute(model, primitive, "TEXCOORD_0");
        room.texcoords1 = attribute(model, primitive, "TEXCOORD_1");
        room.triangles = accessor_indices(model, primitive.indices);
        const tinygltf::Material& material = model.materials.at(size_t(primitive.material));
        const tinygltf::TextureInfo& info = material.pbrMetallicRoughness.baseColorTexture;
        if (info.index >= 0) {
            room.texture = &model.images.at(size_t(model.textures.at(size_t(info.index)).source));
            room.texture_set = info.texCoord;
        }
        const tinygltf::NormalTextureInfo& lean = material.normalTexture;
        if (lean.index >= 0) {
            room.normal_texture =
                &model.images.at(size_t(model.textures.at(size_t(lean.index)).source));
            room.normal_set = lean.texCoord;
            room.normal_scale = lean.scale;
        }
        rooms.push_back(room);
    }
    return rooms;
}

// `rooms` as one surface; vertices of different rooms at one place stay apart.
Surface surface_of(const std::vector<GlbRoom>& rooms)
{
    Surface surface;
    for (const GlbRoom& room : rooms) {
        const uint32_t base = uint32_t(surface.xyz.size() / 3);
        surface.xyz.insert(surface.xyz.end(), room.positions.begin(), room.positions.end());
        for (uint32_t v : room.triangles) surface.triangles.push_back(base + v);
    }
    return surface;
}

using Place = std::array<float, 3>;

// The position of `vertex`, one of the room's.
Place place_of(const GlbRoom& room, size_t vertex)
{
    return {room.positions[3 * vertex], room.positions[3 * vertex + 1],
            room.positions[3 * vertex + 2]};
}

// The normal of `vertex`, one of the room's, which has normals.
Place normal_of(const GlbRoom& room, size_t vertex)
{
    return {room.normals[3 * vertex], room.normals[3 * vertex + 1], room.normals[3 * vertex + 2]};
}

// "(x, y, z)", for messages.
std::string text_of(const Place& p)
{
    std::ostringstream text;
    text << "(" << p[0] << ", " << p[1] << ", " << p[2] << ")";
    return text.str();
}

// Per place of `room`, its vertex.
std::map<Place, uint32_t> vertices_by_place(const GlbRoom& room)
{
    std::map<Place, uint32_t> vertices;
    for (uint32_t v = 0; v < room.positions.size() / 3; ++v) vertices[place_of(room, v)] = v;
    return vertices;
}

// A viewer's step from a linear colour value back to an sRGB byte.
int byte_from_linear(double linear)
{
    const double c =
        linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return int(std::lround(c * 255.0));
}

// The red, green and blue bytes of `image` at column x, row y (row 0 first in the PNG stream,
// where glTF's v = 0 lies), clamped to its edge as the sampler's wrap mode asks. Precondition:
// the image has at least three channels.
std::array<double, 3> texel(const tinygltf::Image& image, long x, long y)
{
    x = std::clamp(x, 0l, long(image.width) - 1);
    y = std::clamp(y, 0l, long(image.height) - 1);
    const unsigned char* p =
        &image.image[(size_t(y) * size_t(image.width) + size_t(x)) * size_t(image.component)];
    return {double(p[0]), double(p[1]), double(p[2])};
}

// What linear filtering gives at texture coordinate u, v (of a few units at most).
std::array<double, 3> bilinear(const tinygltf::Image& image, double u, double v)
{
    const double x = u * image.width - 0.5, y = v * image.height - 0.5;
    const long x0 = long(std::floor(x)), y0 = long(std::floor(y));
    const double fx = x - double(x0), fy = y - double(y0);
    const auto a = texel(image, x0, y0), b = texel(image, x0 + 1, y0);
    const auto c = texel(image, x0, y0 + 1), d = texel(image, x0 + 1, y0 + 1);
    std::array<double, 3> mixed;
    for (size_t k = 0; k < 3; ++k)
        mixed[k] = (a[k] * (1 - fx) + b[k] * fx) * (1 - fy) + (c[k] * (1 - fx) + d[k] * fx) * fy;
    return mixed;
}

// How many things of one kind are wrong, the first few described.
struct Faults {
    int count = 0;
    std::string first;

    void add(const std::string& what)
    {
        if (count++ < 5) first += "  " + what + "\n";
    }
};

// The full room's normal at `vertex`.
std::array<double, 3> full_normal(const GlbRoom& full, uint32_t vertex)
{
    return {full.normals[3 * vertex], full.normals[3 * vertex + 1], full.normals[3 * vertex + 2]};
}

// Texel (x, y) of the normal texture of `simplified`, read as glTF reads it in the frame of
// `vertex` (normal n, tangent t, bitangent n x t times w): what is wrong when it is not
// `expected` within the rounding of its bytes, else nothing. The rule of the frame is checked
// by check_normal_frame. Precondition: the room has tangents and a normal texture of scale 1.
std::string normal_texel_fault(const GlbRoom& simplified, uint32_t vertex, long x, long y,
                               const std::array<double, 3>& expected)
{
    const auto bytes = texel(*simplified.normal_texture, x, y);
    const float* const n = &simplified.normals[3 * vertex];
    const float* const t = &simplified.tangents[4 * vertex];
    const double b[3] = {(n[1] * t[2] - n[2] * t[1]) * t[3], (n[2] * t[0] - n[0] * t[2]) * t[3],
                         (n[0] * t[1] - n[1] * t[0]) * t[3]};
    std::ostringstream what;
    for (size_t axis = 0; axis < 3; ++axis) {
        double value = 0;
        for (size_t k = 0; k < 3; ++k) {
            const double along = k == 0 ? t[axis] : k == 1 ? b[axis] : n[axis];
            value += (bytes[k] / 127.5 - 1) * along;
        }
        // A byte holds its component within half of 1 / 127.5.
        if (std::fabs(value - expected[axis]) > 0.5 / 127.5 + 1e-6)
            what << " normal axis " << axis << ": the texture's " << value << ", the full mesh's "
                 << expected[axis] << ";";
    }
    return what.str();
}

// Checks that every vertex of the simplified room has one normal and tangent, and that in
// every triangle the tangent runs where u grows and the bitangent where v falls (the texture's
// up), as glTF's MikkTSpace rule has them from the normal texture's coordinates: a viewer that
// computes its tangents (Blender does) then reads the texture in the same frame.
void check_normal_frame(const GlbRoom& simplified, Faults* faults)
{
    const size_t count = simplified.positions.size() / 3;
    if (simplified.tangents.size() != 4 * count) {
        faults->add(std::to_string(simplified.tangents.size()) + " tangent floats");
        return;
    }
    for (size_t v = 1; v < count; ++v)
        if (!std::equal(&simplified.normals[3 * v], &simplified.normals[3 * v + 3],
                        &simplified.normals[0]) ||
            !std::equal(&simplified.tangents[4 * v], &simplified.tangents[4 * v + 4],
                        &simplified.tangents[0]))
            faults->add("vertex " + text_of(place_of(simplified, v)) + " has another frame");
    const std::vector<float>& uv =
        simplified.normal_set == 1 ? simplified.texcoords1 : simplified.texcoords0;
    const float* const n = &simplified.normals[0];
    const float* const t = &simplified.tangents[0];
    const double b[3] = {(n[1] * t[2] - n[2] * t[1]) * t[3], (n[2] * t[0] - n[0] * t[2]) * t[3],
                         (n[0] * t[1] - n[1] * t[0]) * t[3]};
    for (size_t k = 0; k + 2 < simplified.triangles.size(); k += 3) {
        const uint32_t* const c = &simplified.triangles[k];
        double e1[3], e2[3];
        for (size_t axis = 0; axis < 3; ++axis) {
            e1[axis] = double(simplified.positions[3 * c[1] + axis]) - simplified.positions[3 * c[0] + axis];
            e2[axis] = double(simplified.positions[3 * c[2] + axis]) - simplified.positions[3 * c[0] + axis];
        }
        const double du1 = uv[2 * c[1]] - uv[2 * c[0]], dv1 = uv[2 * c[1] + 1] - uv[2 * c[0] + 1];
        const double du2 = uv[2 * c[2]] - uv[2 * c[0]], dv2 = uv[2 * c[2] + 1] - uv[2 * c[0] + 1];
        const double det = du1 * dv2 - du2 * dv1;
        if (det == 0) continue;
        // The surface's derivatives along u and v, as MikkTSpace finds them.
        double along_u = 0, along_v = 0;
        for (size_t axis = 0; axis < 3; ++axis) {
            along_u += t[axis] * (e1[axis] * dv2 - e2[axis] * dv1) / det;
            along_v += b[axis] * (e2[axis] * du1 - e1[axis] * du2) / det;
        }
        if (along_u <= 0 || along_v >= 0) {
            faults->add("triangle " + std::to_string(k / 3) + ": the tangent runs " +
                        (along_u <= 0 ? "against u" : "with u") + ", the bitangent " +
                        (along_v >= 0 ? "with v" : "against v"));
        }
    }
}

// At every vertex of the full room, the simplified triangle over its x, z gives a texture
// coordinate by interpolation, as a renderer's does: the texel there (its centre within a
// thousandth of a texel) must hold the vertex's colour bytes exactly, and linear filtering must
// give them back within 1. Each simplified triangle's box is walked on the sample grid of
// spacing |scale|. Precondition: `simplified` has a texture.
void check_texture_at_every_sample(const GlbRoom& full, const GlbRoom& simplified, int scale,
                                   Faults* faults)
{
    const tinygltf::Image& image = *simplified.texture;
    const std::vector<float>& uv =
        simplified.texture_set == 1 ? simplified.texcoords1 : simplified.texcoords0;
    const auto grid = [&](double coordinate) { return std::lround(coordinate / scale); };
    std::map<std::array<long, 2>, uint32_t> full_at;  // by grid column and row
    for (uint32_t v = 0; v < full.positions.size() / 3; ++v)
        full_at[{grid(full.positions[3 * v]), grid(full.positions[3 * v + 2])}] = v;
    std::vector<bool> seen(full.positions.size() / 3, false);
    for (size_t t = 0; t + 2 < simplified.triangles.size(); t += 3) {
        const uint32_t* corner = &simplified.triangles[t];
        double x[3], z[3];
        for (size_t k = 0; k < 3; ++k) {
            x[k] = simplified.positions[3 * corner[k]];
            z[k] = simplified.positions[3 * corner[k] + 2];
        }
        const double whole = (x[1] - x[0]) * (z[2] - z[0]) - (x[2] - x[0]) * (z[1] - z[0]);
        if (whole == 0) continue;  // shows nothing; the ground check tells
        const long c0 = grid(std::min({x[0], x[1], x[2]})), c1 = grid(std::max({x[0], x[1], x[2]}));
        const long r0 = grid(std::min({z[0], z[1], z[2]})), r1 = grid(std::max({z[0], z[1], z[2]}));
        for (long r = std::min(r0, r1); r <= std::max(r0, r1); ++r) {
            for (long c = std::min(c0, c1); c <= std::max(c0, c1); ++c) {
                const auto found = full_at.find({c, r});
                if (found == full_at.end() || seen[found->second]) continue;
                const uint32_t v = found->second;
                const double px = full.positions[3 * v], pz = full.positions[3 * v + 2];
                double w[3];
                for (size_t k = 0; k < 3; ++k) {
                    const size_t a = (k + 1) % 3, b = (k + 2) % 3;
                    w[k] = ((x[a] - px) * (z[b] - pz) - (x[b] - px) * (z[a] - pz)) / whole;
                }
                if (std::min({w[0], w[1], w[2]}) < -1e-9) continue;
                seen[v] = true;
                double u = 0, s = 0;
                for (size_t k = 0; k < 3; ++k) {
                    u += w[k] * uv[2 * corner[k]];
                    s += w[k] * uv[2 * corner[k] + 1];
                }
                if (!std::isfinite(u) || !std::isfinite(s) || std::fabs(u) > 2 ||
                    std::fabs(s) > 2) {
                    faults->add("at " + text_of(place_of(full, v)) + " texture coordinates " +
                                std::to_string(u) + ", " + std::to_string(s));
                    continue;
                }
                const double tx = u * image.width - 0.5, ty = s * image.height - 0.5;
                const auto nearest = texel(image, std::lround(tx), std::lround(ty));
                const auto filtered = bilinear(image, u, s);
                std::ostringstream what;
                for (size_t k = 0; k < 3; ++k) {
                    const int expected = byte_from_linear(full.colours[3 * v + k]);
                    if (nearest[k] != expected || std::fabs(filtered[k] - expected) > 1)
                        what << " channel " << k << ": pixel " << expected << ", texel "
                             << nearest[k] << ", filtered " << filtered[k] << ";";
                }
                if (std::fabs(tx - std::round(tx)) > 1e-3 || std::fabs(ty - std::round(ty)) > 1e-3)
                    what << " texture coordinate (" << u << ", " << s << ") off a texel centre;";
                if (simplified.normal_texture)
                    what << normal_texel_fault(simplified, corner[0], std::lround(tx),
                                               std::lround(ty), full_normal(full, v));
                if (!what.str().empty())
                    faults->add("at " + text_of(place_of(full, v)) + what.str());
            }
        }
    }
    for (size_t v = 0; v < seen.size(); ++v)
        if (!seen[v]) faults->add("no simplified triangle over " + text_of(place_of(full, v)));
}

// Checks the simplified room against the full one, alone: its vertices are the full room's, at
// the same places with the same normals and vt values; no vertex colours but a texture; the
// height within `max_error` at every sample; the same ground; the texture at every sample.
void expect_simplified_room(const GlbRoom& full, const GlbRoom& simplified, double max_error,
                            int scale, int winding_sign)
{
    SCOPED_TRACE(full.name);
    ASSERT_EQ(simplified.name, full.name);
    EXPECT_TRUE(simplified.colours.empty()) << "vertex colours multiply the texture";
    ASSERT_NE(simplified.texture, nullptr);
    ASSERT_GE(simplified.texture->component, 3) << "red, green and blue";
    for (const GlbRoom* room : {&full, &simplified}) {
        const size_t vertices = room->positions.size() / 3;
        ASSERT_EQ(room->triangles.size() % 3, 0u);
        ASSERT_TRUE(std::all_of(room->triangles.begin(), room->triangles.end(),
                                [&](uint32_t v) { return v < vertices; }));
    }
    ASSERT_EQ(full.colours.size(), full.positions.size());
    ASSERT_EQ(full.normals.size(), full.positions.size());
    ASSERT_EQ(full.texcoords0.size() / 2, full.positions.size() / 3);
    const size_t count = simplified.positions.size() / 3;
    ASSERT_EQ(simplified.normals.size(), 3 * count);
    ASSERT_EQ(simplified.texcoords0.size(), 2 * count);
    ASSERT_EQ(simplified.texcoords1.size(), 2 * count);

    const std::map<Place, uint32_t> full_vertices = vertices_by_place(full);
    Faults vertices, normals;
    for (size_t v = 0; v < count; ++v) {
        const auto found = full_vertices.find(place_of(simplified, v));
        if (found == full_vertices.end()) {
            vertices.add("vertex " + text_of(place_of(simplified, v)) + " is no full-mesh vertex");
            continue;
        }
        const uint32_t f = found->second;
        if (simplified.texcoords1[2 * v] != full.texcoords0[2 * f] ||
            simplified.texcoords1[2 * v + 1] != full.texcoords0[2 * f + 1])
            vertices.add("TEXCOORD_1 at " + text_of(place_of(simplified, v)) + " is not vt");
        const Place normal = normal_of(simplified, v);
        const double length = std::hypot(normal[0], normal[1], normal[2]);
        if (std::fabs(length - 1) > 1e-6 || normal[1] * winding_sign <= 0)
            normals.add("at " + text_of(place_of(simplified, v)) + ": " + text_of(normal));
    }
    EXPECT_EQ(vertices.count, 0) << vertices.first;
    EXPECT_EQ(normals.count, 0) << normals.first;
    ASSERT_NE(simplified.normal_texture, nullptr);
    EXPECT_EQ(simplified.normal_set, simplified.texture_set) << "one texel per sample";
    EXPECT_EQ(simplified.normal_scale, 1.0);
    Faults frame;
    check_normal_frame(simplified, &frame);
    EXPECT_EQ(frame.count, 0) << frame.first;

    const Surface full_surface = surface_of({full}), simplified_surface = surface_of({simplified});
    EXPECT_LE(worst_vertical_error(full_surface, simplified_surface), max_error + 1e-6);
    EXPECT_EQ(ground_difference(full_surface, simplified_surface), "");
    Faults texture;
    check_texture_at_every_sample(full, simplified, scale, &texture);
    EXPECT_EQ(texture.count, 0) << texture.first;
}

// Checks the union of the rooms: the winding, no T-junction where the full mesh has none, and
// at every place the full meshes of several rooms share, either all of those rooms keep a
// vertex with the same normal or none does. `rooms_meet` tells whether the full mesh has such
// places at all.
void expect_rooms_stitch(const std::vector<GlbRoom>& full, const std::vector<GlbRoom>& simplified,
                         int winding_sign, bool rooms_meet)
{
    const Surface full_union = surface_of(full), simplified_union = surface_of(simplified);
    EXPECT_EQ(winding(full_union), winding_sign);
    EXPECT_EQ(winding(simplified_union), winding_sign);
    if (t_junctions(full_union).empty()) {
        EXPECT_EQ(t_junctions(simplified_union), "");
    }

    std::map<Place, std::set<size_t>> full_rooms_at;
    for (size_t k = 0; k < full.size(); ++k)
        for (size_t v = 0; v < full[k].positions.size() / 3; ++v)
            full_rooms_at[place_of(full[k], v)].insert(k);
    std::map<Place, std::map<size_t, Place>> simplified_normals_at;
    for (size_t k = 0; k < simplified.size(); ++k)
        for (size_t v = 0; v < simplified[k].positions.size() / 3; ++v)
            simplified_normals_at[place_of(simplified[k], v)][k] = normal_of(simplified[k], v);
    size_t shared = 0;
    Faults kept, normals;
    for (const auto& [place, rooms] : full_rooms_at) {
        if (rooms.size() < 2) continue;
        ++shared;
        const auto found = simplified_normals_at.find(place);
        if (found == simplified_normals_at.end()) continue;
        std::set<size_t> keeping;
        for (const auto& [room, normal] : found->second) {
            keeping.insert(room);
            if (normal != found->second.begin()->second)
                normals.add("at " + text_of(place) + " in " + simplified[room].name);
        }
        if (keeping != rooms) {
            std::string names;
            for (size_t room : keeping) names += " " + simplified[room].name;
            kept.add(text_of(place) + " is kept only by" + names);
        }
    }
    EXPECT_EQ(kept.count, 0) << kept.first << "of " << shared << " shared places";
    EXPECT_EQ(normals.count, 0) << normals.first;
    if (rooms_meet) {
        EXPECT_GT(shared, 0u);
    }
}

struct Converted {
    ReadGlb glb;
    std::vector<GlbRoom> rooms;
    size_t triangles = 0;
};

// Converts `geometry` in `directory` to `output` with `options`, and reads it back.
void convert(const TempDir& directory, const std::string& geometry,
             const std::vector<std::string>& options, const std::string& output,
             Converted* converted)
{
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {"-o", output, geometry});
    const ToolRun run = run_converter(directory.path, arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    converted->glb = read_glb(directory / output);
    ASSERT_TRUE(converted->glb.ok) << converted->glb.error;
    EXPECT_EQ(converted->glb.warning, "");
    converted->rooms = read_rooms(converted->glb.model);
    for (const GlbRoom& room : converted->rooms) converted->triangles += room.triangles.size() / 3;
}

// A terrain: the tool run on an icon of one picture, with its options.
struct Case {
    const char* name;
    Picture (*picture)();
    std::vector<std::string> options;
    int scale;         // as the options set it
    int winding_sign;  // +1 counter-clockwise seen from above, -1 clockwise
    bool rooms_meet;   // neighbouring rooms share their edge samples
};

// Runs the tool on the case's picture in `directory`, leaving land_0.obj and land_0.mtl there.
void make_terrain(const TempDir& directory, const Case& c)
{
    const Picture picture = c.picture();
    write_file(directory / "land.ico",
               icon_file(1, {icon_bitmap(picture.width, picture.height, picture.pixels)}));
    std::vector<std::string> arguments = c.options;
    arguments.push_back("land.ico");
    const ToolRun run = run_tool(directory.path, arguments);
    ASSERT_EQ(run.status, 0) << run.err;
}

TEST(SimplifiedTerrain, KeepsEveryGuaranteeAtEveryError)
{
    const Case cases[] = {
        {"terraces", terraces, {}, 16, 1, false},
        {"terraces in 2 x 2 rooms", terraces, {"/R2"}, 16, 1, true},
        {"terraces in 4 x 4 rooms, clockwise, turned", terraces, {"/R4", "/C", "/S-8"}, -8, -1,
         true},
        {"rooms sampled askew", askew, {"/R4"}, 16, 1, false},
        {"256 x 256 hills in 4 x 4 rooms", big_hills, {"/R4"}, 16, 1, true},
    };
    const char* const errors[] = {"0", "0.5", "1", "1000"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        ASSERT_NO_FATAL_FAILURE(make_terrain(dir, c));
        Converted full;
        ASSERT_NO_FATAL_FAILURE(convert(dir, "land_0.obj", {}, "full.glb", &full));
        for (const char* error : errors) {
            SCOPED_TRACE(std::string("--max-error=") + error);
            Converted simplified;
            ASSERT_NO_FATAL_FAILURE(convert(dir, "land_0.obj",
                                            {std::string("--max-error=") + error},
                                            std::string("e") + error + ".glb", &simplified));
            ASSERT_EQ(simplified.rooms.size(), full.rooms.size());
            // The stitching check below reads what these make sure of.
            for (size_t k = 0; k < full.rooms.size(); ++k)
                ASSERT_NO_FATAL_FAILURE(expect_simplified_room(
                    full.rooms[k], simplified.rooms[k], std::stod(error), c.scale, c.winding_sign));
            expect_rooms_stitch(full.rooms, simplified.rooms, c.winding_sign, c.rooms_meet);
            EXPECT_LE(simplified.triangles, full.triangles);
        }
    }
}

TEST(SimplifiedTerrain, ZeroErrorLeavesAPlaneTwoTrianglesARoomLitByItsOwnNormal)
{
    // Heights 20 + 3 column + 2 row over a grid of spacing 16: the plane's upward normal is
    // along (-3/16, 1, -2/16), and /C turns it down.
    const Case cases[] = {
        {"one room", plane, {}, 16, 1, false},
        {"2 x 2 rooms", plane, {"/R2"}, 16, 1, true},
        {"3 x 3 rooms, clockwise", plane, {"/R3", "/C"}, 16, -1, true},
    };
    const double length = std::hypot(3 / 16.0, 1.0, 2 / 16.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        ASSERT_NO_FATAL_FAILURE(make_terrain(dir, c));
        Converted full, simplified;
        ASSERT_NO_FATAL_FAILURE(convert(dir, "land_0.obj", {}, "full.glb", &full));
        ASSERT_NO_FATAL_FAILURE(
            convert(dir, "land_0.obj", {"--max-error=0"}, "flat.glb", &simplified));
        ASSERT_EQ(simplified.rooms.size(), full.rooms.size());
        const double up[3] = {-3 / 16.0 / length, 1 / length, -2 / 16.0 / length};
        for (size_t k = 0; k < full.rooms.size(); ++k) {
            EXPECT_EQ(simplified.rooms[k].triangles.size(), 6u) << simplified.rooms[k].name;
            ASSERT_NO_FATAL_FAILURE(expect_simplified_room(full.rooms[k], simplified.rooms[k], 0,
                                                           c.scale, c.winding_sign));
            // The simplified room's normal texture holds these, as the check above finds.
            const GlbRoom& room = full.rooms[k];
            Faults normals;
            for (size_t v = 0; v < room.normals.size() / 3; ++v) {
                const Place normal = normal_of(room, v);
                for (size_t axis = 0; axis < 3; ++axis)
                    if (std::fabs(normal[axis] - c.winding_sign * up[axis]) > 1e-6)
                        normals.add(room.name + " at " + text_of(place_of(room, v)) + ": " +
                                    text_of(normal));
            }
            EXPECT_EQ(normals.count, 0) << normals.first;
        }
        expect_rooms_stitch(full.rooms, simplified.rooms, c.winding_sign, c.rooms_meet);
    }
}

}  // namespace
