#include "gltf_model.h"

#include "atlas_textures.h"
#include "gltf_buffer.h"
#include "normal_texture.h"
#include "parallel_jobs.h"
#include "quantized_streams.h"
#include "srgb.h"
#include "stream_layout.h"
#include "texture_atlas.h"
#include "unfilled_binary.h"
#include "vertex_normals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <utility>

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

// A room's triangles, three room-local vertex numbers each: those at `corners`, or, when
// `grid`, the full mesh of a grid room, made from its squares as they are written.
struct RoomTriangles {
    const uint32_t* corners;
    uint64_t corner_count;
    bool grid;
};

// Calls put(vertex) for each corner of `triangles` of `room`, in order.
template <typename Put>
void visit_corners(const Terrain& terrain, const TerrainRoom& room, RoomTriangles triangles,
                   Put put)
{
    if (triangles.grid) {
        visit_grid_triangles(terrain, room, [&put](uint32_t a, uint32_t b, uint32_t c) {
            put(a), put(b), put(c);
        });
        return;
    }
    for (uint64_t k = 0; k < triangles.corner_count; ++k) put(triangles.corners[k]);
}

// Puts the values of the used vertices, value(vertex, floats), SIZE bytes each, at `bytes` in
// the order of their numbers. Bytes, not floats: the buffer holds no float objects, so every
// value is copied in, in a copy of a size known here.
template <size_t SIZE, typename Value>
void put_values(const VertexNumbers& numbers, unsigned char* bytes, Value value)
{
    float floats[4];
    visit_used(numbers, [&](uint32_t vertex, uint32_t number) {
        value(vertex, floats);
        std::memcpy(bytes + SIZE * number, floats, SIZE);
    });
}

// The filling of a room's parts, put off until every part is added, so that the parts of a
// large room fill side by side: each fill writes its own part alone, that of buffer view
// `view`, with state of its own.
struct PartFill {
    int view;
    std::function<void(unsigned char*)> fill;
};

// From how many used vertices a room's parts fill on threads of their own: below, starting
// the threads takes longer than they save.
constexpr uint32_t THREADED_FILL_VERTICES = 16384;

// Runs `fills` of a room of `used` vertices, side by side when it is large; the bytes are the
// same either way.
void run_fills(tinygltf::Model* model, const std::vector<PartFill>& fills, uint32_t used)
{
    const auto fill = [&](size_t k) {
        const tinygltf::BufferView& view = model->bufferViews[size_t(fills[k].view)];
        fills[k].fill(model->buffers[size_t(view.buffer)].data.data() + view.byteOffset);
    };
    if (used < THREADED_FILL_VERTICES) {
        for (size_t k = 0; k < fills.size(); ++k) fill(k);
        return;
    }
    run_jobs(fills.size(), 0, fill);
}

// Where a room's parts go (see new_part): appended to buffer 0 when `in_place`, where a model
// of one plain full room, or of one simplified room with float streams after its pictures, is
// laid out as it is made (its parts come in the order of its streams: no copy of each part,
// and of its pages, at the end), else each a buffer of its own.
// With `unfilled` too, only their places are taken in buffer 0, their bytes left to that record
// (see unfilled_binary.h).
struct PartPlacement {
    bool in_place;
    UnfilledBinary* unfilled;
};

// A new part of `bytes` zeros for `target` (see add_part), placed as `placement` says; false
// when the buffer is full.
bool new_part(tinygltf::Model* model, const PartPlacement& placement, uint64_t bytes, int target,
              int* view)
{
    if (placement.unfilled)
        return append_unfilled_part(model, &placement.unfilled->length, bytes, target, view);
    return (placement.in_place ? append_part(model, bytes, target, view)
                               : add_part(model, bytes, target, view)) != nullptr;
}

