// Icons and cursors as users make them: pictures written as PNG files and packed by icotool,
// then converted by the tool and read back by the OBJ loading library.
#include "obj_loading.h"
#include "png_file.h"
#include "text_lines.h"
#include "tool_run.h"
#include "tool_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// A picture as an icon maker sees it, rows from the top of the picture down.
struct Picture {
    int width;
    int height;
    std::vector<uint32_t> pixels;  // top row first

    uint32_t at_stored_row(int column, int stored_row) const
    {
        // A bitmap stores the bottom row of the picture first.
        return pixels[size_t(height - 1 - stored_row) * size_t(width) + size_t(column)];
    }
};

// `pixel(column, row)` gives the bgra() word of each pixel, row 0 being the top row.
template <typename Pixel>
Picture draw(int width, int height, Pixel pixel)
{
    Picture picture{width, height, {}};
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) picture.pixels.push_back(pixel(column, row));
    return picture;
}

// Alpha from 1 to 255 over the picture, with a transparent (black) pond: icotool keeps such a
// picture at 32 bits per pixel.
Picture hillside(int width, int height)
{
    return draw(width, height, [=](int x, int y) {
        const int dx = 2 * x - width / 2, dy = 2 * y - height / 2;
        if (dx * dx + dy * dy < 5) return bgra(0, 0, 0, 0);
        return bgra(uint8_t(7 * y), uint8_t(255 - 5 * x), uint8_t(3 * x + 2 * y),
                    uint8_t(1 + (x * 37 + y * 91) % 255));
    });
}

// Writes `picture` to the file `name` in `dir`.
void write_png(const TempDir& dir, const std::string& name, const Picture& picture)
{
    write_file(dir / name, png_file(picture.width, picture.height, picture.pixels));
}

// Runs icotool in `dir`; the fixture is unusable when it fails.
void icotool(const TempDir& dir, const std::vector<std::string>& arguments)
{
    std::vector<std::string> command = {ICOTOOL};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const ToolRun run = run_program(dir.path, command);
    ASSERT_EQ(run.status, 0) << run.err;
}

// Entry `index` of the icon file `icon`, as the file's format defines it: where its image data
// lies, and whether that data is a bitmap (its first word, the header size, is below a PNG
// stream's signature) and of what depth.
struct StoredEntry {
    int width, height;
    uint32_t data_offset;
    bool bitmap;
    uint32_t pixel_offset;  // for a bitmap, after its header; else the data's offset
    int depth;
};

std::vector<StoredEntry> stored_entries(const std::string& icon)
{
    auto byte = [&](size_t at) -> uint32_t { return at < icon.size() ? uint8_t(icon[at]) : 0; };
    auto word = [&](size_t at) { return byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16 | byte(at + 3) << 24; };
    std::vector<StoredEntry> entries;
    for (uint32_t i = 0; i < byte(4); ++i) {
        const size_t at = ICON_HEADER_SIZE + DIRECTORY_ENTRY_SIZE * i;
        StoredEntry entry{byte(at) == 0 ? 256 : int(byte(at)), byte(at + 1) == 0 ? 256 : int(byte(at + 1)),
                          word(at + 12), false, 0, 0};
        const uint32_t header_size = word(entry.data_offset);
        entry.bitmap = header_size < 0x474E5000;
        entry.pixel_offset = entry.bitmap ? entry.data_offset + header_size : entry.data_offset;
        entry.depth = entry.bitmap ? int(byte(entry.data_offset + 14)) : 0;
        entries.push_back(entry);
    }
    return entries;
}

// The listing the tool prints for `entries` of a file whose images all lie wholly inside it:
// a 32-bit bitmap is viable, anything else not.
std::string expected_listing(const std::vector<StoredEntry>& entries)
{
    std::string listing = LISTING_START;
    for (size_t i = 0; i < entries.size(); ++i) {
        const StoredEntry& entry = entries[i];
        char line[96];
        if (entry.depth == 32)
            std::snprintf(line, sizeof line, "\n\tImage %zu\toffset: %8X\twidth: %X\theight: %X",
                          i + 1, entry.pixel_offset, unsigned(entry.width), unsigned(entry.height));
        else
            std::snprintf(line, sizeof line, "\n\tImage %zu\toffset: %8X\t-Not Viable", i + 1,
                          entry.pixel_offset);
        listing += line;
    }
    return listing + EXTRACTION;
}

