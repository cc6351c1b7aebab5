#include "gltf_model.h"

#include "gltf_buffer.h"
#include "normal_texture.h"
#include "quantized_streams.h"
#include "room_texture.h"
#include "srgb.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

std::string too_large() { return "the terrain is too large for one .glb file (4 GiB at most)"; }

// glTF forbids the all-ones index (primitive restart), so a type serves up to its maximum - 1.
// `shorts_at_least` leaves bytes out.
int index_type(uint64_t used_vertices, bool shorts_at_least)
{
    if (used_vertices <= 255 && !shorts_at_least) return TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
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

// Numbers the vertices of `room` that `triangles` use, in vertex order, into `numbers`
// (NOT_WRITTEN for the others); returns how many there are.
uint32_t number_used_vertices(const TerrainRoom& room, RoomTriangles triangles,
                              std::vector<uint32_t>* numbers)
{
    numbers->assign(room.vertex_count, NOT_WRITTEN);
    for (uint64_t k = 0; k < triangles.corner_count; ++k) (*numbers)[triangles.corners[k]] = 0;
    uint32_t used = 0;
    for (uint32_t& number : *numbers)
        if (number != NOT_WRITTEN) number = used++;
    return used;
}

// Appends a part of `used` elements of `components` floats each, element k taken from
// `values` + stride * vertex for the k-th used vertex, and its accessor of glTF `type`.
// Returns the accessor, or -1 when the buffer is full.
int add_float_part(tinygltf::Model* model, const std::vector<uint32_t>& numbers, uint32_t used,
                   const float* values, int components, int type)
{
    int view = 0;
    unsigned char* const bytes =
        append_part(model, uint64_t(used) * 4 * components, TINYGLTF_TARGET_ARRAY_BUFFER, &view);
    if (!bytes) return -1;
    // Bytes, not floats: the buffer holds no float objects, so every value is copied in.
    const size_t size = 4 * size_t(components);
    for (size_t vertex = 0; vertex < numbers.size(); ++vertex)
        if (numbers[vertex] != NOT_WRITTEN)
            std::memcpy(bytes + size * numbers[vertex], values + components * vertex, size);
    return add_accessor(model, view, TINYGLTF_COMPONENT_TYPE_FLOAT, type, used);
}

// Appends the indices of `triangles`, renumbered by `numbers`, and their accessor, of 2 bytes
// at least when `shorts_at_least`; -1 when the buffer is full.
int add_index_part(tinygltf::Model* model, const std::vector<uint32_t>& numbers, uint32_t used,
                   RoomTriangles triangles, bool shorts_at_least)
{
    const int type = index_type(used, shorts_at_least);
    const uint64_t size = index_size(type);
    int view = 0;
    unsigned char* const bytes = append_part(model, triangles.corner_count * size,
                                             TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER, &view);
    if (!bytes) return -1;
    for (uint64_t k = 0; k < triangles.corner_count; ++k) {
        const uint32_t number = numbers[triangles.corners[k]];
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

// Per vertex of `room`, the linear value of its colour, for COLOR_0.
std::vector<float> linear_colours(const Terrain& terrain, const TerrainRoom& room)
{
    std::vector<float> linear(3 * size_t(room.vertex_count));
    for (size_t k = 0; k < linear.size(); ++k)
        linear[k] = srgb_to_linear(colour_value(terrain, room.first_colour + k / 3, int(k % 3)));
    return linear;
}

// Per vertex of a room of `shape`, the centre of its texel: ((j + 0.5) / columns,
// (n + 0.5) / rows).
std::vector<float> texel_centres(RoomShape shape)
{
    std::vector<float> centres;
    centres.reserve(2 * size_t(shape.columns) * shape.rows);
    for (uint32_t n = 0; n < shape.rows; ++n) {
        for (uint32_t j = 0; j < shape.columns; ++j) {
            centres.push_back(float((j + 0.5) / shape.columns));
            centres.push_back(float((n + 0.5) / shape.rows));
        }
    }
    return centres;
}

// How a room's mesh shows its colours: as vertex colours with `material`, or, when `texture`
// is set, through the textures of its grid `shape` that `material` holds, its light through
// a normal texture in `frame`.
struct RoomLooks {
    int material;
    bool texture;
    RoomShape shape;
    FlatFrame frame;
};

// `count` copies of the `size` floats at `values`, one after the other.
std::vector<float> repeated(const float* values, size_t size, uint32_t count)
{
    std::vector<float> copies;
    copies.reserve(size * count);
    for (uint32_t k = 0; k < count; ++k) copies.insert(copies.end(), values, values + size);
    return copies;
}

// Adds the mesh and node of `room`, made of `triangles`, to `model`, its streams quantized as
// `options` say; false when the buffer is full. `normals` holds the terrain's vertex normals.
bool add_room(const Terrain& terrain, const TerrainRoom& room, RoomTriangles triangles,
              const std::vector<float>& normals, RoomLooks looks, const ModelOptions& options,
              tinygltf::Model* model)
{
    std::vector<uint32_t> numbers;
    const uint32_t used = number_used_vertices(room, triangles, &numbers);
    std::vector<float> room_positions(3 * size_t(room.vertex_count));
    std::vector<float> room_texcoords(2 * size_t(room.vertex_count));
    for (uint32_t vertex = 0; vertex < room.vertex_count; ++vertex) {
        room_position(terrain, room, vertex, &room_positions[3 * size_t(vertex)]);
        room_texcoord(terrain, room, vertex, &room_texcoords[2 * size_t(vertex)]);
    }
    const float* const positions = room_positions.data();
    tinygltf::Primitive primitive;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    primitive.material = looks.material;
    const auto add_floats = [&](const char* attribute, const float* values, int components,
                                int type) {
        const int accessor = add_float_part(model, numbers, used, values, components, type);
        primitive.attributes[attribute] = accessor;
        return accessor >= 0;
    };
    // Normals and tangents: unit vectors, normalized bytes under --quantize.
    const auto add_unit = [&](const char* attribute, const float* values, int components,
                              int type) {
        if (!options.quantize) return add_floats(attribute, values, components, type);
        const int accessor = add_normalized_bytes(model, numbers, used, values, components, type);
        primitive.attributes[attribute] = accessor;
        return accessor >= 0;
    };
    if (options.grid_positions) {
        primitive.attributes["POSITION"] =
            add_grid_positions(model, numbers, used, positions, options.grid);
        if (primitive.attributes["POSITION"] < 0) return false;
    } else if (!add_floats("POSITION", positions, 3, TINYGLTF_TYPE_VEC3)) {
        return false;
    }
    const float* const texcoords = room_texcoords.data();
    if (looks.texture) {
        bool centres = true;
        if (options.quantize) {
            primitive.attributes["TEXCOORD_0"] =
                add_sample_places(model, numbers, used, looks.shape.columns);
            centres = primitive.attributes["TEXCOORD_0"] >= 0;
        } else {
            centres = add_floats("TEXCOORD_0", texel_centres(looks.shape).data(), 2,
                                 TINYGLTF_TYPE_VEC2);
        }
        if (!add_unit("NORMAL", repeated(looks.frame.normal, 3, room.vertex_count).data(), 3,
                      TINYGLTF_TYPE_VEC3) ||
            !add_unit("TANGENT", repeated(looks.frame.tangent, 4, room.vertex_count).data(), 4,
                      TINYGLTF_TYPE_VEC4) ||
            !centres || !add_floats("TEXCOORD_1", texcoords, 2, TINYGLTF_TYPE_VEC2))
            return false;
    } else {
        if (!add_unit("NORMAL", normals.data() + 3 * room.first_vertex, 3, TINYGLTF_TYPE_VEC3) ||
            !add_floats("COLOR_0", linear_colours(terrain, room).data(), 3, TINYGLTF_TYPE_VEC3) ||
            !add_floats("TEXCOORD_0", texcoords, 2, TINYGLTF_TYPE_VEC2))
            return false;
    }
    primitive.indices = add_index_part(model, numbers, used, triangles, options.compress);
    if (primitive.indices < 0) return false;

    // glTF requires the bounds of the positions; the grid's are set with them.
    std::vector<double> low(3, INFINITY), high(3, -INFINITY);
    for (uint32_t vertex = 0; vertex < room.vertex_count; ++vertex) {
        if (numbers[vertex] == NOT_WRITTEN) continue;
        for (size_t axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], double(positions[3 * vertex + axis]));
            high[axis] = std::max(high[axis], double(positions[3 * vertex + axis]));
        }
    }
    tinygltf::Accessor& position_accessor =
        model->accessors[size_t(primitive.attributes["POSITION"])];
    if (!options.grid_positions) {
        position_accessor.minValues = low;
        position_accessor.maxValues = high;
    }

    tinygltf::Mesh mesh;
    mesh.name = room.name;
    mesh.primitives.push_back(primitive);
    model->meshes.push_back(mesh);
    tinygltf::Node node;
    node.name = room.name;
    node.mesh = int(model->meshes.size() - 1);
    if (options.grid_positions) {
        node.scale.assign(options.grid.step, options.grid.step + 3);
        node.translation.assign(options.grid.origin, options.grid.origin + 3);
    }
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

// Adds a texture of the PNG stream `png`, its image in the buffer named `name`; returns the
// texture, or -1 when the buffer is full.
int add_png_texture(const std::vector<unsigned char>& png, const std::string& name,
                    tinygltf::Model* model)
{
    int view = 0;
    unsigned char* const bytes = append_part(model, png.size(), 0, &view);
    if (!bytes) return -1;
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
    image.name = name;
    image.bufferView = view;
    image.mimeType = "image/png";
    model->images.push_back(image);
    tinygltf::Texture texture;
    texture.sampler = 0;
    texture.source = int(model->images.size() - 1);
    model->textures.push_back(texture);
    return int(model->textures.size() - 1);
}

// Adds the textures of `room`'s colours and of its full mesh's `normals` in `frame` over its
// grid `shape`, and a material that shows both through TEXCOORD_0, which holds the sample
// places when `places` (see add_sample_places); returns the material, or -1 with `what` set.
int add_room_material(const Terrain& terrain, const TerrainRoom& room, RoomShape shape,
                      const std::vector<float>& normals, const FlatFrame& frame, bool places,
                      tinygltf::Model* model, std::string* what)
{
    std::vector<unsigned char> colours, lean;
    if (!room_texture(terrain, room, shape.columns, shape.rows, &colours) ||
        !encode_rgb_png(normal_texels(room, normals, frame), shape.columns, shape.rows, &lean)) {
        *what = room.name + " is too large for a texture";
        return -1;
    }
    tinygltf::Material material = plain_material(room.name);
    material.pbrMetallicRoughness.baseColorTexture.index =
        add_png_texture(colours, room.name, model);
    material.normalTexture.index = add_png_texture(lean, room.name + " normals", model);
    if (material.pbrMetallicRoughness.baseColorTexture.index < 0 ||
        material.normalTexture.index < 0) {
        *what = too_large();
        return -1;
    }
    if (places) {
        const tinygltf::Value transform = texel_centre_transform(shape.columns, shape.rows);
        material.pbrMetallicRoughness.baseColorTexture.extensions["KHR_texture_transform"] =
            transform;
        material.normalTexture.extensions["KHR_texture_transform"] = transform;
    }
    model->materials.push_back(material);
    return int(model->materials.size() - 1);
}

}  // namespace

bool build_model(const Terrain& terrain, const TerrainSurface& surface, const std::string& name,
                 tinygltf::Model* model, Problem* problem, const ModelOptions& options)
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
        RoomLooks looks{0, surface.simplified, RoomShape{}, FlatFrame{}};
        if (surface.simplified) {
            triangles = RoomTriangles{simplified.triangles[k].data(),
                                      simplified.triangles[k].size()};
            looks.shape = simplified.shapes[k];
            looks.frame = flat_frame(terrain, room);
            looks.material = add_room_material(terrain, room, looks.shape, surface.normals,
                                               looks.frame, options.quantize, model, &what);
            if (looks.material < 0) return fail(problem, name, 0, what);
        } else if (model->materials.empty()) {
            model->materials.push_back(plain_material("vertex colours"));
        }
        if (!add_room(terrain, room, triangles, surface.normals, looks, options, model))
            return fail(problem, name, 0, too_large());
    }
    if (options.quantize) {
        // Without these extensions a reader would take the streams for other values.
        model->extensionsUsed.push_back("KHR_mesh_quantization");
        if (surface.simplified) model->extensionsUsed.push_back("KHR_texture_transform");
        model->extensionsRequired = model->extensionsUsed;
    }
    return true;
}