// Appends a part of `used` elements of `components` (2 to 4) floats each, the k-th used vertex's set by
// value(vertex, floats), and its accessor of glTF `type`; the part is filled by run_fills, to
// which its fill is added. Returns the accessor, or -1 when the buffer is full. The values are
// made vertex by vertex, straight into the buffer: no array of them over all of a room's
// samples. Precondition: `numbers` and `value` last until the fill has run.
template <typename Value>
int add_float_part(tinygltf::Model* model, const PartPlacement& placement,
                   const VertexNumbers& numbers, int components, int type, Value value,
                   std::vector<PartFill>* fills)
{
    int view = 0;
    if (!new_part(model, placement, uint64_t(numbers.used) * 4 * components,
                  TINYGLTF_TARGET_ARRAY_BUFFER, &view))
        return -1;
    fills->push_back({view, [&numbers, components, value](unsigned char* at) {
                          if (components == 2) put_values<8>(numbers, at, value);
                          else if (components == 3) put_values<12>(numbers, at, value);
                          else put_values<16>(numbers, at, value);
                      }});
    return add_accessor(model, view, TINYGLTF_COMPONENT_TYPE_FLOAT, type, numbers.used);
}

// Puts the indices of `triangles` of `room`, renumbered by `numbers`, at `bytes` as Index values.
template <typename Index>
void put_indices(const Terrain& terrain, const TerrainRoom& room, const VertexNumbers& numbers,
                 RoomTriangles triangles, unsigned char* bytes)
{
    unsigned char* at = bytes;
    visit_corners(terrain, room, triangles, [&numbers, &at](uint32_t vertex) {
        const Index index = Index(number_of(numbers, vertex));
        std::memcpy(at, &index, sizeof index);
        at += sizeof index;
    });
}

// Appends the NORMAL part of grid room `room`, numbered densely by `numbers`, and its accessor,
// the normals found row by row as normal_row gives them, in bands of rows that fill side by
// side (added to `fills`); -1 when the buffer is full. Precondition: `terrain`, `normals`,
// `room` and `numbers` last until the fills have run; numbers.dense and room.columns != 0.
int add_banded_normals(tinygltf::Model* model, const PartPlacement& placement,
                       const Terrain& terrain,
                       const TerrainNormals& normals, const TerrainRoom& room,
                       const VertexNumbers& numbers, std::vector<PartFill>* fills)
{
    int view = 0;
    if (!new_part(model, placement, uint64_t(numbers.used) * 12, TINYGLTF_TARGET_ARRAY_BUFFER,
                  &view))
        return -1;
    // The normals take most of a full mesh's time: four bands keep them off its longest path.
    constexpr uint32_t BANDS = 4;
    for (uint32_t band = 0; band < BANDS; ++band) {
        const uint32_t first = uint32_t(uint64_t(room.rows) * band / BANDS);
        const uint32_t end = uint32_t(uint64_t(room.rows) * (band + 1) / BANDS);
        if (first == end) continue;
        fills->push_back({view, [&terrain, &normals, &room, &numbers, first,
                                   end](unsigned char* at) {
                              NormalRows rows;
                              start_normal_rows_at(terrain, normals, room, first, &rows);
                              const uint32_t c = room.columns;
                              for (uint32_t n = first; n < end; ++n) {
                                  const float* const row = normal_row(&rows, n);
                                  const uint32_t* const number = &numbers.numbers[size_t(n) * c];
                                  for (uint32_t j = 0; j < c; ++j)
                                      if (number[j] != NOT_WRITTEN)
                                          std::memcpy(at + 12 * size_t(number[j]), row + 3 * j, 12);
                              }
                          }});
    }
    return add_accessor(model, view, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3,
                        numbers.used);
}

// Appends the indices of `triangles` of `room`, renumbered by `numbers`, and their accessor, of
// 2 bytes at least when `shorts_at_least`, their fill added to `fills`; -1 when the buffer is
// full. Precondition: `terrain`, `room` and `numbers` last until the fill has run.
int add_index_part(tinygltf::Model* model, const PartPlacement& placement, const Terrain& terrain,
                   const TerrainRoom& room, const VertexNumbers& numbers,
                   RoomTriangles triangles, bool shorts_at_least, std::vector<PartFill>* fills)
{
    const int type = index_type(numbers.used, shorts_at_least);
    const uint64_t size = index_size(type);
    int view = 0;
    if (!new_part(model, placement, triangles.corner_count * size,
                  TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER, &view))
        return -1;
    fills->push_back({view, [&terrain, &room, &numbers, triangles, type](unsigned char* at) {
                          if (type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE)
                              put_indices<uint8_t>(terrain, room, numbers, triangles, at);
                          else if (type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT)
                              put_indices<uint16_t>(terrain, room, numbers, triangles, at);
                          else
                              put_indices<uint32_t>(terrain, room, numbers, triangles, at);
                      }});
    return add_accessor(model, view, type, TINYGLTF_TYPE_SCALAR, triangles.corner_count);
}

