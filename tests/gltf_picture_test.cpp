// The converter on pictures: icons, cursors and PNG files. With --tool-axes it must write what
// the tool and the converter write in two steps; by default it lays the picture out as drawn,
// in rooms that always meet; and it names every image it cannot convert.
#include "gltf_output.h"
#include "html_page.h"
#include "icon_builder.h"
#include "png_file.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// The two chunks of a .glb: its JSON text without the padding and its binary chunk.
struct GlbParts {
    std::string json;
    std::string binary;
};

uint32_t u32_at(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    if (at + 4 <= bytes.size()) std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

GlbParts glb_parts(const std::string& glb)
{
    const uint32_t json_length = u32_at(glb, 12);
    GlbParts parts{glb.substr(20, json_length), glb.substr(std::min<size_t>(glb.size(), 20 + json_length))};
    while (!parts.json.empty() && parts.json.back() == ' ') parts.json.pop_back();
    return parts;
}

std::string read_text(const std::string& path) { return read_file(path); }

// A picture with alpha from 1 to 255, holes and colours that change with every pixel.
std::vector<uint32_t> rough_pixels(int width, int height, int seed)
{
    std::vector<uint32_t> pixels;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const int mix = (column * 37 + row * 91 + seed * 13) % 256;
            const uint8_t alpha = (column + 2 * row + seed) % 7 == 0 ? 0 : uint8_t(1 + mix % 255);
            pixels.push_back(bgra(uint8_t(column * 9), uint8_t(row * 17 + seed), uint8_t(mix),
                                  alpha));
        }
    return pixels;
}

// Runs the tool with `tool_options` on `icon` in `dir`, then the converter on each .obj it
// wrote with `max_error` (none when empty), and the converter with --tool-axes and `options`
// on the icon itself; every .glb of the second must equal the first's byte for byte.
void expect_tool_axes_match(const TempDir& dir, const std::string& icon, const Names& tool_options,
                            const Names& options, const std::string& max_error)
{
    SCOPED_TRACE(icon + " " + testing::PrintToString(tool_options) + " " + max_error);
    Names tool_arguments = tool_options;
    tool_arguments.push_back(icon);
    const ToolRun tool = run_tool(dir.path, tool_arguments);
    ASSERT_EQ(tool.status, 0) << tool.err;
    Names arguments = options;
    arguments.insert(arguments.begin(), "--tool-axes");
    if (!max_error.empty()) arguments.push_back("--max-error=" + max_error);
    arguments.push_back(icon);
    const ToolRun direct = run_converter(dir.path, arguments);
    ASSERT_EQ(direct.status, 0) << direct.err;
    // The tool cuts the name at its first ".ico"; the converter drops the file's own suffix.
    const std::string tool_base = icon.substr(0, icon.find(".ico"));
    const std::string own_base = icon.substr(0, icon.size() - 4);
    int compared = 0;
    for (const std::string& name : list_files(dir.path)) {
        if (name.size() < 4 || name.substr(name.size() - 4) != ".obj") continue;
        const std::string stem = name.substr(0, name.size() - 4);
        Names two_step = {name, "-o", stem + ".ref"};
        if (!max_error.empty()) two_step.push_back("--max-error=" + max_error);
        const ToolRun converted = run_converter(dir.path, two_step);
        ASSERT_EQ(converted.status, 0) << converted.err;
        const std::string expected = read_text(dir / (stem + ".ref"));
        const std::string got = read_text(dir / (own_base + stem.substr(tool_base.size()) + ".glb"));
        EXPECT_EQ(glb_parts(got).json, glb_parts(expected).json) << name;
        EXPECT_TRUE(got == expected) << name;
        ++compared;
    }
    EXPECT_GT(compared, 0);
    for (const std::string& name : list_files(dir.path))
        if (name.size() > 4 && name.substr(name.size() - 4) == ".obj")
            for (const char* suffix : {".obj", ".mtl", ".glb", ".ref"}) {
                const std::string stem = name.substr(0, name.size() - 4);
                std::remove((dir / (stem + suffix)).c_str());
                std::remove((dir / (own_base + stem.substr(tool_base.size()) + suffix)).c_str());
            }
}

