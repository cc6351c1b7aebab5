#include "gltf_model.h"

#include "gltf_buffer.h"
#include "room_texture.h"
#include "srgb.h"
#include "vertex_normals.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t NOT_USED = 0xFFFFFFFFu;

std::string too_large() { return "the terrain is too large for one .glb file (4 GiB at most)"; }

// glTF forbids the all-ones index (primitive restart), so a type serves up to its maximum - 1.
int index_type(uint64_t used_vertices)
{
    if (used_vertices <= 255) return TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    if (used_vertices <= 65535) return TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
    return TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
}

// The bytes of one index of glTF component `type`.
uint64_t index_size(int type)
{
    return type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE    ? 1
           : type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ? 2
                                                            : 4;
}

// A room's triangles, three room-local vertex numbers each.
struct RoomTriangles {
    const uint32_t* corners;
    uint64_t corner_count;
};

// The vertices of a room that its triangles use, numbered in vertex order. Dense, a number
// per vertex of the room (NOT_USED for the others), when many are used; else, as a simplified
// room's few, the used vertices alone in increasing order, a vertex's number found by
// bisection, so that the numbering takes no 4 bytes a sample.
struct VertexNumbers {
    bool dense = true;
    std::vector<uint32_t> numbers;  // dense: per vertex of the room; else the used vertices
    uint32_t used = 0;
};

// The number of the used vertex `vertex`. Requires it used.
uint32_t number_of(const VertexNumbers& numbers, uint32_t vertex)
{
    if (numbers.dense) return numbers.numbers[vertex];
    return uint32_t(std::lower_bound(numbers.numbers.begin(), numbers.numbers.end(), vertex) -
                    numbers.numbers.begin());
}

// Calls visit(vertex, number) for each used vertex, in vertex order.
template <typename Visit>
void visit_used(const VertexNumbers& numbers, Visit visit)
{
    if (!numbers.dense) {
        for (uint32_t k = 0; k < numbers.used; ++k) visit(numbers.numbers[k], k);
        return;
    }
    for (size_t vertex = 0; vertex < numbers.numbers.size(); ++vertex)
        if (numbers.numbers[vertex] != NOT_USED) visit(uint32_t(vertex), numbers.numbers[vertex]);
}

// Numbers the vertices of `room` that `triangles` use, in vertex order.
VertexNumbers number_used_vertices(const TerrainRoom& room, RoomTriangles triangles)
{
    VertexNumbers numbers;
    // A corner list an eighth of the vertices long or shorter uses few of them.
    numbers.dense = triangles.corner_count * 8 > room.vertex_count;
    if (!numbers.dense) {
        numbers.numbers.assign(triangles.corners, triangles.corners + triangles.corner_count);
        std::sort(numbers.numbers.begin(), numbers.numbers.end());
        numbers.numbers.erase(std::unique(numbers.numbers.begin(), numbers.numbers.end()),
                              numbers.numbers.end());
        numbers.used = uint32_t(numbers.numbers.size());
        return numbers;
    }
    numbers.numbers.assign(room.vertex_count, NOT_USED);
    for (uint64_t k = 0; k < triangles.corner_count; ++k) numbers.numbers[triangles.corners[k]] = 0;
    for (uint32_t& number : numbers.numbers)
        if (number != NOT_USED) number = numbers.used++;
    return numbers;
}

// Appends a part of `used` elements of `components` floats each, the k-th used vertex's set by
// value(vertex, floats), and its accessor of glTF `type`. Returns the accessor, or -1 when the
// buffer is full. The values are made vertex by vertex, straight into the buffer: no array
// of them over all of a room's samples.
template <typename Value>
int add_float_part(tinygltf::Model* model, const VertexNumbers& numbers, int components,
                   int type, Value value)
{
    int view = 0;
    unsigned char* const bytes =
        append_part(model, uint64_t(numbers.used) * 4 * components, TINYGLTF_TARGET_ARRAY_BUFFER,
                    &view);
    if (!bytes) return -1;
    // Bytes, not floats: the buffer holds no float objects, so every value is copied in.
    const size_t size = 4 * size_t(components);
    float floats[4];
    visit_used(numbers, [&](uint32_t vertex, uint32_t number) {
        value(vertex, floats);
        std::memcpy(bytes + size * number, floats, size);
    });
    return add_accessor(model, view, TINYGLTF_COMPONENT_TYPE_FLOAT, type, numbers.used);
}

