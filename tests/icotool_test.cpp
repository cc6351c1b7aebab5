// Icons and cursors as users make them: pictures written as PNG files and packed by icotool,
// then converted by the tool and read back by the OBJ loading library.
#include "obj_loading.h"
#include "png_file.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

const std::string LISTING_START = "\nDetermining file types...";
const std::string EXTRACTION = "\n\nBeginning extraction...";
const std::string CREDIT = "# c/o vorn-terrain (see README.md in its repository)\n";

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

// The lines of `text` that begin with `start`, without their line ends.
std::vector<std::string> lines_starting(const std::string& text, const std::string& start)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(start, 0) == 0) lines.push_back(line);
    return lines;
}

// The colour line the tool writes for a pixel word, without its line end.
std::string colour_line(uint32_t word)
{
    char line[64];
    std::snprintf(line, sizeof line, "Kd %f %f %f", (word >> 16 & 0xFF) / 255.0,
                  (word >> 8 & 0xFF) / 255.0, (word & 0xFF) / 255.0);
    return line;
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
    EXPECT_EQ(obj.warning, "");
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
    const ToolRun listed = run_program(dir.path, {ICOTOOL, "-l", "sizes.ico"});
    EXPECT_EQ(listed.out,
              "--icon --index=1 --width=16 --height=16 --bit-depth=32 --palette-size=0\n"
              "--icon --index=2 --width=4 --height=4 --bit-depth=1 --palette-size=2\n"
              "--icon --index=3 --width=8 --height=8 --bit-depth=32 --palette-size=0\n"
              "--icon --index=4 --width=5 --height=3 --bit-depth=32 --palette-size=0\n");

    const ToolRun run = run_tool(dir.path, {"sizes.ico"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The directory (6 + 4 x 16 bytes) is followed by each image: a 40-byte header, the
    // 1-bit image's 2-colour palette, the pixels, and a 1-bit mask of rows padded to 4 bytes.
    EXPECT_EQ(run.out, LISTING_START +
                           "\n\tImage 1\toffset:       6E\twidth: 10\theight: 10"
                           "\n\tImage 2\toffset:      4D6\t-Not Viable"
                           "\n\tImage 3\toffset:      526\twidth: 8\theight: 8"
                           "\n\tImage 4\toffset:      66E\twidth: 5\theight: 3" +
                           EXTRACTION);
    EXPECT_EQ(list_files(dir.path),
              (Names{"big.png", "flat.png", "mid.png", "sizes.ico", "sizes_0.mtl", "sizes_0.obj",
                     "sizes_2.mtl", "sizes_2.obj", "sizes_3.mtl", "sizes_3.obj", "small.png"}));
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

    const ToolRun run = run_tool(dir.path, {"mixed.ico"});
    EXPECT_EQ(run.status, 0);
    // The PNG entry is listed with the offset of its stream: 6 + 2 x 16 bytes of header and
    // directory, then the 5 x 3 bitmap (40 + 60 + 12 bytes).
    EXPECT_EQ(run.out, LISTING_START +
                           "\n\tImage 1\toffset:       4E\twidth: 5\theight: 3"
                           "\n\tImage 2\toffset:       96\t-Not Viable" +
                           EXTRACTION);
    const std::string icon = read_file(dir / "mixed.ico");
    EXPECT_EQ(icon.substr(0x96, 8), std::string("\x89PNG\r\n\x1A\n", 8));
    EXPECT_TRUE(icon.substr(0x96) == read_file(dir / "large.png"));  // stored as it was given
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

    const ToolRun run = run_tool(dir.path, {"arrow.cur"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              LISTING_START + "\n\tImage 1\toffset:       3E\twidth: 3\theight: 2" + EXTRACTION);
    // Origin (2, 1): the vertex at x 0, z 0 is column 2 of stored row 1, the top row's blue.
    EXPECT_EQ(read_file(dir / "arrow.cur_0.obj"), "# Sorvakel\n" + CREDIT +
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
    EXPECT_EQ(read_file(dir / "arrow.cur_0.mtl"), "# Sorvakel - Local Material File\n" + CREDIT +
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
    const std::pair<int, int> hotspots[] = {{0, 0}, {5, 4}, {1, 3}, {4, 0}, {3, 2}};
    for (const auto& [x, y] : hotspots) {
        SCOPED_TRACE("hotspot " + std::to_string(x) + ", " + std::to_string(y));
        const TempDir dir;
        write_png(dir, "pointer.png", pointer);
        icotool(dir, {"-c", "--cursor", "--hotspot-x=" + std::to_string(x),
                      "--hotspot-y=" + std::to_string(y), "-o", "pointer.cur", "pointer.png"});
        ASSERT_EQ(run_tool(dir.path, {"pointer.cur"}).status, 0);
        expect_terrain_of(dir, "pointer.cur_0.obj", pointer, x, y);

        // The one vertex at x = 0 and z = 0 is the sample at column x of stored row y. Stored
        // rows run bottom-up, while a hotspot counts from the top of the picture: the origin
        // lies at picture row height - 1 - y.
        const LoadedObj obj = load_obj(dir / "pointer.cur_0.obj");
        std::vector<size_t> at_origin;
        for (size_t k = 0; 3 * k < obj.attrib.vertices.size(); ++k)
            if (obj.attrib.vertices[3 * k] == 0 && obj.attrib.vertices[3 * k + 2] == 0)
                at_origin.push_back(k);
        ASSERT_EQ(at_origin, std::vector<size_t>{size_t(y * pointer.width + x)});
        const uint32_t hotspot_pixel = pointer.pixels[size_t((pointer.height - 1 - y) * pointer.width + x)];
        EXPECT_EQ(obj.attrib.vertices[3 * at_origin[0] + 1], float(int(hotspot_pixel >> 24) - 127));
    }
}

}  // namespace
