#include "gltf_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t NOT_USED = 0xFFFFFFFFu;
// A .glb file states its whole length in 32 bits; the JSON part needs room beside the binary.
constexpr uint64_t LARGEST_BINARY = 0xFFFFFFFFull - (uint64_t(256) << 20);

uint64_t padded4(uint64_t bytes) { return (bytes + 3) & ~uint64_t(3); }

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

// Numbers the vertices of `room` that its triangles use, in vertex order, into
// numbers[0 .. room.vertex_count - 1] (NOT_USED for the others); returns how many there are.
uint64_t number_used_vertices(const Terrain& terrain, const TerrainRoom& room, uint32_t* numbers)
{
    std::fill(numbers, numbers + room.vertex_count, NOT_USED);
    const uint32_t* corners = terrain.corners.data() + room.first_corner;
    for (uint64_t k = 0; k < room.corner_count; ++k) numbers[corners[k]] = 0;
    uint32_t used = 0;
    for (uint32_t vertex = 0; vertex < room.vertex_count; ++vertex)
        if (numbers[vertex] != NOT_USED) numbers[vertex] = used++;
    return used;
}

// Appends a view of `bytes` bytes at `offset` of buffer 0 and an accessor of all of it.
int add_accessor(tinygltf::Model* model, uint64_t offset, uint64_t bytes, int target,
                 int component_type, int type, uint64_t count)
{
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = size_t(offset);
    view.byteLength = size_t(bytes);
    view.target = target;
    model->bufferViews.push_back(view);
    tinygltf::Accessor accessor;
    accessor.bufferView = int(model->bufferViews.size() - 1);
    accessor.componentType = component_type;
    accessor.type = type;
    accessor.count = size_t(count);
    model->accessors.push_back(accessor);
    return int(model->accessors.size() - 1);
}

// A room's part of the buffer: positions, colours, texture coordinates, indices.
struct RoomLayout {
    uint64_t used;  // vertices that a triangle uses
    int index_type;
    uint64_t bytes;  // of its four parts, each padded to 4 bytes
};

// The part of the buffer for a room of `used` vertices and `corners` triangle corners.
RoomLayout room_layout(uint64_t used, uint64_t corners)
{
    const int type = index_type(used);
    return RoomLayout{used, type, used * (12 + 12 + 8) + padded4(corners * index_size(type))};
}