// The geometry file `name` in `dir` (one room, default scale) is `picture`, sample by sample:
// the loader's vertex k and colour line k belong to stored row k / width, column k % width,
// placed relative to the origin and lifted by the pixel's alpha.
void expect_terrain_of(const TempDir& dir, const std::string& name, const Picture& picture,
                       int origin_x, int origin_y)
{
    SCOPED_TRACE(name);
    const LoadedObj obj = load_obj(dir / name);
    ASSERT_TRUE(obj.ok) << obj.error;
    EXPECT_EQ(obj.error, "");
    const size_t samples = size_t(picture.width) * size_t(picture.height);
    ASSERT_EQ(obj.attrib.vertices.size(), 3 * samples);
    std::string material = name;
    material.replace(material.size() - 4, 4, ".mtl");
    const std::vector<std::string> colours = lines_starting(read_file(dir / material), "Kd ");
    ASSERT_EQ(colours.size(), samples);

    int mismatches = 0;
    for (size_t k = 0; k < samples; ++k) {
        const int row = int(k) / picture.width, column = int(k) % picture.width;
        const uint32_t word = picture.at_stored_row(column, row);
        const float* v = &obj.attrib.vertices[3 * k];
        const bool same = v[0] == float(16 * (column - origin_x)) &&
                          v[1] == float(int(word >> 24) - 127) &&
                          v[2] == float(16 * (row - origin_y)) && colours[k] == colour_line(word);
        if (!same && mismatches++ == 0)
            ADD_FAILURE() << "sample " << k << " (stored row " << row << ", column " << column
                          << "): v " << v[0] << " " << v[1] << " " << v[2] << ", " << colours[k];
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(Icotool, IconWithSeveralSizes)
{
    const TempDir dir;
    const Picture big = hillside(16, 16), mid = hillside(8, 8), small = hillside(5, 3);
    // Two opaque colours only: icotool stores this one as a bitmap of 1 bit per pixel.
    const Picture flat = draw(4, 4, [](int x, int y) {
        return (x + y) % 2 ? bgra(0, 0, 255, 255) : bgra(255, 255, 255, 255);
    });
    write_png(dir, "big.png", big);
    write_png(dir, "flat.png", flat);
    write_png(dir, "mid.png", mid);
    write_png(dir, "small.png", small);
    icotool(dir, {"-c", "-o", "sizes.ico", "big.png", "flat.png", "mid.png", "small.png"});
    // What the checks below rely on: icotool kept the three pictures with alpha as 32-bit
    // bitmaps, in the order given. (It stores the two-colour one at fewer bits, which the tool
    // lists as not viable.)
    const std::vector<StoredEntry> entries = stored_entries(read_file(dir / "sizes.ico"));
    ASSERT_EQ(entries.size(), 4u);
    for (size_t i : {0, 2, 3}) ASSERT_EQ(entries[i].depth, 32) << "entry " << i;

    const ToolRun run = run_tool(dir.path, {"sizes.ico"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, expected_listing(entries));
    Names expected_files = {"big.png", "flat.png", "mid.png", "sizes.ico", "small.png"};
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].depth != 32) continue;
        expected_files.push_back("sizes_" + std::to_string(i) + ".obj");
        expected_files.push_back("sizes_" + std::to_string(i) + ".mtl");
    }
    std::sort(expected_files.begin(), expected_files.end());
    EXPECT_EQ(list_files(dir.path), expected_files);
    expect_terrain_of(dir, "sizes_0.obj", big, 8, 8);
    expect_terrain_of(dir, "sizes_2.obj", mid, 4, 4);
    expect_terrain_of(dir, "sizes_3.obj", small, 2, 1);
}

