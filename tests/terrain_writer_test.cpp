/*
 * Tests the terrain writer by turning icon files built in memory into geometry and material text.
 * A test makes pixels, wraps them in an icon or cursor file and passes the bytes through
 * run_writer, which parses them from a temporary file and collects both outputs as strings. Small
 * images are compared with text worked out by hand, such as height as alpha minus 127. The larger
 * sweep runs the plain writer and the tool's writer on the same bytes and options and wants equal
 * text.
 */
#include "child_process.h"
#include "icon_builder.h"
#include "icon_reader.h"
#include "plain_writer.h"
#include "terrain_writer.h"
#include "text_lines.h"
#include "tool_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The two texts of one run, held as strings so that the streams are already closed when a test
// looks at them.
struct Terrain {
    std::string geometry;
    std::string material;
};

using Writer = void (*)(FILE*, FILE*, FILE*, const ImageEntry*, const TerrainOptions*);

// The tool must write exactly what the plain writer writes, and every sample it reads inside
// the image must arrive whole.
void plain_terrain_checked(FILE* input, FILE* geometry, FILE* material, const ImageEntry* entry,
                           const TerrainOptions* options)
{
    // The expectation sits in this wrapper because a Writer returns nothing: the plain writer's
    // result would otherwise be lost when it is called through the pointer.
    EXPECT_EQ(plain_terrain(input, geometry, material, entry, options), 0);
}

// Writes image `index` of the icon `bytes` with `writer`, after the driver's geometry header.
Terrain run_writer(Writer writer, const Bytes& bytes, const TerrainOptions& options, int index = 0)
{
    FILE* input = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), input);
    const IconHeader header = read_icon_header(input);
    // The entry array is sized from the header's count, so the header must be read before the
    // entries.
    std::vector<ImageEntry> entries(size_t(header.count), ImageEntry{});
    read_image_entries(input, entries.data(), header.count, header.type);
    // The use of at() stops a test that asks for an image the file does not hold, before the
    // unchecked index below is reached. The entry must also have been marked viable by the reader,
    // since the writer is handed it as it stands.
    EXPECT_EQ(entries.at(size_t(index)).viable, 1);
    FILE* geometry = std::tmpfile();
    FILE* material = std::tmpfile();
    writer(input, geometry, material, &entries[size_t(index)], &options);
    std::fclose(input);
    return Terrain{read_and_close(geometry), read_and_close(material)};
}

Terrain terrain(const Bytes& bytes, const TerrainOptions& options, int index = 0)
{
    return run_writer(write_obj_terrain, bytes, options, index);
}

TerrainOptions with_rooms(int rooms)
{
    TerrainOptions options;
    // This is the number of rooms along one side, so 2 gives four rooms and 4 gives sixteen. The
    // other options keep their defaults.
    options.rooms = rooms;
    return options;
}

std::vector<uint32_t> random_pixels(int width, int height, unsigned seed, int hole_percent)
{
    // The standard fixes the sequence of mt19937 for a given seed, and the remainder below avoids
    // the library's distributions, whose results may differ. A failing case therefore comes back
    // with the same pixels everywhere.
    std::mt19937 random(seed);
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (uint32_t& pixel : pixels) {
        pixel = random();
        // Clearing the top byte sets alpha to 0 and keeps the colour, so a hole still has a colour
        // to be written. The draw is made for every pixel, so the hole share does not change the
        // colours that a seed gives. A share of 0 can still leave an alpha that is 0 by chance.
        if (int(random() % 100) < hole_percent) pixel &= 0x00FFFFFF;
    }
    return pixels;
}

