// The terrain record: what every source of the converter gives and every later stage reads.
// A terrain is rooms, each a height field of samples with a colour each, and its triangles.
//
// A grid room (columns != 0) is the form a picture takes: its samples lie row by row over
// columns x rows places, x and the texture's s set by the column alone, z and t by the row
// alone, with a height and a colour each; its full mesh is given per square, by which of the
// square's two halves along either diagonal are triangles. That form holds about 8 bytes a
// sample and no list of triangles or of positions. Any other room (a hand-edited geometry file's)
// keeps its vertices and triangles as read: a general room.
//
// Terms: sample (column j, row n) of a grid room is its vertex n * columns + j; the square
// (j, n), for 1 <= j < columns and 1 <= n < rows, has the corners
//   pp (j - 1, n - 1), pc (j, n - 1), cp (j - 1, n), cc (j, n),
// and is numbered (n - 1) * (columns - 1) + j - 1.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A square's corners, as bit numbers of its halves byte.
enum SquareCorner : uint8_t { CORNER_PP = 0, CORNER_PC = 1, CORNER_CP = 2, CORNER_CC = 3 };

// A square's halves byte has bit 1 << c set for each triangle of the full mesh that is the
// half of the square without corner c. The two halves of the pp-cc diagonal (without pc and
// without cp) make a full square; a square has halves of one diagonal only.
constexpr uint8_t FULL_SQUARE_HALVES = uint8_t(1 << CORNER_PC | 1 << CORNER_CP);

struct TerrainRoom {
    std::string name;  // "room_N"
    uint64_t line;     // where a message about the room points: its o line; 0 for none
    uint64_t first_vertex;  // in the numbering of all rooms' vertices, room after room
    uint32_t vertex_count;
    uint64_t first_colour;  // into Terrain::colour_bytes or colour_values, in colours
    uint64_t corner_count;  // of the full mesh: three per triangle

    // A grid room: columns * rows == vertex_count.
    uint32_t columns = 0;
    uint32_t rows = 0;
    uint64_t first_sample = 0;  // into Terrain::heights
    uint64_t first_column = 0;  // into Terrain::column_x and column_s
    uint64_t first_row = 0;     // into Terrain::row_z and row_t
    uint64_t first_square = 0;  // into Terrain::squares

    // A general room (columns == 0).
    uint64_t first_point = 0;   // into Terrain::positions and texcoords, in vertices
    uint64_t first_corner = 0;  // into Terrain::corners
};

struct Terrain {
    std::vector<TerrainRoom> rooms;
    uint64_t vertex_count = 0;  // of all rooms
    // How the full mesh's triangles run, seen from above (+y) with x to the right and z down
    // the page: false counter-clockwise, as the tool writes them by default. It sets the order
    // of a grid room's triangle corners (see room_triangles).
    bool clockwise = false;

    // Grid rooms.
    std::vector<float> heights;   // y per sample
    std::vector<float> column_x;  // per column
    std::vector<float> column_s;  // texture s per column
    std::vector<float> row_z;     // per row
    std::vector<float> row_t;     // texture t per row
    std::vector<uint8_t> squares;  // halves byte per square

    // Colours, red, green and blue per colour, sRGB from 0 to 1: either as bytes (the value of
    // byte b is byte_colour_value(b)) or, when colour_values is not empty, as those values.
    std::vector<uint8_t> colour_bytes;
    std::vector<float> colour_values;

    // General rooms.
    std::vector<float> positions;   // x, y, z per vertex
    std::vector<float> texcoords;   // s, t per vertex
    std::vector<uint32_t> corners;  // per triangle corner, the vertex number within its room

    std::string material_file;  // the material file read, as found; "" for none
};

// The colour value of the byte b: b / 255 as the tool writes it, with six decimals.
float byte_colour_value(uint8_t b);

// The value that the tool's geometry file gives for `value`: printed with six decimals ("%f")
// and read back.
float printed_value(double value);

// Value `channel` (0 red, 1 green, 2 blue) of colour `colour` of `terrain`.
// Precondition: the colour exists.
float colour_value(const Terrain& terrain, uint64_t colour, int channel);

// Makes `room` a grid room of `columns` x `rows` samples whose heights, columns, rows and
// squares are the next to be appended to `terrain`'s arrays.
void start_grid_room(const Terrain& terrain, uint32_t columns, uint32_t rows, TerrainRoom* room);

// The x, y, z of vertex `vertex` of `room`. Precondition: vertex < room.vertex_count.
void room_position(const Terrain& terrain, const TerrainRoom& room, uint32_t vertex, float* xyz);

// The s, t of vertex `vertex` of `room`. Precondition: vertex < room.vertex_count.
void room_texcoord(const Terrain& terrain, const TerrainRoom& room, uint32_t vertex, float* st);

// Sets `corners` to the full mesh's triangles of `room`, three room-local vertex numbers each:
// a general room's as read; a grid room's square by square, row by row, in the order and with
// the first corners that the tool writes them.
void room_triangles(const Terrain& terrain, const TerrainRoom& room,
                    std::vector<uint32_t>* corners);