// Appends the indices of `triangles`, renumbered by `numbers`, and their accessor; -1 when the
// buffer is full.
int add_index_part(tinygltf::Model* model, const VertexNumbers& numbers, RoomTriangles triangles)
{
    const int type = index_type(numbers.used);
    const uint64_t size = index_size(type);
    int view = 0;
    unsigned char* const bytes = append_part(model, triangles.corner_count * size,
                                             TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER, &view);
    if (!bytes) return -1;
    for (uint64_t k = 0; k < triangles.corner_count; ++k) {
        const uint32_t number = number_of(numbers, triangles.corners[k]);
        if (type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) {
            bytes[k] = uint8_t(number);
        } else if (type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
            const uint16_t value = uint16_t(number);
            std::memcpy(bytes + 2 * k, &value, 2);
        } else {
            std::memcpy(bytes + 4 * k, &number, 4);
        }
    }
    return add_accessor(model, view, type, TINYGLTF_TYPE_SCALAR, triangles.corner_count);
}

// How a room's mesh shows its colours: as vertex colours with `material`, or, when `texture`
// is set, through the texture of its grid `shape` that `material` holds.
struct RoomLooks {
    int material;
    bool texture;
    RoomShape shape;
};

// Adds the mesh and node of `room`, made of `triangles`, to `model`; false when the buffer is
// full. `normals` are the terrain's vertex normals.
bool add_room(const Terrain& terrain, const TerrainRoom& room, RoomTriangles triangles,
              const TerrainNormals& normals, RoomLooks looks, tinygltf::Model* model)
{
    const VertexNumbers numbers = number_used_vertices(room, triangles);
    tinygltf::Primitive primitive;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    primitive.material = looks.material;
    const auto add_floats = [&](const char* attribute, int components, int type, auto value) {
        const int accessor = add_float_part(model, numbers, components, type, value);
        primitive.attributes[attribute] = accessor;
        return accessor >= 0;
    };
    const auto position = [&](uint32_t vertex, float* xyz) {
        room_position(terrain, room, vertex, xyz);
    };
    // Most of a room's normals at once, in one pass; fewer one by one, since the pass holds 36
    // bytes a sample of the room while it runs.
    const bool at_once = uint64_t(numbers.used) * 2 > room.vertex_count;
    const std::vector<float> all_normals =
        at_once ? room_normals(terrain, normals, room) : std::vector<float>();
    const auto normal = [&](uint32_t vertex, float* xyz) {
        if (at_once) {
            const float* const held = &all_normals[3 * size_t(vertex)];
            xyz[0] = held[0], xyz[1] = held[1], xyz[2] = held[2];
        } else {
            vertex_normal(terrain, normals, room, vertex, xyz);
        }
    };
    const auto texcoord = [&](uint32_t vertex, float* st) {
        room_texcoord(terrain, room, vertex, st);
    };
    if (!add_floats("POSITION", 3, TINYGLTF_TYPE_VEC3, position) ||
        !add_floats("NORMAL", 3, TINYGLTF_TYPE_VEC3, normal))
        return false;
    if (looks.texture) {
        // The centre of the vertex's texel: ((j + 0.5) / columns, (n + 0.5) / rows).
        const RoomShape shape = looks.shape;
        const auto centre = [shape](uint32_t vertex, float* st) {
            st[0] = float((vertex % shape.columns + 0.5) / shape.columns);
            st[1] = float((vertex / shape.columns + 0.5) / shape.rows);
        };
        if (!add_floats("TEXCOORD_0", 2, TINYGLTF_TYPE_VEC2, centre) ||
            !add_floats("TEXCOORD_1", 2, TINYGLTF_TYPE_VEC2, texcoord))
            return false;
    } else {
        // The linear value of the vertex's colour.
        const auto colour = [&](uint32_t vertex, float* rgb) {
            for (int channel = 0; channel < 3; ++channel)
                rgb[channel] =
                    srgb_to_linear(colour_value(terrain, room.first_colour + vertex, channel));
        };
        if (!add_floats("COLOR_0", 3, TINYGLTF_TYPE_VEC3, colour) ||
            !add_floats("TEXCOORD_0", 2, TINYGLTF_TYPE_VEC2, texcoord))
            return false;
    }
    primitive.indices = add_index_part(model, numbers, triangles);
    if (primitive.indices < 0) return false;

    // glTF requires the bounds of the positions.
    std::vector<double> low(3, INFINITY), high(3, -INFINITY);
    visit_used(numbers, [&](uint32_t vertex, uint32_t) {
        float xyz[3];
        room_position(terrain, room, vertex, xyz);
        for (size_t axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], double(xyz[axis]));
            high[axis] = std::max(high[axis], double(xyz[axis]));
        }
    });
    tinygltf::Accessor& position_accessor =
        model->accessors[size_t(primitive.attributes["POSITION"])];
    position_accessor.minValues = low;
    position_accessor.maxValues = high;

    tinygltf::Mesh mesh;
    mesh.name = room.name;
    mesh.primitives.push_back(primitive);
    model->meshes.push_back(mesh);
    tinygltf::Node node;
    node.name = room.name;
    node.mesh = int(model->meshes.size() - 1);
    model->nodes.push_back(node);
    model->scenes[0].nodes.push_back(int(model->nodes.size() - 1));
    return true;
}

