#include "room_faces.h"

namespace {

// The corners of square (n, j): its row is the current n or the previous n - 1, its column the
// current j or the previous j - 1.
enum Corner { CC, CP, PC, PP };

struct Triangle {
    Corner corners[3];
};

// A fully occupied square is split along its diagonal from pp to cc, by winding:
// FULL_SQUARE[clockwise][k] is the k-th triangle.
constexpr Triangle FULL_SQUARE[2][2] = {
    {{{CC, PC, PP}}, {{PP, CP, CC}}},
    {{{PP, PC, CC}}, {{CC, CP, PP}}},
};

// A square with one empty corner gets the one triangle through the other three:
// ONE_EMPTY_CORNER[clockwise][empty corner].
constexpr Triangle ONE_EMPTY_CORNER[2][4] = {
    {{{PP, CP, PC}}, {{PP, CC, PC}}, {{PP, CP, CC}}, {{PC, CP, CC}}},
    {{{PP, PC, CP}}, {{PP, PC, CC}}, {{PP, CC, CP}}, {{PC, CC, CP}}},
};

void append_face(TextBuffer* geometry, const Triangle& triangle, const int32_t (&numbers)[4])
{
    reserve_line(geometry);
    append_text(geometry, "f");
    for (Corner corner : triangle.corners) {
        append_text(geometry, " ");
        append_integer(geometry, numbers[corner]);
        append_text(geometry, "/");
        append_integer(geometry, numbers[corner]);
    }
    append_text(geometry, "\n");
}

}  // namespace

void write_room_faces(TextBuffer* geometry, const uint8_t* occupancy, int row_length,
                      int sample_rows, int vertex_count, const TerrainOptions& options)
{
    const int winding = options.clockwise != 0 ? 1 : 0;
    for (int n = 1; n < sample_rows; ++n) {
        const uint8_t* current_row = occupancy + n * row_length;
        const uint8_t* previous_row = current_row - row_length;
        for (int j = 1; j < row_length; ++j) {
            const bool occupied[4] = {current_row[j] != 0, current_row[j - 1] != 0,
                                      previous_row[j] != 0, previous_row[j - 1] != 0};
            const int count = occupied[CC] + occupied[CP] + occupied[PC] + occupied[PP];
            if (count < 3) continue;

            const int32_t cc = n * row_length + j - vertex_count;
            const int32_t numbers[4] = {cc, cc - 1, cc - row_length, cc - row_length - 1};
            if (count == 4) {
                append_face(geometry, FULL_SQUARE[winding][0], numbers);
                append_face(geometry, FULL_SQUARE[winding][1], numbers);
                continue;
            }
            int empty = CC;
            while (occupied[empty]) ++empty;
            append_face(geometry, ONE_EMPTY_CORNER[winding][empty], numbers);
        }
    }
}