TEST(TerrainWriter, TwoByTwoIconWholeOutput)
{
    // Stored rows bottom first; the icon's origin is (1, 1).
    const std::vector<uint32_t> pixels = {bgra(0x00, 0x80, 0xFF, 0xFF), bgra(0, 0, 0, 1),
                                          bgra(255, 255, 255, 127), bgra(51, 102, 153, 200)};
    // With the default scale of 16, column 0 lies at (0 - 1) * 16 = -16. Alpha 255 gives height
    // 128, and alpha 200 gives 73. Colours are written red first as parts of 255, so a green of
    // 0x80 becomes 128 / 255 = 0.501961.
    const Terrain out = terrain(icon_file(1, {icon_bitmap(2, 2, pixels)}), TerrainOptions{});
    EXPECT_EQ(out.material, MATERIAL_HEADER +
                                "newmtl local1\n"
                                "Kd 1.000000 0.501961 0.000000\n"
                                "Kd 0.000000 0.000000 0.000000\n"
                                "Kd 1.000000 1.000000 1.000000\n"
                                "Kd 0.600000 0.400000 0.200000\n");
    // Faces count back from the latest vertex: -4 and -3 are the first row, -2 and -1 the second.
    // Both triangles share the diagonal from -4 to -1, and their corner order matters as much as
    // their corners.
    EXPECT_EQ(out.geometry,
              "usemtl local1\n"
              "o room_1\n"
              "v -16.000000 128.000000 -16.000000\n"
              "v 0.000000 -126.000000 -16.000000\n"
              "v -16.000000 0.000000 0.000000\n"
              "v 0.000000 73.000000 0.000000\n"
              "vt 0.000000 0.000000\n"
              "vt 128.000000 0.000000\n"
              "vt 0.000000 128.000000\n"
              "vt 128.000000 128.000000\n"
              "f -1/-1 -3/-3 -4/-4\n"
              "f -4/-4 -2/-2 -1/-1\n");
}

TEST(TerrainWriter, FourByFourOneRoom)
{
    const Terrain out = terrain(icon_file(1, {icon_bitmap(4, 4, random_pixels(4, 4, 1, 0))}),
                                TerrainOptions{});
    const std::vector<std::string> vertices = lines_starting(out.geometry, "v ");
    ASSERT_EQ(vertices.size(), 16u);
    // The origin of a 4 x 4 icon is (2, 2), so the places are (0 - 2) * 16 to (3 - 2) * 16. The
    // same list serves x, by k % 4, and z, by k / 4.
    const char* along[] = {"-32.000000", "-16.000000", "0.000000", "16.000000"};
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(vertices[size_t(k)].find(std::string("v ") + along[k % 4] + " "), 0u) << k;
        EXPECT_EQ(vertices[size_t(k)].substr(vertices[size_t(k)].rfind(' ') + 1), along[k / 4]);
    }
    const std::vector<std::string> texture = lines_starting(out.geometry, "vt ");
    ASSERT_EQ(texture.size(), 16u);
    // Four samples span three steps, so one step is 128 / 3 = 42.666667 and the last sample lands
    // on 128 exactly.
    EXPECT_EQ(texture[1], "vt 42.666667 0.000000");
    EXPECT_EQ(texture[6], "vt 85.333333 42.666667");
    EXPECT_EQ(texture[15], "vt 128.000000 128.000000");
    EXPECT_EQ(lines_starting(out.material, "Kd ").size(), 16u);
}

TEST(TerrainWriter, FourByFourFourRoomsShareEdgesAndReachPastTheImage)
{
    std::vector<uint32_t> pixels(16);
    // Blue and alpha both name the pixel, so a wrong sample shows in the colour as well as the
    // height. Pixel 2 has alpha 102 and so height -25.
    for (int p = 0; p < 16; ++p) pixels[size_t(p)] = bgra(uint8_t(p), 0, 0, uint8_t(100 + p));
    // The mask after the pixels is not zero: a sample past the pixel array must not read it.
    const Terrain out = terrain(icon_file(1, {with_mask_bytes(icon_bitmap(4, 4, pixels), 0xA5)}),
                                with_rooms(2));
    EXPECT_EQ(lines_starting(out.geometry, "o "),
              (std::vector<std::string>{"o room_1", "o room_2", "o room_3", "o room_4"}));
    EXPECT_EQ(lines_starting(out.material, "newmtl "),
              (std::vector<std::string>{"newmtl local1", "newmtl local2", "newmtl local3",
                                        "newmtl local4"}));
    const std::vector<std::string> vertices = lines_starting(out.geometry, "v ");
    // Each of the four rooms has 4 / 2 + 1 = 3 samples a side, the extra one being the edge shared
    // with the next room: 4 * 9 = 36 vertices.
    ASSERT_EQ(vertices.size(), 36u);
    // Room 1's last column is image column 2, room 2's first; room 2's last is column 4,
    // outside the image: alpha 0, black.
    EXPECT_EQ(vertices[2], "v 0.000000 -25.000000 -32.000000");   // pixel 2
    EXPECT_EQ(vertices[9], "v 0.000000 -25.000000 -32.000000");   // room 2, sample (0, 0)
    EXPECT_EQ(vertices[11], "v 32.000000 -127.000000 -32.000000");
    const std::vector<std::string> colours = lines_starting(out.material, "Kd ");
    EXPECT_EQ(colours[11], "Kd 0.000000 0.000000 0.000000");
    // Room 3's sample rows are stored rows 2, 3 and 4; row 4 lies past the image.
    EXPECT_EQ(vertices[18], "v -32.000000 -19.000000 0.000000");  // pixel 8
    EXPECT_EQ(vertices[24], "v -32.000000 -127.000000 32.000000");
    EXPECT_EQ(colours[24], "Kd 0.000000 0.000000 0.000000");
    const std::vector<std::string> texture = lines_starting(out.geometry, "vt ");
    // Texture coordinates start again in each room and span it wholly, so the middle of nine
    // samples is at half of 128.
    EXPECT_EQ(texture[4], "vt 64.000000 64.000000");
    EXPECT_EQ(texture[8], "vt 128.000000 128.000000");
    // The square (1, 1) of every room names -5, -6, -8 and -9.
    EXPECT_EQ(lines_starting(out.geometry, "f ")[0], "f -5/-5 -8/-8 -9/-9");
}

