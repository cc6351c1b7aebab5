#include "room_faces.h"

#include <charconv>
#include <cstring>
#include <utility>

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

// The tens of a corner's magnitude as decimal text, empty below 10.
struct Tens {
    char text[8];  // a room has at most 65536 samples: at most four digits
    size_t length;
};

Tens tens_of(uint32_t magnitude)
{
    Tens tens{};
    if (magnitude < 10) return tens;
    const char* end = std::to_chars(tens.text, tens.text + sizeof tens.text, magnitude / 10).ptr;
    tens.length = size_t(end - tens.text);
    return tens;
}

// The text " -k/-k" of a corner numbered -k, k being `tens` and then `units`. The tens are
// copied by their whole slot, as put_piece does.
void format_corner(const Tens& tens, char units, TextPiece* corner)
{
    char* text = corner->text;
    const size_t length = tens.length;
    std::memcpy(text, " -", 2);
    std::memcpy(text + 2, tens.text, sizeof tens.text);
    text[2 + length] = units;
    std::memcpy(text + 3 + length, "/-", 2);
    std::memcpy(text + 5 + length, tens.text, sizeof tens.text);
    text[5 + 2 * length] = units;
    corner->length = 6 + 2 * length;
}

// The corner texts of sample row `row`: sample (row, j) is number
// row * row_length + j - vertex_count, for vertex and texture coordinate alike, always negative.
// Along a row the magnitudes count down by one, so their tens change at every tenth sample
// only: just those are converted.
void format_corner_row(int row, int row_length, int vertex_count, TextPiece* corners)
{
    uint32_t magnitude = uint32_t(vertex_count - row * row_length);
    Tens tens = tens_of(magnitude);
    for (int j = 0; j < row_length; ++j, --magnitude) {
        if (j > 0 && magnitude % 10 == 9) tens = tens_of(magnitude);
        format_corner(tens, char('0' + magnitude % 10), &corners[j]);
    }
}

void append_face(TextBuffer* geometry, const Triangle& triangle,
                 const TextPiece* const (&corners)[4])
{
    char* out = put_text(start_line(geometry), "f");
    for (Corner corner : triangle.corners) out = put_piece(out, *corners[corner]);
    end_line(geometry, put_text(out, "\n"));
}

}  // namespace

void write_room_faces(TextBuffer* geometry, CornerRows* corner_rows, const uint8_t* occupancy,
                      int row_length, int sample_rows, int vertex_count,
                      const TerrainOptions& options)
{
    const int winding = options.clockwise != 0 ? 1 : 0;
    TextPiece* previous_corners = corner_rows->rows[0];
    TextPiece* current_corners = corner_rows->rows[1];
    if (sample_rows > 1) format_corner_row(0, row_length, vertex_count, previous_corners);
    for (int n = 1; n < sample_rows; ++n) {
        format_corner_row(n, row_length, vertex_count, current_corners);
        const uint8_t* current_row = occupancy + n * row_length;
        const uint8_t* previous_row = current_row - row_length;
        for (int j = 1; j < row_length; ++j) {
            const bool occupied[4] = {current_row[j] != 0, current_row[j - 1] != 0,
                                      previous_row[j] != 0, previous_row[j - 1] != 0};
            const int count = occupied[CC] + occupied[CP] + occupied[PC] + occupied[PP];
            if (count < 3) continue;

            const TextPiece* const corners[4] = {&current_corners[j], &current_corners[j - 1],
                                                 &previous_corners[j], &previous_corners[j - 1]};
            if (count == 4) {
                append_face(geometry, FULL_SQUARE[winding][0], corners);
                append_face(geometry, FULL_SQUARE[winding][1], corners);
                continue;
            }
            int empty = CC;
            while (occupied[empty]) ++empty;
            append_face(geometry, ONE_EMPTY_CORNER[winding][empty], corners);
        }
        std::swap(previous_corners, current_corners);
    }
}