// The triangles of a grid room's square with halves byte `halves` (not 0), as room_triangles
// gives them: sets corners[t][k] to corner k of triangle t, as an index into the square's
// samples {cc, cp, pc, pp} = {(j, n), (j - 1, n), (j, n - 1), (j - 1, n - 1)} of the square
// (j, n) (row first, c the current, p the previous), and returns the number of triangles
// (corners has room for four).
int square_triangles(uint8_t halves, bool clockwise, uint8_t (*corners)[3]);

// The column and row of the samples of a grid room visited in increasing order, each found by
// counting on from the one before rather than by a division.
struct GridWalk {
    uint32_t columns = 1;
    uint32_t vertex = 0, column = 0, row = 0;  // where the walk stands
};

// Moves `walk` on to sample `vertex`: by counting on from where it stands, or from the first
// sample again when `vertex` lies before it (a stage may pass over the vertices twice).
inline void walk_to(GridWalk* walk, uint32_t vertex)
{
    if (vertex < walk->vertex) *walk = GridWalk{walk->columns};
    const uint64_t column = uint64_t(walk->column) + (vertex - walk->vertex);
    walk->vertex = vertex;
    if (column < walk->columns) {
        walk->column = uint32_t(column);
        return;
    }
    walk->row += uint32_t(column / walk->columns);
    walk->column = uint32_t(column % walk->columns);
}

// Calls visit(a, b, c) with the room-local vertex numbers of each triangle of the full mesh of
// grid room `room`, in the order and with the first corners of room_triangles, so that a stage
// that only passes them on holds no list of them. Precondition: room.columns != 0.
template <typename Visit>
void visit_grid_triangles(const Terrain& terrain, const TerrainRoom& room, Visit visit)
{
    const uint32_t columns = room.columns;
    const uint8_t* square = terrain.squares.data() + room.first_square;
    // Most squares are full: their triangles are looked up once.
    uint8_t full[4][3];
    square_triangles(FULL_SQUARE_HALVES, terrain.clockwise, full);
    for (uint32_t n = 1; n < room.rows; ++n) {
        for (uint32_t j = 1; j < columns; ++j, ++square) {
            const uint8_t halves = *square;
            if (halves == 0) continue;
            const uint32_t at[4] = {n * columns + j, n * columns + j - 1,
                                    (n - 1) * columns + j, (n - 1) * columns + j - 1};
            if (halves == FULL_SQUARE_HALVES) {
                visit(at[full[0][0]], at[full[0][1]], at[full[0][2]]);
                visit(at[full[1][0]], at[full[1][1]], at[full[1][2]]);
                continue;
            }
            uint8_t triangles[4][3];
            const int count = square_triangles(halves, terrain.clockwise, triangles);
            for (int t = 0; t < count; ++t)
                visit(at[triangles[t][0]], at[triangles[t][1]], at[triangles[t][2]]);
        }
    }
}

// The halves byte of a square whose corners pp, pc, cp, cc are covered as given, as the tool
// cuts it: all four covered, the full square; three, the one triangle through them; else none.
uint8_t square_halves_of_cover(bool pp, bool pc, bool cp, bool cc);

// One triangle as a half of a square: the square's lowest sample (j, n), that is its pp, and
// the corner that the triangle leaves out. valid is false when the triangle is no such half.
struct SquareHalf {
    bool valid = false;
    uint32_t j = 0, n = 0;
    int missing = 0;
};

// The triangle of samples s[0], s[1], s[2] of a grid of `columns` columns and `samples`
// samples as a half of a square. Inline: it runs for every triangle of a room.
inline SquareHalf square_half_of(const uint32_t* triangle, uint32_t columns, uint64_t samples)
{
    uint32_t s[3] = {triangle[0], triangle[1], triangle[2]};
    if (s[0] >= samples || s[1] >= samples || s[2] >= samples) return {};
    // In increasing order, by three exchanges: std::sort's general loop cost more than the
    // rest of this function.
    if (s[0] > s[1]) std::swap(s[0], s[1]);
    if (s[1] > s[2]) std::swap(s[1], s[2]);
    if (s[0] > s[1]) std::swap(s[0], s[1]);
    // The lowest sample is the square's pp, or its pc when pp is the corner left out; the
    // others lie one sample and one row on.
    const uint32_t c = columns, j = s[0] % c, n = s[0] / c;
    const uint32_t o1 = s[1] - s[0], o2 = s[2] - s[0];
    SquareHalf half{true, j, n, CORNER_PP};
    if (o1 == 1 && o2 == c && j + 1 < c) half.missing = CORNER_CC;
    else if (o1 == 1 && o2 == c + 1 && j + 1 < c) half.missing = CORNER_CP;
    else if (o1 == c && o2 == c + 1 && j + 1 < c) half.missing = CORNER_PC;
    else if (o1 == c - 1 && o2 == c && j >= 1) half.j = j - 1;
    else return {};
    return half;
}