// A material of white base colour, not metallic, fully rough: the colours come from the
// vertices or the texture alone.
tinygltf::Material plain_material(const std::string& name)
{
    tinygltf::Material material;
    material.name = name;
    material.pbrMetallicRoughness.baseColorFactor = {1.0, 1.0, 1.0, 1.0};
    material.pbrMetallicRoughness.metallicFactor = 0.0;
    material.pbrMetallicRoughness.roughnessFactor = 1.0;
    return material;
}

// Adds the texture of `room`'s colours over its grid `shape`, its image in the buffer, and a
// material that shows it through TEXCOORD_0; returns the material, or -1 with `what` set.
int add_room_material(const Terrain& terrain, const TerrainRoom& room, RoomShape shape,
                      tinygltf::Model* model, std::string* what)
{
    std::vector<unsigned char> png;
    if (!room_texture(terrain, room, shape.columns, shape.rows, &png)) {
        *what = room.name + " is too large for a texture";
        return -1;
    }
    int view = 0;
    unsigned char* const bytes = append_part(model, png.size(), 0, &view);
    if (!bytes) {
        *what = too_large();
        return -1;
    }
    std::memcpy(bytes, png.data(), png.size());
    if (model->samplers.empty()) {
        // Texel centres sit on the samples: linear filtering blends between them as the full
        // mesh's vertex colours do, and no mipmap mixes a room's far texels.
        tinygltf::Sampler sampler;
        sampler.magFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
        sampler.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
        sampler.wrapS = TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE;
        sampler.wrapT = TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE;
        model->samplers.push_back(sampler);
    }
    tinygltf::Image image;
    image.name = room.name;
    image.bufferView = view;
    image.mimeType = "image/png";
    model->images.push_back(image);
    tinygltf::Texture texture;
    texture.sampler = 0;
    texture.source = int(model->images.size() - 1);
    model->textures.push_back(texture);
    tinygltf::Material material = plain_material(room.name);
    material.pbrMetallicRoughness.baseColorTexture.index = int(model->textures.size() - 1);
    model->materials.push_back(material);
    return int(model->materials.size() - 1);
}

}  // namespace

bool build_model(const Terrain& terrain, const TerrainSurface& surface, const std::string& name,
                 tinygltf::Model* model, Problem* problem)
{
    model->asset.version = "2.0";
    model->asset.generator = "vorn-terrain-gltf " VORN_VERSION;
    model->scenes.resize(1);
    // With a name the scene is an object even without nodes; tinygltf writes an empty one as null.
    model->scenes[0].name = "terrain";
    model->defaultScene = 0;

    const SimplifiedRooms& simplified = surface.rooms;
    std::string what;
    std::vector<uint32_t> full_triangles;
    for (size_t k = 0; k < terrain.rooms.size(); ++k) {
        const TerrainRoom& room = terrain.rooms[k];
        if (room.corner_count == 0) continue;
        if (!surface.simplified) room_triangles(terrain, room, &full_triangles);
        RoomTriangles triangles{full_triangles.data(), full_triangles.size()};
        RoomLooks looks{0, surface.simplified, RoomShape{}};
        if (surface.simplified) {
            triangles = RoomTriangles{simplified.triangles[k].data(),
                                      simplified.triangles[k].size()};
            looks.shape = simplified.shapes[k];
            looks.material = add_room_material(terrain, room, looks.shape, model, &what);
            if (looks.material < 0) return fail(problem, name, 0, what);
        } else if (model->materials.empty()) {
            model->materials.push_back(plain_material("vertex colours"));
        }
        if (!add_room(terrain, room, triangles, surface.normals, looks, model))
            return fail(problem, name, 0, too_large());
    }
    return true;
}
