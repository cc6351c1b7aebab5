/*
 * Feeds small alpha grids to the face writer and compares the exact text it produces. A helper
 * collects that text through a buffer over a temporary file. The cases cover which corners of a
 * square give triangles, the order of the corners in either winding, and the negative numbers that
 * count samples back from the last one.
 */
#include "child_process.h"
#include "room_faces.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The face lines of one room of `rows` x `columns` samples with the given alpha bytes.
std::string faces(const std::vector<uint8_t>& alpha, int columns, int rows, bool clockwise)
{
    FILE* file = std::tmpfile();
    auto buffer = std::make_unique<TextBuffer>();
    start_text(buffer.get(), file);
    TerrainOptions options;
    options.clockwise = clockwise ? 1 : 0;
    auto corner_rows = std::make_unique<CornerRows>();
    write_room_faces(buffer.get(), corner_rows.get(), alpha.data(), columns, rows, columns * rows,
                     options);
    // Text may still be waiting in the buffer, so it has to reach the file before the file is read
    // back.
    flush_text(buffer.get());
    return read_and_close(file);
}

TEST(RoomFaces, TwoByTwoTableInBothWindings)
{
    // Samples in order (0,0) pp, (0,1) pc, (1,0) cp, (1,1) cc: numbers -4, -3, -2, -1.
    struct Case {
        std::vector<uint8_t> alpha;
        const char* counter_clockwise;
        const char* clockwise;
    };
    // Four nonzero corners give two triangles sharing the pp to cc diagonal, three give one, and
    // fewer give none. An alpha of 1 counts as much as 9. Clockwise lines name the same corners in
    // the opposite turn: -3 -2 -1 becomes -3 -1 -2.
    const Case cases[] = {
        {{9, 9, 9, 9}, "f -1/-1 -3/-3 -4/-4\nf -4/-4 -2/-2 -1/-1\n",
         "f -4/-4 -3/-3 -1/-1\nf -1/-1 -2/-2 -4/-4\n"},
        {{0, 9, 9, 9}, "f -3/-3 -2/-2 -1/-1\n", "f -3/-3 -1/-1 -2/-2\n"},
        {{9, 0, 9, 9}, "f -4/-4 -2/-2 -1/-1\n", "f -4/-4 -1/-1 -2/-2\n"},
        {{9, 9, 0, 9}, "f -4/-4 -1/-1 -3/-3\n", "f -4/-4 -3/-3 -1/-1\n"},
        {{9, 9, 9, 0}, "f -4/-4 -2/-2 -3/-3\n", "f -4/-4 -3/-3 -2/-2\n"},
        {{1, 1, 1, 1}, "f -1/-1 -3/-3 -4/-4\nf -4/-4 -2/-2 -1/-1\n",
         "f -4/-4 -3/-3 -1/-1\nf -1/-1 -2/-2 -4/-4\n"},
        {{0, 0, 9, 9}, "", ""},
        {{0, 9, 9, 0}, "", ""},
        {{0, 0, 0, 0}, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(faces(c.alpha, 2, 2, false), c.counter_clockwise);
        EXPECT_EQ(faces(c.alpha, 2, 2, true), c.clockwise);
    }
}

TEST(RoomFaces, CheckerboardAndThinRoomsHaveNoFaces)
{
    std::vector<uint8_t> checkerboard(36);
    // Neighbours alternate between 0 and 200, so every square has just two nonzero corners, on a
    // diagonal, one short of a triangle.
    for (int k = 0; k < 36; ++k) checkerboard[size_t(k)] = uint8_t((k / 6 + k % 6) % 2 ? 200 : 0);
    EXPECT_EQ(faces(checkerboard, 6, 6, false), "");
    // A single row or column has no 2 x 2 square at all.
    EXPECT_EQ(faces(std::vector<uint8_t>(7, 255), 7, 1, false), "");
    EXPECT_EQ(faces(std::vector<uint8_t>(7, 255), 1, 7, true), "");
}

TEST(RoomFaces, ThreeByThreeRoomNumbersItsSquaresFromTheEnd)
{
    // Row length 3: square (1, 1) names -5, -6, -8, -9; square (2, 2) names -1, -2, -4, -5.
    std::vector<uint8_t> alpha(9, 255);
    // Sample 4 of 9 has number 4 - 9 = -5. All four squares touch it, so each loses a different
    // corner and keeps one triangle.
    alpha[4] = 0;  // the centre sample is cc of square (1, 1) and pp of square (2, 2)
    EXPECT_EQ(faces(alpha, 3, 3, false), "f -9/-9 -6/-6 -8/-8\n"   // (1,1) without cc
                                         "f -8/-8 -4/-4 -7/-7\n"   // (1,2) without cp
                                         "f -6/-6 -3/-3 -2/-2\n"   // (2,1) without pc
                                         "f -4/-4 -2/-2 -1/-1\n"); // (2,2) without pp
}

}  // namespace