TEST(TerrainWriter, BandStartingInsideAStoredRow)
{
    // 8 x 6 with 4 rooms: B = 12, so band 1 starts at pixel 12, inside stored row 1.
    std::vector<uint32_t> pixels(48);
    // Alpha is the pixel number plus one, which keeps every pixel inside the image apart from the
    // transparent samples outside it. Pixel 12 has alpha 13 and height -114.
    for (int p = 0; p < 48; ++p) pixels[size_t(p)] = bgra(0, 0, 0, uint8_t(p + 1));
    const Terrain out = terrain(icon_file(1, {with_mask_bytes(icon_bitmap(8, 6, pixels), 0xA5)}),
                                with_rooms(4));
    const std::vector<std::string> vertices = lines_starting(out.geometry, "v ");
    // A room here has 8 / 4 + 1 = 3 columns and, with 6 / 4 rounded down, 1 + 1 = 2 rows.
    ASSERT_EQ(vertices.size(), 16u * 6u);
    // Room 5, sample (0, 0): placed at column 0, stored row 1; takes pixel 12 (row 1, column 4).
    EXPECT_EQ(vertices[4 * 6], "v -64.000000 -114.000000 -32.000000");
    // Room 16's second sample row starts at pixel 50, past the 48 of the array: black, alpha 0,
    // though the mask bytes follow there.
    EXPECT_EQ(vertices[15 * 6 + 3], "v 32.000000 -127.000000 32.000000");
    // Band 3 starts at pixel 36, the fourth room across adds 6 columns, and the second sample row
    // adds a stored row of 8: 36 + 6 + 8 = 50.
    EXPECT_EQ(lines_starting(out.material, "Kd ")[15 * 6 + 3], "Kd 0.000000 0.000000 0.000000");
}

TEST(TerrainWriter, FaceCountsOfFullyOccupiedRooms)
{
    const Bytes bytes = icon_file(1, {icon_bitmap(16, 16, solid_pixels(16, 16, bgra(1, 1, 1, 1)))});
    // Sixteen samples a side make 15 x 15 squares of two triangles each, 450 in all. Alpha 1 is
    // the lowest value that is not transparent, so this also holds the writer to counting it as
    // occupied.
    EXPECT_EQ(lines_starting(terrain(bytes, TerrainOptions{}).geometry, "f ").size(), 450u);

    // With 2 rooms only room 1 lies wholly inside the image: 2 x 8 x 8 lines.
    const std::string geometry = terrain(bytes, with_rooms(2)).geometry;
    // A room's text begins at its usemtl line, so cutting at the second one leaves just room 1.
    const std::string room_1 = geometry.substr(0, geometry.find("usemtl local2"));
    EXPECT_EQ(lines_starting(room_1, "f ").size(), 128u);
}

TEST(TerrainWriter, NoRoomsBelowOne)
{
    const Bytes bytes = icon_file(1, {icon_bitmap(4, 4, random_pixels(4, 4, 2, 0))});
    // A negative count is the telling input: -2 times -2 is 4, so a writer that went by the
    // product alone would still make rooms.
    const Terrain out = terrain(bytes, with_rooms(-2));
    EXPECT_EQ(out.material, MATERIAL_HEADER);
    EXPECT_EQ(out.geometry, "");
}