TEST(GltfPicture, ToolAxesGiveTheToolsTerrainByteForByte)
{
    const TempDir dir;
    // Every image's sides divisible by 2; a hole pattern that cuts triangles of all kinds.
    write_file(dir / "mix.ico",
               icon_file(1, {icon_bitmap(4, 4, rough_pixels(4, 4, 1)),
                             icon_bitmap(8, 6, rough_pixels(8, 6, 2)),
                             icon_bitmap(2, 2, solid_pixels(2, 2, 0), 24),
                             icon_bitmap(16, 16, rough_pixels(16, 16, 3))}));
    write_file(dir / "arrow.cur",
               icon_file(2, {cursor_bitmap(8, 6, rough_pixels(8, 6, 4), 5, 1)}));
    struct Case {
        Names tool, options;
    };
    const Case cases[] = {
        {{}, {}},
        {{"/S-4", "/R2", "/C"}, {"--scale=-4", "--rooms=2", "--clockwise"}},
        {{"/S7", "/R2", "/X3", "/Y-5"}, {"--sc", "7", "--ro=2", "--texture-s=3", "--texture-t", "-5"}},
    };
    for (const Case& c : cases)
        for (const char* max_error : {"", "0", "1"}) {
            expect_tool_axes_match(dir, "mix.ico", c.tool, c.options, max_error);
            expect_tool_axes_match(dir, "arrow.cur", c.tool, c.options, max_error);
        }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Out of memory a conversion says so: zlib's state, which the textures' encoder asks for beside
// the simplifier, is memory like any other, and a texture that could not be made there is made
// again once the simplifier is done, not taken for one too large. Under limits of the address
// space around this conversion's peak, every run is whole or says "not enough memory".
// (The sanitizers reserve more address space than any of these limits.)
TEST(GltfPicture, OutOfMemoryIsReportedAsSuch)
{
    const TempDir dir;
    // Every run of `name` under limits from `from` to `to` KiB is whole or says so.
    const auto expect_whole_or_out_of_memory = [&](const std::string& name, int from, int to,
                                                   int step) {
        for (int limit = from; limit <= to; limit += step) {
            SCOPED_TRACE(limit);
            const ToolRun run = run_program(
                dir.path,
                {"bash", "-c", "ulimit -v " + std::to_string(limit) + "; exec \"$0\" \"$@\"",
                 VORN_TERRAIN_GLTF_EXE, "--max-error=1", name});
            if (run.status != 0) {
                EXPECT_EQ(run.status, 1);
                EXPECT_EQ(run.err, "vorn-terrain-gltf: " + name + ": not enough memory\n");
            }
        }
    };
    // Noise of colours, which deflate slowly, around a clear disc.
    std::vector<uint32_t> pixels;
    uint32_t noise = 1;
    for (int y = 0; y < 260; ++y)
        for (int x = 0; x < 520; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const bool clear = (x - 260) * (x - 260) + (y - 130) * (y - 130) < 65 * 65;
            pixels.push_back(bgra(uint8_t(noise >> 24), uint8_t(noise >> 16), uint8_t(noise >> 8),
                                  clear ? 0 : uint8_t(1 + (x * 7 + y * 3) % 250)));
        }
    write_file(dir / "p.png", png_file(520, 260, pixels));
    expect_whole_or_out_of_memory("p.png", 40000, 80000, 1000);
    // A larger picture under limits where the PNG decoder's own blocks are refused, whose
    // failure it gives as damage, often with no reason at all.
    pixels.clear();
    for (int k = 0; k < 1000 * 1000; ++k) {
        noise = noise * 1664525u + 1013904223u;
        pixels.push_back(noise);
    }
    write_file(dir / "q.png", png_file(1000, 1000, pixels));
    expect_whole_or_out_of_memory("q.png", 8000, 30000, 500);
}
#endif

#ifdef ICOTOOL
// Icons as icon makers write them: PNG pictures packed by icotool, which keeps pictures with
// alpha as 32-bit bitmaps.
TEST(GltfPicture, ToolAxesGiveTheToolsTerrainForIconsOfIcotool)
{
    const TempDir dir;
    for (const int side : {16, 32, 48}) {
        std::vector<uint32_t> pixels = rough_pixels(side, side, side);
        std::string name = std::to_string(side);
        name.insert(0, 1, 'p');
        name += ".png";
        write_file(dir / name, png_file(side, side, pixels));
    }
    const ToolRun packed = run_program(dir.path, {ICOTOOL, "-c", "-o", "made.ico", "p16.png",
                                                  "p32.png", "p48.png"});
    ASSERT_EQ(packed.status, 0) << packed.err;
    for (const char* p : {"p16.png", "p32.png", "p48.png"}) std::remove((dir / p).c_str());
    for (const char* max_error : {"", "1"}) {
        expect_tool_axes_match(dir, "made.ico", {}, {}, max_error);
        expect_tool_axes_match(dir, "made.ico", {"/R4", "/S3"}, {"--rooms=4", "--scale=3"},
                               max_error);
    }
}
#endif

// The vertices of a .glb's meshes, by room name: x, y, z each.
using Positions = std::vector<std::array<float, 3>>;

struct RoomMesh {
    Positions positions;
    std::vector<uint32_t> indices;
};

std::map<std::string, RoomMesh> room_meshes(const std::string& path)
{
    const ReadGlb glb = read_glb(path);
    EXPECT_TRUE(glb.ok) << glb.error;
    std::map<std::string, RoomMesh> rooms;
    for (const tinygltf::Mesh& mesh : glb.model.meshes) {
        RoomMesh& room = rooms[mesh.name];
        const tinygltf::Primitive& primitive = mesh.primitives.at(0);
        const std::vector<float> floats =
            accessor_floats(glb.model, primitive.attributes.at("POSITION"));
        for (size_t k = 0; k + 2 < floats.size(); k += 3)
            room.positions.push_back({floats[k], floats[k + 1], floats[k + 2]});
        room.indices = accessor_indices(glb.model, primitive.indices);
    }
    return rooms;
}

TEST(GltfPicture, APictureLiesAsDrawnSeenFromAbove)
{
    const TempDir dir;
    // 4 x 2, top row first: alphas 10, 20, 30, 40 / 50, 60, 70, 80; a dark red left column.
    Bytes rows;
    for (int k = 0; k < 8; ++k)
        rows.insert(rows.end(), {uint8_t(k % 4 == 0 ? 128 : 255), 255, 255, uint8_t(10 * (k + 1))});
    write_file(dir / "small.png", png_stream(4, 2, 8, 6, rows));
    const ToolRun run = run_converter(dir.path, {"small.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(list_files(dir.path), Names({"small.glb", "small.png"}));
    const auto rooms = room_meshes(dir / "small.glb");
    ASSERT_EQ(rooms.size(), 1u);
    const RoomMesh& room = rooms.at("room_1");
    // --scale=auto: 512 / 4 = 128; the origin at column 2, row 1; rows from the top down +z.
    Positions expected;
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 4; ++column)
            expected.push_back({128.0f * float(column - 2), float(10 * (row * 4 + column + 1) - 127),
                                128.0f * float(row - 1)});
    EXPECT_EQ(room.positions, expected);
    // Wound counter-clockwise seen from above, as the tool's default is: the y of the normal
    // (b - a) x (c - a) is above 0.
    ASSERT_EQ(room.indices.size(), 18u);
    for (size_t k = 0; k < room.indices.size(); k += 3) {
        const auto& a = room.positions[room.indices[k]];
        const auto& b = room.positions[room.indices[k + 1]];
        const auto& c = room.positions[room.indices[k + 2]];
        const float normal_y = (b[2] - a[2]) * (c[0] - a[0]) - (b[0] - a[0]) * (c[2] - a[2]);
        EXPECT_GT(normal_y, 0) << "triangle " << k / 3;
    }
    const std::string json = glb_parts(read_text(dir / "small.glb")).json;
    EXPECT_NE(json.find("\"extras\":{\"picture\":{\"height\":2,\"origin\":[2.0,1.0],"
                        "\"step\":[128.0,128.0],\"width\":4}}"),
              std::string::npos)
        << json;

    // A cursor's hotspot, counted from the top, is the origin; a scale is taken as given.
    write_file(dir / "arrow.cur",
               icon_file(2, {cursor_bitmap(4, 2, solid_pixels(4, 2, bgra(1, 2, 3, 200)), 3, 0)}));
    const ToolRun cursor = run_converter(dir.path, {"--scale=0.5", "arrow.cur"});
    ASSERT_EQ(cursor.status, 0) << cursor.err;
    const auto cursor_rooms = room_meshes(dir / "arrow_0.glb");
    const Positions& at = cursor_rooms.at("room_1").positions;
    ASSERT_EQ(at.size(), 8u);
    EXPECT_EQ(at[0], (std::array<float, 3>{-1.5f, 73.0f, 0.0f}));  // column 0, top row
    EXPECT_EQ(at[7], (std::array<float, 3>{0.0f, 73.0f, 0.5f}));   // column 3, bottom row
}

// Every place on a line x = `x` (or z = `z`, the other NAN) within [low, high] of the other
// axis where `room` has a vertex.
std::set<std::array<float, 3>> places_on(const RoomMesh& room, float x, float z, float low,
                                         float high)
{
    std::set<std::array<float, 3>> places;
    for (const auto& p : room.positions) {
        const float along = std::isnan(x) ? p[0] : p[2];
        if ((std::isnan(x) ? p[2] == z : p[0] == x) && along >= low && along <= high)
            places.insert(p);
    }
    return places;
}

TEST(GltfPicture, RoomsMeetWhateverTheRoomCount)
{
    const TempDir dir;
    // 11 x 7 pixels, all opaque, heights rough; 3 rooms a side divide neither.
    std::vector<uint32_t> pixels = rough_pixels(11, 7, 5);
    for (uint32_t& word : pixels) word |= 0x01000000u;
    write_file(dir / "odd.png", png_file(11, 7, pixels));
    for (const char* max_error : {"", "--max-error=3"}) {
        SCOPED_TRACE(max_error);
        Names arguments = {"--scale=1", "--rooms=3", "odd.png"};
        if (*max_error) arguments.push_back(max_error);
        const ToolRun run = run_converter(dir.path, arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        const auto rooms = room_meshes(dir / "odd.glb");
        ASSERT_EQ(rooms.size(), 9u);
        // Column and row boundaries: samples 0, 3, 6, 10 and 0, 2, 4, 6, less the origin (5, 3).
        const float xs[4] = {-5, -2, 1, 5}, zs[4] = {-3, -1, 1, 3};
        double area = 0;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                const RoomMesh& room = rooms.at("room_" + std::to_string(r * 3 + c + 1));
                for (const auto& p : room.positions) {
                    EXPECT_GE(p[0], xs[c]);
                    EXPECT_LE(p[0], xs[c + 1]);
                    EXPECT_GE(p[2], zs[r]);
                    EXPECT_LE(p[2], zs[r + 1]);
                }
                for (size_t k = 0; k < room.indices.size(); k += 3) {
                    const auto& a = room.positions[room.indices[k]];
                    const auto& b = room.positions[room.indices[k + 1]];
                    const auto& d = room.positions[room.indices[k + 2]];
                    area += std::fabs((b[2] - a[2]) * (d[0] - a[0]) - (b[0] - a[0]) * (d[2] - a[2])) / 2;
                }
                // The side shared with the right and the lower neighbour has the same places.
                if (c < 2) {
                    const RoomMesh& right = rooms.at("room_" + std::to_string(r * 3 + c + 2));
                    EXPECT_EQ(places_on(room, xs[c + 1], NAN, zs[r], zs[r + 1]),
                              places_on(right, xs[c + 1], NAN, zs[r], zs[r + 1]))
                        << "rooms " << r * 3 + c + 1 << " and " << r * 3 + c + 2;
                }
                if (r < 2) {
                    const RoomMesh& below = rooms.at("room_" + std::to_string(r * 3 + c + 4));
                    EXPECT_EQ(places_on(room, NAN, zs[r + 1], xs[c], xs[c + 1]),
                              places_on(below, NAN, zs[r + 1], xs[c], xs[c + 1]))
                        << "rooms " << r * 3 + c + 1 << " and " << r * 3 + c + 4;
                }
            }
        // The rooms cover the picture once: 10 x 6 squares.
        EXPECT_DOUBLE_EQ(area, 60.0);
    }
}

TEST(GltfPicture, ImagesThatCannotBecomeTerrainAreNamedAndFilesWithNoneFail)
{
    const Bytes two = icon_file(1, {icon_bitmap(2, 2, solid_pixels(2, 2, 0), 24),
                                    icon_bitmap(2, 2, solid_pixels(2, 2, bgra(1, 2, 3, 9))),
                                    icon_bitmap(2, 2, solid_pixels(2, 2, 0), 8),
                                    icon_bitmap(4, 2, solid_pixels(4, 2, bgra(1, 2, 3, 9)))});
    const Bytes none = icon_file(1, {icon_bitmap(2, 2, solid_pixels(2, 2, 0), 24),
                                     BuiltImage{1, 1, 1, 32, png_stream(1, 1, 8, 0, {7})}});
    std::vector<uint32_t> wide_pixels(1100 * 2, bgra(5, 5, 5, 200));
    const Bytes wide = png_file(1100, 2, wide_pixels);
    const Bytes cut_icon = icon_file(1, {icon_bitmap(2, 2, solid_pixels(2, 2, bgra(1, 2, 3, 9))),
                                         icon_bitmap(4, 4, solid_pixels(4, 4, bgra(1, 2, 3, 9)))});
    struct Case {
        const char* what;
        const char* name;
        Bytes file;
        Names arguments;
        int status;
        std::string err;
        Names written;
    };
    const std::string program = "vorn-terrain-gltf: ";
    const Case cases[] = {
        {"two of four", "two.ico", two, {}, 0,
         program + "two.ico: image 0 is a 24-bit bitmap with no alpha; skipped\n" + program +
             "two.ico: image 2 is a 8-bit bitmap with no alpha; skipped\n",
         {"two_1.glb", "two_3.glb"}},
        {"-o with two", "two.ico", two, {"-o", "one.glb"}, 1,
         program + "two.ico: image 0 is a 24-bit bitmap with no alpha; skipped\n" + program +
             "two.ico: image 2 is a 8-bit bitmap with no alpha; skipped\n" + program +
             "two.ico: -o names one output file, but 2 of its images can become terrain\n",
         {}},
        {"none", "none.ico", none, {}, 1,
         program + "none.ico: no image can become terrain: image 0 is a 24-bit bitmap with no "
                   "alpha; image 1: the PNG picture is 8-bit grey with no alpha channel and no "
                   "transparency, so it has no heights\n",
         {}},
        {"not a picture", "text.ico", Bytes{'h', 'i', '\n'}, {}, 1,
         program + "text.ico: it is neither an icon, a cursor nor a PNG picture (its first "
                   "bytes are none of theirs)\n",
         {}},
        {"large and plain", "wide.png", wide, {}, 1,
         program + "wide.png: the picture is 1100 x 2 pixels: unsimplified, over 1024 on a "
                   "side, it makes a very large file; give --max-error=E to simplify it, or "
                   "--full\n",
         {}},
        {"large and full", "wide.png", wide, {"--full"}, 0, "", {"wide.glb"}},
        {"large and simplified", "wide.png", wide, {"--max-error=2"}, 0, "", {"wide.glb"}},
        {"a PNG named in capitals", "UP.PNG", png_stream(1, 2, 8, 4, {3, 4, 5, 6}), {}, 0, "",
         {"UP.glb"}},
        {"a hotspot far outside the picture, simplified", "far.cur",
         icon_file(2, {cursor_bitmap(6, 4, solid_pixels(6, 4, bgra(1, 2, 3, 90)), 9221, 1)}),
         {"--rooms=3", "--max-error=1"}, 0, "", {"far_0.glb"}},
        {"-o with one", "two.ico", icon_file(1, {icon_bitmap(2, 2, solid_pixels(2, 2, bgra(1, 2, 3, 9)))}),
         {"-o", "one.glb"}, 0, "", {"one.glb"}},
        // Only the file's own suffix goes, in any case: the tool would write "OLD.ICONS_0".
        {"an icon named in capitals, .ico inside", "OLD.ICONS.ICO",
         icon_file(1, {icon_bitmap(2, 2, solid_pixels(2, 2, bgra(1, 2, 3, 9)))}), {}, 0, "",
         {"OLD.ICONS_0.glb"}},
        // A damaged image fails the file before anything is written, even a good image's.
        {"an image cut short", "cut.ico", Bytes(cut_icon.begin(), cut_icon.end() - 40), {}, 1,
         program + "cut.ico: image 1's pixels reach past the end of the file\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir dir;
        write_file(dir / c.name, c.file);
        Names arguments = c.arguments;
        arguments.push_back(c.name);
        const ToolRun run = run_converter(dir.path, arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
        Names written = c.written;
        written.push_back(c.name);
        std::sort(written.begin(), written.end());
        EXPECT_EQ(list_files(dir.path), written);
    }
}

TEST(GltfPicture, HtmlWritesAPagePerImage)
{
    if (!have_viewer()) GTEST_SKIP() << "this build has no viewer (Node.js and npm were missing)";
    const TempDir dir;
    write_file(dir / "two.ico",
               icon_file(1, {icon_bitmap(2, 2, solid_pixels(2, 2, bgra(1, 2, 3, 9))),
                             icon_bitmap(4, 4, solid_pixels(4, 4, bgra(1, 2, 3, 9)))}));
    const ToolRun run = run_converter(dir.path, {"--html", "--max-error=1", "two.ico"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(list_files(dir.path),
              Names({"two.ico", "two_0.glb", "two_0.html", "two_1.glb", "two_1.html"}));
}

}  // namespace
