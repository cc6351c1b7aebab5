/*
 * Reads positions, texture coordinates, colours and triangles out of the terrain record, whichever
 * form a room is stored in. A column count of 0 sends a lookup to the general arrays; otherwise
 * the vertex number is split into column and row. Triangles of grid rooms come from halves bytes,
 * which square_halves_of_cover makes and square_triangles turns into corners through the winding
 * tables. Colour bytes pass through a table of values rounded by printing them and reading them
 * back.
 */
#include "terrain.h"

#include <array>
#include <charconv>

namespace {

// The tool's names of a square's corners, in the order it looks for an empty one: c for the
// current row or column, p for the previous.
enum ToolCorner { CC, CP, PC, PP };

// The triangles of a full square, along pp-cc, by winding (clockwise = 1).
constexpr ToolCorner FULL_SQUARE[2][2][3] = {
    {{CC, PC, PP}, {PP, CP, CC}},
    {{PP, PC, CC}, {CC, CP, PP}},
};

// The one triangle of a square without the given corner: ONE_EMPTY_CORNER[winding][corner].
constexpr ToolCorner ONE_EMPTY_CORNER[2][4][3] = {
    {{PP, CP, PC}, {PP, CC, PC}, {PP, CP, CC}, {PC, CP, CC}},
    {{PP, PC, CP}, {PP, PC, CC}, {PP, CC, CP}, {PC, CC, CP}},
};

// The halves-byte bit of each tool corner.
constexpr uint8_t CORNER_BIT[4] = {1 << CORNER_CC, 1 << CORNER_CP, 1 << CORNER_PC, 1 << CORNER_PP};

std::array<float, 256> byte_values()
{
    std::array<float, 256> values{};
    for (int b = 0; b < 256; ++b) values[size_t(b)] = printed_value(b / 255.0);
    return values;
}

}  // namespace

float printed_value(double value)
{
    // The largest negative double takes 317 characters here: a sign, 309 digits, the point and six
    // decimals.
    char text[400];  // the longest double with six decimals
    const char* const end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6).ptr;
    float read = 0;
    std::from_chars(text, end, read);
    return read;
}

float byte_colour_value(uint8_t b)
{
    // Built on the first call and kept, so that a colour lookup costs no printing or parsing; byte
    // 128 gives 0.501961.
    static const std::array<float, 256> values = byte_values();
    return values[b];
}

float colour_value(const Terrain& terrain, uint64_t colour, int channel)
{
    const uint64_t k = 3 * colour + uint64_t(channel);
    if (!terrain.colour_values.empty()) return terrain.colour_values[k];
    return byte_colour_value(terrain.colour_bytes[k]);
}

// The array sizes become the room's offsets, so this must run before any of its samples, columns,
// rows or squares are appended. Name, line, vertex, colour and corner fields are left to the
// caller.
void start_grid_room(const Terrain& terrain, uint32_t columns, uint32_t rows, TerrainRoom* room)
{
    room->columns = columns;
    room->rows = rows;
    room->first_sample = terrain.heights.size();
    room->first_column = terrain.column_x.size();
    room->first_row = terrain.row_z.size();
    room->first_square = terrain.squares.size();
}

void room_position(const Terrain& terrain, const TerrainRoom& room, uint32_t vertex, float* xyz)
{
    if (room.columns == 0) {
        const float* const at = &terrain.positions[3 * (room.first_point + vertex)];
        xyz[0] = at[0], xyz[1] = at[1], xyz[2] = at[2];
        return;
    }
    // With 5 columns, vertex 7 is column 2 of row 1.
    xyz[0] = terrain.column_x[room.first_column + vertex % room.columns];
    xyz[1] = terrain.heights[room.first_sample + vertex];
    xyz[2] = terrain.row_z[room.first_row + vertex / room.columns];
}

void room_texcoord(const Terrain& terrain, const TerrainRoom& room, uint32_t vertex, float* st)
{
    if (room.columns == 0) {
        const float* const at = &terrain.texcoords[2 * (room.first_point + vertex)];
        st[0] = at[0], st[1] = at[1];
        return;
    }
    st[0] = terrain.column_s[room.first_column + vertex % room.columns];
    st[1] = terrain.row_t[room.first_row + vertex / room.columns];
}

int square_triangles(uint8_t halves, bool clockwise, uint8_t (*corners)[3])
{
    const int winding = clockwise ? 1 : 0;
    const auto put = [corners](int t, const ToolCorner (&triangle)[3]) {
        for (int k = 0; k < 3; ++k) corners[t][k] = uint8_t(triangle[k]);
    };
    if (halves == FULL_SQUARE_HALVES) {
        put(0, FULL_SQUARE[winding][0]);
        put(1, FULL_SQUARE[winding][1]);
        return 2;
    }
    int count = 0;
    // Halves of one diagonal come out in the order cc, cp, pc, pp of the corner left out: a byte
    // of 9 gives the triangle without cc, then the one without pp.
    for (int empty = CC; empty <= PP; ++empty)
        if (halves & CORNER_BIT[empty]) put(count++, ONE_EMPTY_CORNER[winding][empty]);
    return count;
}

void room_triangles(const Terrain& terrain, const TerrainRoom& room,
                    std::vector<uint32_t>* corners)
{
    corners->clear();
    if (room.columns == 0) {
        const uint32_t* const first = terrain.corners.data() + room.first_corner;
        corners->assign(first, first + room.corner_count);
        return;
    }
    // corner_count only sizes the reservation; the triangles themselves come from the squares.
    corners->reserve(size_t(room.corner_count));
    visit_grid_triangles(terrain, room, [corners](uint32_t a, uint32_t b, uint32_t c) {
        corners->push_back(a);
        corners->push_back(b);
        corners->push_back(c);
    });
}

uint8_t square_halves_of_cover(bool pp, bool pc, bool cp, bool cc)
{
    const int count = int(pp) + int(pc) + int(cp) + int(cc);
    if (count == 4) return FULL_SQUARE_HALVES;
    if (count < 3) return 0;
    // Exactly one corner is uncovered from here on, so the last return needs no test; without pc
    // the byte is 2.
    if (!pp) return 1 << CORNER_PP;
    if (!pc) return 1 << CORNER_PC;
    if (!cp) return 1 << CORNER_CP;
    return 1 << CORNER_CC;
}