TEST(TerrainWriter, MatchesThePlainWriterByteForByte)
{
    // The numbers are plain ints so that the table needs no casts; they are narrowed where the
    // options are filled. Only the cursor row names a type, the others keep 1, an icon.
    struct Case {
        const char* name;
        int width, height, rooms, scale, texture_s, texture_t, clockwise, holes;
        int type = 1;
    };
    const Case cases[] = {
        {"4x4 one room", 4, 4, 1, 16, 128, 128, 0, 25},
        {"4x4 two rooms", 4, 4, 2, 16, 128, 128, 1, 25},
        {"8x6 four rooms", 8, 6, 4, 16, 128, 128, 0, 10},
        {"5x3 two rooms", 5, 3, 2, 16, 128, 128, 0, 10},
        {"negative scale and texture", 6, 5, 1, -7, -16, -2048, 0, 20},
        {"scale at its limits", 3, 3, 1, INT32_MIN, 2048, 16, 1, 0},
        {"checkerboard-free random", 16, 16, 3, 256, 2032, 48, 1, 40},
        {"one pixel wide", 1, 9, 1, 16, 128, 128, 0, 0},
        {"one pixel high", 9, 1, 1, 16, 128, 128, 0, 0},
        {"more rooms than pixels", 3, 5, 7, 16, 128, 128, 0, 0},
        {"all transparent", 7, 7, 2, 16, 128, 128, 0, 100},
        {"cursor with a far hotspot", 6, 6, 2, 9, 128, 128, 0, 20, 2},
        {"256 square, three rooms", 256, 256, 3, 16, 128, 128, 0, 30},
        {"256 by 255, hundred rooms", 256, 255, 100, 16, 128, 128, 1, 30},
    };
    unsigned seed = 7;
    for (const Case& c : cases) {
        // The seed moves on here, so each case has its own pixels, and the mask byte below already
        // uses the next value: the first case draws with 7 and fills its mask with 0x88.
        const std::vector<uint32_t> pixels = random_pixels(c.width, c.height, seed++, c.holes);
        // Mask bytes that are not zero, so that a sample past the pixel array that reads them
        // shows.
        const BuiltImage image = c.type == 2 ? cursor_bitmap(c.width, c.height, pixels, 0xFFF0, 40)
                                             : icon_bitmap(c.width, c.height, pixels);
        const Bytes bytes = icon_file(c.type, {with_mask_bytes(image, uint8_t(0x80 | seed))});
        TerrainOptions options;
        options.rooms = c.rooms;
        options.scale = c.scale;
        options.texture_s = int16_t(c.texture_s);
        options.texture_t = int16_t(c.texture_t);
        options.clockwise = uint8_t(c.clockwise);
        const Terrain expected = run_writer(plain_terrain_checked, bytes, options);
        const Terrain actual = terrain(bytes, options);
        // Comparing inside EXPECT_TRUE keeps a failure to the case's name; EXPECT_EQ would print
        // both texts, which are huge for the 256-wide images.
        EXPECT_TRUE(actual.geometry == expected.geometry) << c.name;
        EXPECT_TRUE(actual.material == expected.material) << c.name;
    }
}

TEST(TerrainWriter, EdgeValuesPrintCleanly)
{
    // One pixel: no square, no face; a single texture coordinate of 0, never "nan".
    const Terrain single = terrain(icon_file(1, {icon_bitmap(1, 1, {bgra(0, 0, 0, 0)})}),
                                   TerrainOptions{});
    EXPECT_EQ(single.geometry, "usemtl local1\no room_1\nv 0.000000 -127.000000 0.000000\n"
                               "vt 0.000000 0.000000\n");

    TerrainOptions negative;
    // A negative extent times column 0 can yield negative zero, which printf shows as -0.000000.
    // The three columns must read 0, -8 and -16, the first without a sign.
    negative.texture_s = -16;
    const Terrain out = terrain(icon_file(1, {icon_bitmap(3, 1, solid_pixels(3, 1, 0))}), negative);
    EXPECT_EQ(lines_starting(out.geometry, "vt "),
              (std::vector<std::string>{"vt 0.000000 0.000000", "vt -8.000000 0.000000",
                                        "vt -16.000000 0.000000"}));
    EXPECT_EQ(out.geometry.find("-0.000000"), std::string::npos);
    EXPECT_EQ(out.geometry.find("nan"), std::string::npos);
}

}  // namespace
