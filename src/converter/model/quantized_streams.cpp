/*
 * Turns a terrain's vertex data into small integer vertex streams of a glTF model, checking where
 * exactness matters that a reader gets the original values back. The position grid is found first,
 * over the terrain as a whole, because each room's positions are then stored as step counts on it,
 * and normals and tangents are adjusted by its steps. The functions that add a stream size an
 * element from the values or the component count, reserve zeroed bytes, fill them by the vertex's
 * new number and describe them with an accessor, whose index they return, or -1 when the buffer is
 * full. Texture coordinates that lie on a line can instead be replaced by sample places and a
 * transform.
 */
#include "quantized_streams.h"

#include "gltf_buffer.h"
#include "octahedral_normals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace {

// The largest count of steps a stream holds: that of unsigned shorts.
constexpr uint32_t MOST_STEPS = 65535;

// True when `value` is what a reader computes from `k` steps of `step` from `origin`, in float
// arithmetic and in double arithmetic rounded to float. -0 and 0 are one place.
bool reads_back(float value, float origin, float step, uint32_t k)
{
    // Readers differ in the precision they compute with, so a value counts as stored only when
    // both ways give exactly the same float; there is no tolerance.
    const float in_float = float(step * float(k)) + origin;
    const float in_double = float(double(step) * k + double(origin));
    return in_float == value && in_double == value;
}

// The grid of the distinct coordinates `values` (sorted, at least one): the greatest common
// step of whole numbers, else the least gap. Returns false with `why` set when a value does
// not read back from it or lies too many steps out.
bool find_axis_grid(const std::vector<float>& values, const char* axis, float* step,
                    float* origin, uint32_t* largest, std::string* why)
{
    *origin = values.front();
    *step = 1;
    *largest = 0;
    // A lone coordinate has no gap to measure. Step 1 with no steps taken gives it back and keeps
    // later divisions by the step away from zero.
    if (values.size() == 1) return true;
    // Below 2^24 a float holds each whole number exactly, so the conversions to int64_t and the
    // differences below lose nothing.
    const bool whole = std::all_of(values.begin(), values.end(), [](float v) {
        return std::fabs(v) < 16777216.0f && v == std::trunc(v);
    });
    if (whole) {
        // gcd(0, d) is d, so starting from 0 lets the first nonzero difference set the step.
        // Coordinates 10, 16 and 26 differ from the origin by 0, 6 and 16, which gives step 2 and
        // the counts 0, 3 and 8.
        int64_t common = 0;
        for (const float v : values) common = std::gcd(common, int64_t(v) - int64_t(*origin));
        *step = float(common);
    } else {
        // The least gap is only a candidate, which the loop below tests. With 0, 0.5 and 1.25 the
        // gap is 0.5, and 1.25 rounds to 3 steps, which read back as 1.5, so the axis is refused.
        double gap = INFINITY;
        for (size_t k = 1; k < values.size(); ++k)
            gap = std::min(gap, double(values[k]) - double(values[k - 1]));
        *step = float(gap);
    }
    for (const float v : values) {
        const double steps = std::round((double(v) - double(*origin)) / double(*step));
        // The range test comes first, so a count too large for uint32_t is never converted.
        if (steps > MOST_STEPS || !reads_back(v, *origin, *step, uint32_t(steps))) {
            *why = std::string("the ") + axis + " coordinate " + std::to_string(v) +
                   (steps > MOST_STEPS ? " lies more than 65535 steps of "
                                       : " is no whole number of steps of ") +
                   std::to_string(*step) + " from " + std::to_string(*origin);
            return false;
        }
        *largest = std::max(*largest, uint32_t(steps));
    }
    return true;
}

// Appends a part of `written` elements of `size` bytes each, a vertex stream, and sets its
// stride; returns where its bytes begin, or nullptr when the buffer is full.
unsigned char* append_stream(tinygltf::Model* model, uint32_t written, size_t size, int* view)
{
    unsigned char* const bytes =
        add_part(model, uint64_t(written) * size, TINYGLTF_TARGET_ARRAY_BUFFER, view);
    // The bytes of an element that callers leave unwritten, such as the fourth byte after a
    // three-byte normal, stay zero, so the output does not depend on what the memory held.
    if (bytes) {
        std::memset(bytes, 0, size_t(written) * size);
        model->bufferViews[size_t(*view)].byteStride = size;
    }
    return bytes;
}

}  // namespace