// Writes the parts of `room` at `offset` of the buffer and adds its accessors and mesh to
// `model`; `numbers` are the room's vertex numbers from number_used_vertices.
void add_room(const Terrain& terrain, const TerrainRoom& room, const RoomLayout& layout,
              const uint32_t* numbers, uint64_t offset, tinygltf::Model* model)
{
    // Bytes, not floats: the buffer holds no float objects, so every value is copied in.
    unsigned char* const positions = model->buffers[0].data.data() + offset;
    const uint64_t used = layout.used;
    unsigned char* const colours = positions + 12 * used;
    unsigned char* const texcoords = colours + 12 * used;
    unsigned char* const indices = texcoords + 8 * used;
    float low[3] = {INFINITY, INFINITY, INFINITY};
    float high[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (uint32_t vertex = 0; vertex < room.vertex_count; ++vertex) {
        const uint64_t number = numbers[vertex];
        if (number == NOT_USED) continue;
        const float* position = &terrain.positions[3 * (room.first_vertex + vertex)];
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], position[axis]);
            high[axis] = std::max(high[axis], position[axis]);
        }
        std::memcpy(positions + 12 * number, position, 12);
        std::memcpy(colours + 12 * number, &terrain.colours[3 * (room.first_colour + vertex)], 12);
        std::memcpy(texcoords + 8 * number, &terrain.texcoords[2 * (room.first_vertex + vertex)],
                    8);
    }

    const uint32_t* corners = terrain.corners.data() + room.first_corner;
    for (uint64_t k = 0; k < room.corner_count; ++k) {
        const uint32_t number = numbers[corners[k]];
        if (layout.index_type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) {
            indices[k] = uint8_t(number);
        } else if (layout.index_type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
            const uint16_t value = uint16_t(number);
            std::memcpy(indices + 2 * k, &value, 2);
        } else {
            std::memcpy(indices + 4 * k, &number, 4);
        }
    }

    tinygltf::Primitive primitive;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    primitive.material = 0;
    const int position_accessor =
        add_accessor(model, offset, used * 12, TINYGLTF_TARGET_ARRAY_BUFFER,
                     TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, used);
    model->accessors.back().minValues.assign(low, low + 3);
    model->accessors.back().maxValues.assign(high, high + 3);
    primitive.attributes["POSITION"] = position_accessor;
    primitive.attributes["COLOR_0"] =
        add_accessor(model, offset + used * 12, used * 12, TINYGLTF_TARGET_ARRAY_BUFFER,
                     TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, used);
    primitive.attributes["TEXCOORD_0"] =
        add_accessor(model, offset + used * 24, used * 8, TINYGLTF_TARGET_ARRAY_BUFFER,
                     TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, used);
    primitive.indices =
        add_accessor(model, offset + used * 32, room.corner_count * index_size(layout.index_type),
                     TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER, layout.index_type, TINYGLTF_TYPE_SCALAR,
                     room.corner_count);

    tinygltf::Mesh mesh;
    mesh.name = room.name;
    mesh.primitives.push_back(primitive);
    model->meshes.push_back(mesh);
    tinygltf::Node node;
    node.name = room.name;
    node.mesh = int(model->meshes.size() - 1);
    model->nodes.push_back(node);
    model->scenes[0].nodes.push_back(int(model->nodes.size() - 1));
}

}  // namespace

bool build_model(const Terrain& terrain, tinygltf::Model* model, std::string* what)
{
    model->asset.version = "2.0";
    model->asset.generator = "vorn-terrain-gltf " VORN_VERSION;
    model->scenes.resize(1);
    // With a name the scene is an object even without nodes; tinygltf writes an empty one as null.
    model->scenes[0].name = "terrain";
    model->defaultScene = 0;

    // First the size of every room's part of the one buffer, so that it is taken once. The
    // vertex numbers of all rooms are kept for the second pass, at the rooms' first_vertex.
    std::vector<uint32_t> numbers(terrain.positions.size() / 3);
    std::vector<RoomLayout> layouts;
    uint64_t total = 0;
    for (const TerrainRoom& room : terrain.rooms) {
        if (room.corner_count == 0) {
            layouts.push_back(RoomLayout{0, 0, 0});
            continue;
        }
        const uint64_t used =
            number_used_vertices(terrain, room, numbers.data() + room.first_vertex);
        layouts.push_back(room_layout(used, room.corner_count));
        total += layouts.back().bytes;
        if (total > LARGEST_BINARY) {
            *what = "the terrain is too large for one .glb file (4 GiB at most)";
            return false;
        }
    }
    if (total == 0) return true;  // a scene without nodes

    model->buffers.resize(1);
    model->buffers[0].data.resize(size_t(total));
    tinygltf::Material material;
    material.name = "vertex colours";
    material.pbrMetallicRoughness.baseColorFactor = {1.0, 1.0, 1.0, 1.0};
    material.pbrMetallicRoughness.metallicFactor = 0.0;
    material.pbrMetallicRoughness.roughnessFactor = 1.0;
    model->materials.push_back(material);

    uint64_t offset = 0;
    for (size_t k = 0; k < terrain.rooms.size(); ++k) {
        if (layouts[k].bytes == 0) continue;
        const TerrainRoom& room = terrain.rooms[k];
        add_room(terrain, room, layouts[k], numbers.data() + room.first_vertex, offset, model);
        offset += layouts[k].bytes;
    }
    return true;
}