// Widens `low` and `high` (x, y, z) to the position `xyz`. Inline: it runs for every vertex.
inline void widen_bounds(const float* xyz, double* low, double* high)
{
    for (int axis = 0; axis < 3; ++axis) {
        low[axis] = std::min(low[axis], double(xyz[axis]));
        high[axis] = std::max(high[axis], double(xyz[axis]));
    }
}

// Widens `low` and `high` (x, y, z) to the positions of the used vertices of grid room `room`
// as the POSITION fill of add_room widens them, vertex after vertex. Precondition: numbers is
// dense.
void widen_to_grid_room(const Terrain& terrain, const TerrainRoom& room,
                        const VertexNumbers& numbers, double* low, double* high)
{
    const float* const x = terrain.column_x.data() + room.first_column;
    const float* const z = terrain.row_z.data() + room.first_row;
    const float* const heights = terrain.heights.data() + room.first_sample;
    const uint32_t* number = numbers.numbers.data();
    // In floats, which hold each value as its double does, and without a branch on which
    // vertices are used (a picture's transparent pixels follow no pattern): an unused vertex
    // offers infinities, which change no bound, as min and max keep the first of equal values.
    float least[3] = {INFINITY, INFINITY, INFINITY}, most[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (uint32_t n = 0; n < room.rows; ++n) {
        const float* const height = heights + size_t(n) * room.columns;
        bool row_used = false;
        for (uint32_t j = 0; j < room.columns; ++j, ++number) {
            const bool used = *number != NOT_WRITTEN;
            row_used |= used;
            const float x_low = used ? x[j] : INFINITY, x_high = used ? x[j] : -INFINITY;
            const float y_low = used ? height[j] : INFINITY,
                        y_high = used ? height[j] : -INFINITY;
            least[0] = x_low < least[0] ? x_low : least[0];
            most[0] = most[0] < x_high ? x_high : most[0];
            least[1] = y_low < least[1] ? y_low : least[1];
            most[1] = most[1] < y_high ? y_high : most[1];
        }
        // Every vertex of the row has its z: the first used one sets what the others would.
        if (row_used) least[2] = std::min(least[2], z[n]), most[2] = std::max(most[2], z[n]);
    }
    for (int axis = 0; axis < 3; ++axis) {
        low[axis] = std::min(low[axis], double(least[axis]));
        high[axis] = std::max(high[axis], double(most[axis]));
    }
}

// Leaves the buffer of the plain full grid room `room` of `terrain`, whose parts `primitive`
// reads, to `unfilled`: its vertices numbered by `numbers` (taken), its normals from `normals`,
// row by row when `by_rows`, as add_room would have filled it.
void leave_unfilled(const tinygltf::Model& model, const tinygltf::Primitive& primitive,
                    const Terrain& terrain, const TerrainRoom& room,
                    const TerrainNormals& normals, bool by_rows, VertexNumbers* numbers,
                    UnfilledBinary* unfilled)
{
    const auto part_of = [&model](int accessor, UnfilledStream stream) {
        const tinygltf::BufferView& view =
            model.bufferViews[size_t(model.accessors[size_t(accessor)].bufferView)];
        return UnfilledPart{stream, view.byteOffset, view.byteLength};
    };
    unfilled->parts = {part_of(primitive.attributes.at("POSITION"), UnfilledStream::POSITION),
                       part_of(primitive.attributes.at("NORMAL"), UnfilledStream::NORMAL),
                       part_of(primitive.attributes.at("COLOR_0"), UnfilledStream::COLOR),
                       part_of(primitive.attributes.at("TEXCOORD_0"), UnfilledStream::TEXCOORD),
                       part_of(primitive.indices, UnfilledStream::INDICES)};
    std::sort(unfilled->parts.begin(), unfilled->parts.end(),
              [](const UnfilledPart& a, const UnfilledPart& b) { return a.offset < b.offset; });
    unfilled->terrain = &terrain;
    unfilled->room = &room;
    unfilled->normals = &normals;
    unfilled->numbers = std::move(*numbers);
    unfilled->by_rows = by_rows;
    unfilled->index_type = model.accessors[size_t(primitive.indices)].componentType;
    unfilled->in_use = true;
}

// How a room's mesh shows its colours: as vertex colours with `material`, or, when `texture`
// is set, through the atlas page `page` whose textures `material` holds, its grid `shape` at
// `place` there, its light through a normal texture in `frame`; with `on_line`, under
// --quantize, the textures are sampled through the texture coordinates as read, which lie on
// `line`.
struct RoomLooks {
    int material;
    bool texture;
    RoomShape shape;
    AtlasPlace place;
    RoomShape page;
    FlatFrame frame;
    bool on_line = false;
    TexcoordLine line{};
};

// The NORMAL and TANGENT accessors of a flat frame over `count` vertices, which every
// simplified room with that frame and vertex count shares: its values are the same at every
// vertex, and many small rooms would otherwise each carry two accessors and views of them.
struct FrameAccessors {
    int normal;
    int tangent;
};
// A flat frame's key: the vertex count, then the normal's and the tangent's components.
using FrameKey = std::pair<uint64_t, std::array<float, 7>>;

// Adds the mesh and node of `room`, made of `triangles`, to `model`, its streams quantized as
// `options` say, its float and index parts placed as `placement` says; false when
// the buffer is full. `normals` are the terrain's vertex normals; `frames`, the flat frames'
// accessors so far, is where a textured room finds or adds its own.
bool add_room(const Terrain& terrain, const TerrainRoom& room, RoomTriangles triangles,
              const TerrainNormals& normals, RoomLooks looks, const ModelOptions& options,
              const PartPlacement& placement, std::map<FrameKey, FrameAccessors>* frames,
              tinygltf::Model* model)
{
    VertexNumbers numbers =
        triangles.grid
            ? number_grid_vertices(terrain, room)
            : number_used_vertices(triangles.corners, triangles.corner_count, room.vertex_count);
    tinygltf::Primitive primitive;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    primitive.material = looks.material;
    // The float and index parts' fills, run once all parts are appended.
    std::vector<PartFill> fills;
    const auto add_floats = [&](const char* attribute, int components, int type, auto value) {
        const int accessor =
            add_float_part(model, placement, numbers, components, type, value, &fills);
        primitive.attributes[attribute] = accessor;
        return accessor >= 0;
    };
    // Normals and tangents: unit vectors, normalized bytes under --quantize; a full mesh's
    // normals, which differ from vertex to vertex, those that --compress stores in two bytes.
    const auto add_unit = [&](const char* attribute, int components, int type, auto value) {
        if (!options.quantize) return add_floats(attribute, components, type, value);
        // Under the grid's node scale, the vector that the scale takes back to `value`'s.
        const auto stored = [&](uint32_t vertex, float* unit) {
            value(vertex, unit);
            if (options.grid_positions) before_node_scale(options.grid, components == 4, unit);
        };
        const int accessor = add_normalized_bytes(model, numbers, components, type,
                                                  VertexValues(stored), !looks.texture);
        primitive.attributes[attribute] = accessor;
        return accessor >= 0;
    };
    // The state of the fills, which run after the parts are appended: here, not in the blocks
    // that append them. glTF requires the bounds of the positions; the grid's are set with them.
    double low[3] = {INFINITY, INFINITY, INFINITY}, high[3] = {-INFINITY, -INFINITY, -INFINITY};
    GridWalk walk{room.columns}, normal_walk{room.columns};
    NormalRows rows;
    bool by_rows = false;
    if (options.grid_positions) {
        primitive.attributes["POSITION"] =
            add_grid_positions(model, numbers, terrain, room, options.grid);
        if (primitive.attributes["POSITION"] < 0) return false;
    } else {
        const auto position = [&](uint32_t vertex, float* xyz) {
            if (room.columns != 0) {
                walk_to(&walk, vertex);
                xyz[0] = terrain.column_x[room.first_column + walk.column];
                xyz[1] = terrain.heights[room.first_sample + vertex];
                xyz[2] = terrain.row_z[room.first_row + walk.row];
            } else {
                room_position(terrain, room, vertex, xyz);
            }
            widen_bounds(xyz, low, high);
        };
        if (!add_floats("POSITION", 3, TINYGLTF_TYPE_VEC3, position)) return false;
        // The bounds go in the model before the positions are made.
        if (placement.unfilled) widen_to_grid_room(terrain, room, numbers, low, high);
    }
    GridWalk texcoord_walk{room.columns};
    const auto texcoord = [&](uint32_t vertex, float* st) {
        if (room.columns == 0) return room_texcoord(terrain, room, vertex, st);
        walk_to(&texcoord_walk, vertex);
        st[0] = terrain.column_s[room.first_column + texcoord_walk.column];
        st[1] = terrain.row_t[room.first_row + texcoord_walk.row];
    };
    // The texture coordinates as read: whole numbers as shorts under --quantize.
    const auto add_texcoords = [&](const char* attribute) {
        if (!options.quantize) return add_floats(attribute, 2, TINYGLTF_TYPE_VEC2, texcoord);
        const int accessor = add_whole_pairs(model, numbers, texcoord);
        primitive.attributes[attribute] = accessor;
        return accessor >= 0;
    };
    if (looks.texture) {
        bool centres = true;
        if (options.quantize && looks.on_line) {
            // One stream serves both: the texture transform takes them to the centres.
            centres = add_texcoords("TEXCOORD_1");
            primitive.attributes["TEXCOORD_0"] = primitive.attributes["TEXCOORD_1"];
        } else if (options.quantize) {
            primitive.attributes["TEXCOORD_0"] = add_sample_places(
                model, numbers, looks.shape.columns, looks.place.x, looks.place.y);
            centres = primitive.attributes["TEXCOORD_0"] >= 0;
        } else {
            // The centre of the vertex's texel on its page: ((x + j + 0.5) / columns,
            // (y + n + 0.5) / rows).
            const RoomShape shape = looks.shape, page = looks.page;
            const AtlasPlace place = looks.place;
            const auto centre = [shape, page, place](uint32_t vertex, float* st) {
                st[0] = float((place.x + vertex % shape.columns + 0.5) / page.columns);
                st[1] = float((place.y + vertex / shape.columns + 0.5) / page.rows);
            };
            centres = add_floats("TEXCOORD_0", 2, TINYGLTF_TYPE_VEC2, centre);
        }
        // Every vertex of a simplified room has the one normal and tangent of its frame.
        const FlatFrame frame = looks.frame;
        const auto flat_normal = [frame](uint32_t, float* xyz) {
            std::memcpy(xyz, frame.normal, sizeof frame.normal);
        };
        const auto flat_tangent = [frame](uint32_t, float* xyzw) {
            std::memcpy(xyzw, frame.tangent, sizeof frame.tangent);
        };
        const FrameKey key{numbers.used,
                           {frame.normal[0], frame.normal[1], frame.normal[2], frame.tangent[0],
                            frame.tangent[1], frame.tangent[2], frame.tangent[3]}};
        // Under --compress too: reordering a room's vertices for the codecs leaves a stream of
        // one value as it is.
        const auto shared = frames->find(key);
        if (shared != frames->end()) {
            primitive.attributes["NORMAL"] = shared->second.normal;
            primitive.attributes["TANGENT"] = shared->second.tangent;
        } else {
            if (!add_unit("NORMAL", 3, TINYGLTF_TYPE_VEC3, flat_normal) ||
                !add_unit("TANGENT", 4, TINYGLTF_TYPE_VEC4, flat_tangent))
                return false;
            (*frames)[key] = FrameAccessors{primitive.attributes["NORMAL"],
                                            primitive.attributes["TANGENT"]};
        }
        if (!centres || (!looks.on_line && !add_texcoords("TEXCOORD_1"))) return false;
    } else {
        // Most of a grid room's normals row by row, in one pass over its squares; fewer one by
        // one, each from the squares around it.
        by_rows = room.columns != 0 && uint64_t(numbers.used) * 2 > room.vertex_count;
        if (by_rows) start_normal_rows(terrain, normals, room, &rows);
        const auto normal = [&](uint32_t vertex, float* xyz) {
            if (by_rows) {
                walk_to(&normal_walk, vertex);
                const float* const held =
                    normal_row(&rows, normal_walk.row) + 3 * size_t(normal_walk.column);
                xyz[0] = held[0], xyz[1] = held[1], xyz[2] = held[2];
            } else {
                vertex_normal(terrain, normals, room, vertex, xyz);
            }
        };
        // The linear value of the vertex's colour; of its bytes, from a table.
        const auto colour = [&terrain, &room, linear = linear_byte_values().data()](
                                uint32_t vertex, float* rgb) {
            linear_colour(terrain, room.first_colour + vertex, linear, rgb);
        };
        // Colours: 16-bit linear values under --quantize.
        const auto add_colours = [&]() {
            if (!options.quantize) return add_floats("COLOR_0", 3, TINYGLTF_TYPE_VEC3, colour);
            primitive.attributes["COLOR_0"] =
                add_normalized_shorts(model, numbers, 3, TINYGLTF_TYPE_VEC3, colour);
            return primitive.attributes["COLOR_0"] >= 0;
        };
        // A large room's normals by bands of rows, on threads: the same values.
        bool added = false;
        if (by_rows && numbers.dense && !options.quantize &&
            numbers.used >= THREADED_FILL_VERTICES) {
            primitive.attributes["NORMAL"] =
                add_banded_normals(model, placement, terrain, normals, room, numbers, &fills);
            added = primitive.attributes["NORMAL"] >= 0;
        } else {
            added = add_unit("NORMAL", 3, TINYGLTF_TYPE_VEC3, normal);
        }
        if (!added || !add_colours() || !add_texcoords("TEXCOORD_0")) return false;
    }
    primitive.indices =
        add_index_part(model, placement, terrain, room, numbers, triangles, options.compress,
                       &fills);
    if (primitive.indices < 0) return false;
    if (placement.unfilled)
        leave_unfilled(*model, primitive, terrain, room, normals, by_rows, &numbers,
                       placement.unfilled);
    else
        run_fills(model, fills, numbers.used);
    if (!options.grid_positions) {
        tinygltf::Accessor& position_accessor =
            model->accessors[size_t(primitive.attributes["POSITION"])];
        position_accessor.minValues.assign(low, low + 3);
        position_accessor.maxValues.assign(high, high + 3);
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

// Adds a texture of the PNG stream `png`, its image in the buffer named `name`, its part
// appended to buffer 0 when `in_place` (see PartPlacement), else a buffer of its own; returns
// the texture, or -1 when the buffer is full.
int add_png_texture(const std::vector<unsigned char>& png, const std::string& name,
                    bool in_place, tinygltf::Model* model)
{
    int view = 0;
    unsigned char* const bytes = in_place ? append_part(model, png.size(), 0, &view)
                                          : add_part(model, png.size(), 0, &view);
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

// The colour and normal textures of an atlas page.
struct PageTextures {
    int colours;
    int normals;
};

// The atlas textures of simplified `surface` of `terrain` (see atlas_textures.h): the
// surface's when it made them, else made in `made`.
const AtlasTextures& atlas_textures_of(const Terrain& terrain, const TerrainSurface& surface,
                                       AtlasTextures* made)
{
    if (surface.textured) return surface.textures;
    make_atlas_textures(terrain, surface.normals, atlas_shapes(terrain, surface.rooms.shapes),
                        made);
    return *made;
}

// Adds `textures` to `model`, their images' parts in place when `in_place`: per page, the
// textures of its rooms' colours and of their full mesh's normals, set in `pages`; false with
// `what` set when a page is too large.
bool add_atlas_textures(const AtlasTextures& textures, bool in_place, tinygltf::Model* model,
                        std::vector<PageTextures>* pages, std::string* what)
{
    const size_t count = textures.atlas.pages.size();
    for (size_t p = 0; p < count; ++p) {
        if (p == textures.made) {
            *what = "the terrain is too large for its textures";
            return false;
        }
        const std::string name = count == 1 ? "terrain" : "terrain " + std::to_string(p + 1);
        const PageTextures page{
            add_png_texture(textures.colours[p], name, in_place, model),
            add_png_texture(textures.normals[p], name + " normals", in_place, model)};
        if (page.colours < 0 || page.normals < 0) {
            *what = too_large();
            return false;
        }
        pages->push_back(page);
    }
    return true;
}

// Adds a material named `name` that shows `textures` through TEXCOORD_0, under the texture
// transform `transform` unless it is null; returns the material.
int add_textured_material(const std::string& name, PageTextures textures,
                          const tinygltf::Value* transform, tinygltf::Model* model)
{
    tinygltf::Material material = plain_material(name);
    material.pbrMetallicRoughness.baseColorTexture.index = textures.colours;
    material.normalTexture.index = textures.normals;
    if (transform) {
        material.pbrMetallicRoughness.baseColorTexture.extensions["KHR_texture_transform"] =
            *transform;
        material.normalTexture.extensions["KHR_texture_transform"] = *transform;
    }
    model->materials.push_back(material);
    return int(model->materials.size() - 1);
}

// The most bytes that the full mesh's streams of `terrain` take in the buffer: for each room,
// POSITION, NORMAL and COLOR_0 in 12 bytes a vertex, TEXCOORD_0 in 8, 4-byte indices and the
// padding before each part.
uint64_t full_mesh_bytes(const Terrain& terrain)
{
    uint64_t bytes = 0;
    for (const TerrainRoom& room : terrain.rooms)
        if (room.corner_count != 0)
            bytes += 44 * uint64_t(room.vertex_count) + 4 * room.corner_count + 5 * 3;
    return bytes;
}

// The most bytes that the parts of simplified `surface` of `terrain` take in the buffer, with
// `textures` its atlas textures: the pictures, and for each room POSITION and NORMAL in 12
// bytes a vertex, TANGENT in 16, TEXCOORD_0 and TEXCOORD_1 in 8, 4-byte indices and the
// padding before each part. A room's used vertices are at most its corners, far fewer than
// its samples where the simplifier kept few: room reserved and never used is address space
// alone, but a 2 MiB page once it is touched.
uint64_t simplified_bytes(const Terrain& terrain, const TerrainSurface& surface,
                          const AtlasTextures& textures)
{
    uint64_t bytes = 0;
    for (size_t p = 0; p < textures.made; ++p)
        bytes += textures.colours[p].size() + textures.normals[p].size() + 2 * 3;
    for (size_t k = 0; k < terrain.rooms.size(); ++k) {
        if (terrain.rooms[k].corner_count == 0) continue;
        const uint64_t corners = surface.rooms.triangles[k].size();
        bytes += 56 * std::min<uint64_t>(terrain.rooms[k].vertex_count, corners) + 4 * corners +
                 6 * 3;
    }
    return bytes;
}

// Whether the model of `terrain` is one simplified room's with float streams, whose parts, its
// pictures' first, can be laid out in buffer 0 as they are made (see new_part), as
// join_streams would lay them out: one accessor a stream.
bool one_simplified_float_room(const Terrain& terrain, const TerrainSurface& surface,
                               const ModelOptions& options)
{
    if (!surface.simplified || options.quantize || options.compress) return false;
    size_t rooms = 0;
    for (const TerrainRoom& room : terrain.rooms) rooms += room.corner_count != 0;
    return rooms == 1;
}

// Whether the model of `terrain` is one room's plain full mesh, whose parts can be laid out in
// buffer 0 as they are made (see new_part).
bool one_plain_full_room(const Terrain& terrain, const TerrainSurface& surface,
                         const ModelOptions& options)
{
    if (surface.simplified || options.quantize || options.compress) return false;
    size_t rooms = 0;
    for (const TerrainRoom& room : terrain.rooms) rooms += room.corner_count != 0;
    return rooms == 1;
}

// True when every room of `terrain` that has triangles is a grid room.
bool grid_rooms_only(const Terrain& terrain)
{
    return std::all_of(terrain.rooms.begin(), terrain.rooms.end(), [](const TerrainRoom& room) {
        return room.corner_count == 0 || room.columns != 0;
    });
}

}  // namespace

bool build_model(const Terrain& terrain, const TerrainSurface& surface, const std::string& name,
                 tinygltf::Model* model, Problem* problem, const ModelOptions& options,
                 UnfilledBinary* unfilled)
{
    model->asset.version = "2.0";
    model->asset.generator = "vorn-terrain-gltf " VORN_VERSION;
    model->scenes.resize(1);
    // With a name the scene is an object even without nodes; tinygltf writes an empty one as null.
    model->scenes[0].name = "terrain";
    model->defaultScene = 0;

    const bool simplified_in_place = one_simplified_float_room(terrain, surface, options);
    const bool plain_in_place = one_plain_full_room(terrain, surface, options);
    const bool in_place = plain_in_place || simplified_in_place;
    const PartPlacement placement{
        in_place, plain_in_place && unfilled && grid_rooms_only(terrain) ? unfilled : nullptr};
    const SimplifiedRooms& simplified = surface.rooms;
    std::string what;
    AtlasTextures made;
    const AtlasTextures& textures =
        surface.simplified ? atlas_textures_of(terrain, surface, &made) : made;
    if (in_place && !placement.unfilled)
        reserve_parts(model, simplified_in_place ? simplified_bytes(terrain, surface, textures)
                                                 : full_mesh_bytes(terrain));
    const TextureAtlas atlas = textures.atlas;
    std::vector<PageTextures> pages;
    if (surface.simplified && !add_atlas_textures(textures, in_place, model, &pages, &what))
        return fail(problem, name, 0, what);
    made = AtlasTextures{};  // the pictures are in the model now
    // Each page's material, made when a room first shows it: the rooms that read their texel
    // centres, or under --quantize their places on the page, share it.
    std::vector<int> page_materials(pages.size(), -1);
    std::map<FrameKey, FrameAccessors> frames;
    std::vector<uint32_t> full_triangles;
    for (size_t k = 0; k < terrain.rooms.size(); ++k) {
        const TerrainRoom& room = terrain.rooms[k];
        if (room.corner_count == 0) continue;
        // A grid room's full mesh is passed on square by square, a general room's as read.
        const bool grid = !surface.simplified && room.columns != 0;
        if (!surface.simplified && !grid) room_triangles(terrain, room, &full_triangles);
        RoomTriangles triangles{full_triangles.data(), full_triangles.size(), grid};
        if (grid) triangles.corner_count = room.corner_count;
        RoomLooks looks{0, surface.simplified, RoomShape{}, AtlasPlace{}, RoomShape{}, FlatFrame{}};
        if (surface.simplified) {
            triangles = RoomTriangles{simplified.triangles[k].data(),
                                      simplified.triangles[k].size(), false};
            looks.shape = simplified.shapes[k];
            looks.place = atlas.places[k];
            looks.page = atlas.pages[looks.place.page];
            looks.frame = flat_frame(terrain, room);
            // Reading the atlas through the texture coordinates spares a room its stream of
            // sample places, 4 bytes a vertex, but costs it a material of its own, some 300 bytes
            // of JSON: worth it from about 40 vertices, some 80 triangles.
            looks.on_line = options.quantize && triangles.corner_count > 3 * 80 &&
                            find_texcoord_line(terrain, room, looks.shape.columns,
                                               looks.shape.rows, &looks.line);
            const uint32_t p = looks.place.page;
            if (looks.on_line) {
                // Its own material: the transform takes its texture coordinates to its texels'
                // centres on the page, the line moved by its place there.
                TexcoordLine line = looks.line;
                line.start[0] -= line.step[0] * looks.place.x;
                line.start[1] -= line.step[1] * looks.place.y;
                const tinygltf::Value transform =
                    texel_centre_transform(looks.page.columns, looks.page.rows, line);
                looks.material = add_textured_material(room.name, pages[p], &transform, model);
            } else {
                if (page_materials[p] < 0) {
                    const tinygltf::Value transform =
                        texel_centre_transform(looks.page.columns, looks.page.rows);
                    page_materials[p] = add_textured_material(
                        atlas.pages.size() == 1 ? "terrain" : "terrain " + std::to_string(p + 1),
                        pages[p], options.quantize ? &transform : nullptr, model);
                }
                looks.material = page_materials[p];
            }
        } else if (model->materials.empty()) {
            model->materials.push_back(plain_material("vertex colours"));
        }
        if (!add_room(terrain, room, triangles, surface.normals, looks, options, placement,
                      &frames, model))
            return fail(problem, name, 0, too_large());
    }
    if (!join_streams(model)) return fail(problem, name, 0, too_large());
    if (options.quantize) {
        // Without these extensions a reader would take the streams for other values.
        model->extensionsUsed.push_back("KHR_mesh_quantization");
        if (surface.simplified) model->extensionsUsed.push_back("KHR_texture_transform");
        model->extensionsRequired = model->extensionsUsed;
    }
    return true;
}