// Finds one grid per axis for the rooms together, so that a coordinate two rooms share becomes the
// same step count in both. Each axis has its own step and origin; the first axis that fits no grid
// ends the search with `why` set, and `grid` is then only partly filled.
bool find_position_grid(const Terrain& terrain, PositionGrid* grid, std::string* why)
{
    static const char* const AXES[3] = {"x", "y", "z"};
    for (int axis = 0; axis < 3; ++axis) {
        std::vector<float> values;
        for (const TerrainRoom& room : terrain.rooms) {
            if (room.corner_count == 0) continue;
            for (uint32_t v = 0; v < room.vertex_count; ++v) {
                float xyz[3];
                room_position(terrain, room, v, xyz);
                // Adding 0.0f turns -0 into +0, so the origin and the messages never carry a
                // negative zero.
                values.push_back(xyz[axis] + 0.0f);
            }
        }
        // With no room to measure, a single 0 stands in, because find_axis_grid reads the first
        // value. The axis then gets origin 0 and step 1.
        if (values.empty()) values.push_back(0);
        // find_axis_grid relies on both steps: the smallest value must come first to be the
        // origin, and a duplicate would make the least gap 0.
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        if (!find_axis_grid(values, AXES[axis], &grid->step[axis], &grid->origin[axis],
                            &grid->largest[axis], why))
            return false;
    }
    return true;
}

// Prepares a direction for a node that scales by the grid's steps. A reader multiplies tangents by
// that scale and normals by its inverse, so here tangents are divided and normals multiplied. With
// steps (2, 1, 1) the normal (0.6, 0.8, 0) becomes (1.2, 0.8, 0), stored at unit length as about
// (0.83, 0.55, 0); dividing x by 2 again restores the direction.
void before_node_scale(const PositionGrid& grid, bool tangent, float* unit)
{
    double scaled[3], length = 0;
    for (int axis = 0; axis < 3; ++axis) {
        scaled[axis] =
            tangent ? double(unit[axis]) / grid.step[axis] : double(unit[axis]) * grid.step[axis];
        length += scaled[axis] * scaled[axis];
    }
    // A zero vector has no direction to keep and would divide by zero below, so it stays as it is.
    if (length == 0) return;
    for (int axis = 0; axis < 3; ++axis) unit[axis] = float(scaled[axis] / std::sqrt(length));
}

// Stores a room's positions as whole steps from the grid's origin. Precondition: `grid` comes from
// find_position_grid on this terrain, which bounds each count to 65535 so that it fits the
// uint16_t.
int add_grid_positions(tinygltf::Model* model, const VertexNumbers& numbers,
                       const Terrain& terrain, const TerrainRoom& room, const PositionGrid& grid)
{
    const uint32_t written = numbers.used;
    // The choice rests on the whole terrain's largest counts, not this room's, so each room gets
    // the same component type. One axis reaching 256 steps moves all three to shorts.
    const bool bytes_do = std::max({grid.largest[0], grid.largest[1], grid.largest[2]}) <= 255;
    const size_t component = bytes_do ? 1 : 2;
    int view = 0;
    // Three components take 3 or 6 bytes; the room of a fourth pads them to 4 or 8, since glTF
    // wants vertex strides in multiples of 4.
    unsigned char* const bytes = append_stream(model, written, 4 * component, &view);
    if (!bytes) return -1;
    std::vector<double> low(3, INFINITY), high(3, -INFINITY);
    visit_used(numbers, [&](uint32_t vertex, uint32_t number) {
        float position[3];
        room_position(terrain, room, vertex, position);
        unsigned char* const element = bytes + 4 * component * number;
        for (size_t axis = 0; axis < 3; ++axis) {
            const uint16_t steps = uint16_t(
                std::lround((double(position[axis]) - grid.origin[axis]) / grid.step[axis]));
            low[axis] = std::min(low[axis], double(steps));
            high[axis] = std::max(high[axis], double(steps));
            if (bytes_do)
                element[axis] = uint8_t(steps);
            else
                std::memcpy(element + 2 * axis, &steps, 2);
        }
    });
    const int accessor = add_accessor(model, view,
                                      bytes_do ? TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE
                                               : TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                                      TINYGLTF_TYPE_VEC3, written);
    // The bounds are in steps, as the accessor's components are, not in terrain units.
    model->accessors[size_t(accessor)].minValues = low;
    model->accessors[size_t(accessor)].maxValues = high;
    return accessor;
}