TEST(Icotool, IconWithAPngEntry)
{
    const TempDir dir;
    const Picture small = hillside(5, 3);
    write_png(dir, "small.png", small);
    write_png(dir, "large.png", hillside(48, 48));
    icotool(dir, {"-c", "-o", "mixed.ico", "small.png", "--raw=large.png"});
    // What the test relies on: a 32-bit bitmap, then an entry whose data is a PNG stream.
    const std::string icon = read_file(dir / "mixed.ico");
    const std::vector<StoredEntry> entries = stored_entries(icon);
    ASSERT_EQ(entries.size(), 2u);
    ASSERT_EQ(entries[0].depth, 32);
    ASSERT_EQ(icon.substr(entries[1].data_offset, 8), std::string("\x89PNG\r\n\x1A\n", 8));

    const ToolRun run = run_tool(dir.path, {"mixed.ico"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, expected_listing(entries));
    EXPECT_EQ(list_files(dir.path),
              (Names{"large.png", "mixed.ico", "mixed_0.mtl", "mixed_0.obj", "small.png"}));
    expect_terrain_of(dir, "mixed_0.obj", small, 2, 1);
}

TEST(Icotool, CursorFileWholeOutput)
{
    const TempDir dir;
    // Top row: red, green, blue; bottom row: white, black, grey; alpha 255 to 250.
    const Picture arrow{3, 2,
                        {bgra(0, 0, 255, 255), bgra(0, 255, 0, 254), bgra(255, 0, 0, 253),
                         bgra(255, 255, 255, 252), bgra(0, 0, 0, 251), bgra(51, 51, 51, 250)}};
    write_png(dir, "arrow.png", arrow);
    icotool(dir,
            {"-c", "--cursor", "--hotspot-x=2", "--hotspot-y=1", "-o", "arrow.cur", "arrow.png"});

    const std::vector<StoredEntry> entries = stored_entries(read_file(dir / "arrow.cur"));
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_EQ(entries[0].depth, 32);

    const ToolRun run = run_tool(dir.path, {"arrow.cur"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, expected_listing(entries));
    // Origin (2, 1): the vertex at x 0, z 0 is column 2 of stored row 1, the top row's blue.
    EXPECT_EQ(read_file(dir / "arrow.cur_0.obj"), GEOMETRY_HEADER +
                                                      "mtllib arrow.cur_0.mtl\n"
                                                      "usemtl local1\n"
                                                      "o room_1\n"
                                                      "v -32.000000 125.000000 -16.000000\n"
                                                      "v -16.000000 124.000000 -16.000000\n"
                                                      "v 0.000000 123.000000 -16.000000\n"
                                                      "v -32.000000 128.000000 0.000000\n"
                                                      "v -16.000000 127.000000 0.000000\n"
                                                      "v 0.000000 126.000000 0.000000\n"
                                                      "vt 0.000000 0.000000\n"
                                                      "vt 64.000000 0.000000\n"
                                                      "vt 128.000000 0.000000\n"
                                                      "vt 0.000000 128.000000\n"
                                                      "vt 64.000000 128.000000\n"
                                                      "vt 128.000000 128.000000\n"
                                                      "f -2/-2 -5/-5 -6/-6\n"
                                                      "f -6/-6 -3/-3 -2/-2\n"
                                                      "f -1/-1 -4/-4 -5/-5\n"
                                                      "f -5/-5 -2/-2 -1/-1\n");
    EXPECT_EQ(read_file(dir / "arrow.cur_0.mtl"), MATERIAL_HEADER +
                                                      "newmtl local1\n"
                                                      "Kd 1.000000 1.000000 1.000000\n"
                                                      "Kd 0.000000 0.000000 0.000000\n"
                                                      "Kd 0.200000 0.200000 0.200000\n"
                                                      "Kd 1.000000 0.000000 0.000000\n"
                                                      "Kd 0.000000 1.000000 0.000000\n"
                                                      "Kd 0.000000 0.000000 1.000000\n");
}

TEST(Icotool, CursorHotspotIsTheTerrainOrigin)
{
    const Picture pointer = hillside(6, 5);
    // icotool stores the hotspot as given, counted from the top of the picture, while the tool
    // takes it as a column and a stored row, which run from the bottom up.
    const std::pair<int, int> hotspots[] = {{0, 0}, {5, 4}, {1, 3}, {4, 0}, {3, 2}};
    for (const auto& [x, y] : hotspots) {
        SCOPED_TRACE("hotspot " + std::to_string(x) + ", " + std::to_string(y));
        const TempDir dir;
        write_png(dir, "pointer.png", pointer);
        icotool(dir, {"-c", "--cursor", "--hotspot-x=" + std::to_string(x),
                      "--hotspot-y=" + std::to_string(y), "-o", "pointer.cur", "pointer.png"});
        ASSERT_EQ(run_tool(dir.path, {"pointer.cur"}).status, 0);
        expect_terrain_of(dir, "pointer.cur_0.obj", pointer, x, y);
    }
}

}  // namespace
