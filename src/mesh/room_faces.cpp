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

// The decimal digits of a positive whole number, counted down one at a time: a row's corner
// numbers are consecutive, and counting down mostly changes one digit.
struct Digits {
    char text[8];   // a room has at most 65536 samples: at most five digits
    size_t length;
};

Digits digits_of(int32_t value)
{
    Digits digits{};
    digits.length = size_t(std::to_chars(digits.text, digits.text + 8, value).ptr - digits.text);
    return digits;
}

// `digits` holds a number of 2 or more.
void count_down(Digits* digits)
{
    size_t k = digits->length;
    while (digits->text[--k] == '0') digits->text[k] = '9';
    --digits->text[k];
    if (digits->text[0] == '0') {  // 10 became 09: one digit fewer
        --digits->length;
        std::memmove(digits->text, digits->text + 1, digits->length);
    }
}

// The text " -k/-k" of a corner numbered -k. Each copy of the digits copies their whole slot
// and keeps their length, as put_piece does.
void format_corner(const Digits& magnitude, TextPiece* corner)
{
    const size_t length = magnitude.length;
    std::memcpy(corner->text, " -", 2);
    std::memcpy(corner->text + 2, magnitude.text, sizeof magnitude.text);
    std::memcpy(corner->text + 2 + length, "/-", 2);
    std::memcpy(corner->text + 4 + length, magnitude.text, sizeof magnitude.text);
    corner->length = 4 + 2 * length;
}

// The corner texts of sample row `row`: sample (row, j) is number
// row * row_length + j - vertex_count, for vertex and texture coordinate alike, always negative.
void format_corner_row(int row, int row_length, int vertex_count, TextPiece* corners)
{
    Digits magnitude = digits_of(vertex_count - row * row_length);
    format_corner(magnitude, &corners[0]);
    for (int j = 1; j < row_length; ++j) {
        count_down(&magnitude);
        format_corner(magnitude, &corners[j]);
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

void write_room_faces(TextBuffer* geometry, const uint8_t* occupancy, int row_length,
                      int sample_rows, int vertex_count, const TerrainOptions& options)
{
    const int winding = options.clockwise != 0 ? 1 : 0;
    // Every sample is a corner of up to four squares, in this row of squares and the next:
    // its text is formatted once, with its row, and kept while the next row needs it. Static,
    // so that the bytes of a slot past its text are set (to 0) before they are ever copied.
    static TextPiece corner_rows[2][MAX_ROW_LENGTH];
    TextPiece* previous_corners = corner_rows[0];
    TextPiece* current_corners = corner_rows[1];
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