// Stores up to four components in [-1, 1] as signed normalized bytes, four bytes an element. With
// `octahedral`, `value` must give a unit vector, and three bytes are written whatever `components`
// says.
int add_normalized_bytes(tinygltf::Model* model, const VertexNumbers& numbers, int components,
                         int type, const VertexValues& value, bool octahedral)
{
    const uint32_t written = numbers.used;
    int view = 0;
    unsigned char* const bytes = append_stream(model, written, 4, &view);
    if (!bytes) return -1;
    // Shared by the stream's vertices, so that an input near several normals is worked out once.
    OctahedralResults results;
    if (!octahedral) results.packed.clear();
    visit_used(numbers, [&](uint32_t vertex, uint32_t number) {
        float values[4];
        value(vertex, values);
        if (octahedral) {
            int8_t normal[3];
            octahedral_bytes(&results, values, normal);
            std::memcpy(bytes + 4 * size_t(number), normal, 3);
            return;
        }
        for (int k = 0; k < components; ++k) {
            const float clamped = std::clamp(values[k], -1.0f, 1.0f);
            // After the clamp the range is -127 to 127, so -128 never occurs. A value of 0.5 gives
            // 63.5, which lround takes away from zero to 64.
            const int8_t byte = int8_t(std::lround(clamped * 127.0f));
            std::memcpy(bytes + 4 * size_t(number) + size_t(k), &byte, 1);
        }
    });
    const int accessor = add_accessor(model, view, TINYGLTF_COMPONENT_TYPE_BYTE, type, written);
    model->accessors[size_t(accessor)].normalized = true;
    return accessor;
}

int add_normalized_shorts(tinygltf::Model* model, const VertexNumbers& numbers, int components,
                          int type, const VertexValues& value)
{
    const uint32_t written = numbers.used;
    // One short is padded to 4 bytes; more components get 8, which has room for four.
    const size_t size = components == 1 ? 4 : 8;
    int view = 0;
    unsigned char* const bytes = append_stream(model, written, size, &view);
    if (!bytes) return -1;
    visit_used(numbers, [&](uint32_t vertex, uint32_t number) {
        float values[4];
        value(vertex, values);
        for (int k = 0; k < components; ++k) {
            // Clamped to [0, 1] first, as a negative value has no unsigned form. A value of 0.5
            // gives 32767.5 and is stored as 32768.
            const uint16_t short_value =
                uint16_t(std::lround(std::clamp(values[k], 0.0f, 1.0f) * 65535.0f));
            std::memcpy(bytes + size * number + 2 * size_t(k), &short_value, 2);
        }
    });
    const int accessor =
        add_accessor(model, view, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, type, written);
    model->accessors[size_t(accessor)].normalized = true;
    return accessor;
}

// Stores pairs in the smallest type that keeps them exact: unsigned shorts, then signed shorts,
// then floats. `value` is called twice for a vertex, once to choose the type and once to write,
// and must give the same pair both times.
int add_whole_pairs(tinygltf::Model* model, const VertexNumbers& numbers,
                    const VertexValues& value)
{
    // Starting at 0 makes `low` negative only if some value is. Values -3 and 40000 are whole but
    // fit neither kind of short, so that stream stays in floats; a NaN fails the size test and
    // does the same.
    float low = 0, high = 0;
    bool whole = true;
    visit_used(numbers, [&](uint32_t vertex, uint32_t) {
        float pair[2];
        value(vertex, pair);
        for (const float v : pair) {
            whole = whole && std::fabs(v) <= 65535.0f && v == std::trunc(v);
            low = std::min(low, v), high = std::max(high, v);
        }
    });
    const bool unsigned_do = whole && low >= 0;
    const bool signed_do = whole && low >= -32768.0f && high <= 32767.0f;
    const size_t size = unsigned_do || signed_do ? 4 : 8;
    int view = 0;
    unsigned char* const bytes = append_stream(model, numbers.used, size, &view);
    if (!bytes) return -1;
    visit_used(numbers, [&](uint32_t vertex, uint32_t number) {
        float pair[2];
        value(vertex, pair);
        unsigned char* const element = bytes + size * number;
        if (size == 8) {
            std::memcpy(element, pair, 8);
            return;
        }
        for (int k = 0; k < 2; ++k) {
            // Going through int16_t keeps the two's complement bits of a negative value: -1 is
            // stored as 65535, which the signed accessor reads as -1.
            const uint16_t bits = unsigned_do ? uint16_t(pair[k]) : uint16_t(int16_t(pair[k]));
            std::memcpy(element + 2 * k, &bits, 2);
        }
    });
    const int type = unsigned_do  ? TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT
                     : signed_do ? TINYGLTF_COMPONENT_TYPE_SHORT
                                 : TINYGLTF_COMPONENT_TYPE_FLOAT;
    return add_accessor(model, view, type, TINYGLTF_TYPE_VEC2, numbers.used);
}

// Stores each vertex's column and row, moved by `x` and `y`, in place of texture coordinates. With
// 5 columns, vertex 12 is column 2, row 2, and with x = 10, y = 20 it becomes (12, 22). `columns`
// must not be 0, and the sums must stay within 65535, as the casts wrap.
int add_sample_places(tinygltf::Model* model, const VertexNumbers& numbers, uint32_t columns,
                      uint32_t x, uint32_t y)
{
    const uint32_t written = numbers.used;
    int view = 0;
    unsigned char* const bytes = append_stream(model, written, 4, &view);
    if (!bytes) return -1;
    visit_used(numbers, [&](uint32_t vertex, uint32_t number) {
        const uint16_t place[2] = {uint16_t(x + vertex % columns), uint16_t(y + vertex / columns)};
        std::memcpy(bytes + 4 * size_t(number), place, 4);
    });
    return add_accessor(model, view, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_VEC2,
                        written);
}

bool find_texcoord_line(const Terrain& terrain, const TerrainRoom& room, uint32_t columns,
                        uint32_t rows, TexcoordLine* line)
{
    // Two samples along each axis are needed to give the line its step, and the vertex numbering
    // used below holds only when the room's rows are `columns` wide.
    if (room.columns != columns || columns < 2 || rows < 2) return false;
    const uint32_t count[2] = {columns, rows};
    TexcoordLine found;
    for (int axis = 0; axis < 2; ++axis) {
        // The coordinates of samples 0 and 1 along the axis (vertex 1 is column 1, vertex
        // `columns` row 1), then every one checked against the line through them.
        float first[2], second[2];
        room_texcoord(terrain, room, 0, first);
        room_texcoord(terrain, room, axis == 0 ? 1 : columns, second);
        found.start[axis] = first[axis];
        found.step[axis] = double(second[axis]) - double(first[axis]);
        // texel_centre_transform divides by the step, so a constant coordinate is refused.
        if (found.step[axis] == 0) return false;
        for (uint32_t k = 0; k < count[axis]; ++k) {
            float st[2];
            room_texcoord(terrain, room, axis == 0 ? k : k * columns, st);
            // Compared exactly in double: a coordinate that strays by one float rounding is
            // refused, and `line` is then left untouched.
            if (double(st[axis]) != found.start[axis] + found.step[axis] * k) return false;
        }
    }
    *line = found;
    return true;
}

// Builds the transform, scale first and then offset, that takes a coordinate on `line` to its
// texel's centre. With 4 columns, start 0 and step 0.25, the scale is 1 and the offset 0.125, so
// sample 1 at 0.25 lands on 0.375, which is 1.5 / 4. Precondition: neither step is 0, as
// find_texcoord_line ensures.
tinygltf::Value texel_centre_transform(uint32_t columns, uint32_t rows, const TexcoordLine& line)
{
    using Value = tinygltf::Value;
    // (s - start) / step is the sample place j; the centre is (j + 0.5) / columns.
    const double count[2] = {double(columns), double(rows)};
    Value::Array offset, scale;
    for (int axis = 0; axis < 2; ++axis) {
        scale.push_back(Value(1.0 / (line.step[axis] * count[axis])));
        offset.push_back(Value((0.5 - line.start[axis] / line.step[axis]) / count[axis]));
    }
    return Value(Value::Object{{"offset", Value(offset)}, {"scale", Value(scale)}});
}
