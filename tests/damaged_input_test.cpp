// The built tool on damaged files: every prefix of a small icon and a fixed set of changed
// bytes. Each run must end cleanly (a listing and status 0, or the not-an-icon message and
// status 100), list every entry the header declares with the offset and sides its bytes give,
// and convert exactly the entries whose pixel array is whole, each into complete files.
//
// Every run has a fresh directory, so every output opens; with an empty standard input a
// prompt would end the run with status 101, which counts as a failure here.
#include "icon_builder.h"
#include "tool_run.h"
#include "tool_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// A 3 x 2 bitmap with a hole, a PNG stream, and a 2 x 3 bitmap.
//   header 0, directory 6 / 22 / 38, bitmap 54 (pixels 94 to 117), PNG 126, bitmap 142
//   (pixels 182 to 205), 218 bytes in all.
Bytes fixture()
{
    const std::vector<uint32_t> wide = {bgra(10, 20, 30, 200), bgra(40, 50, 60, 0),
                                        bgra(70, 80, 90, 100), bgra(1, 2, 3, 4),
                                        bgra(5, 6, 7, 8),      bgra(9, 10, 11, 255)};
    const std::vector<uint32_t> tall = {bgra(255, 0, 0, 1),   bgra(0, 255, 0, 2),
                                        bgra(0, 0, 255, 3),   bgra(255, 255, 0, 0),
                                        bgra(0, 255, 255, 5), bgra(255, 0, 255, 6)};
    return icon_file(1, {icon_bitmap(3, 2, wide), png_image(2, 2), icon_bitmap(2, 3, tall)});
}

struct Entry {
    int index;
    int width;
    int height;
};

struct Expectation {
    bool is_icon;
    int count;                  // entries the header declares
    std::vector<Entry> whole;   // 32-bit bitmaps whose pixel array lies wholly inside the file
    std::string listing;        // all the tool prints
};

// What the tool must make of `file`, worked out from its bytes; a byte past the end reads as 0
// and a 32-bit offset of 2 GiB or more counts as negative, as in the file format's arithmetic.
Expectation expected_for(const Bytes& file)
{
    const int64_t size = int64_t(file.size());
    auto byte = [&](int64_t at) -> uint32_t { return at >= 0 && at < size ? file[size_t(at)] : 0; };
    auto word = [&](int64_t at) -> int32_t {
        return int32_t(byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16 | byte(at + 3) << 24);
    };

    Expectation expected{size >= 6 && (byte(2) & 3) != 0, int(byte(4)), {}, LISTING_START};
    for (int i = 0; expected.is_icon && i < expected.count; ++i) {
        const int64_t at = int64_t(ICON_HEADER_SIZE + DIRECTORY_ENTRY_SIZE * size_t(i));
        const int width = byte(at) == 0 ? 256 : int(byte(at));
        const int height = byte(at + 1) == 0 ? 256 : int(byte(at + 1));
        const int32_t image = word(at + 12);
        const int32_t header_size = word(image);
        const bool bitmap = header_size < 0x474E5000;
        // The listed offset is the pixel array's, or for data that is no bitmap the data's.
        const uint32_t listed = bitmap ? uint32_t(image) + uint32_t(header_size) : uint32_t(image);
        const int64_t pixels = int64_t(int32_t(listed));
        const bool whole = bitmap && byte(int64_t(image) + 14) == 32 && pixels >= 0 &&
                           pixels + int64_t(width) * height * 4 <= size;
        char line[80];
        if (whole) {
            expected.whole.push_back({i, width, height});
            std::snprintf(line, sizeof line, "\n\tImage %d\toffset: %8X\twidth: %X\theight: %X",
                          i + 1, listed, unsigned(width), unsigned(height));
        } else {
            std::snprintf(line, sizeof line, "\n\tImage %d\toffset: %8X\t-Not Viable", i + 1, listed);
        }
        expected.listing += line;
    }
    expected.listing += EXTRACTION;
    return expected;
}

size_t count_of(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Lines of `text` that begin with `start`; false when the text does not end with a line end.
bool count_lines(const std::string& text, const std::string& start, size_t* count)
{
    *count = count_of("\n" + text, "\n" + start);
    return !text.empty() && text.back() == '\n';
}

// A geometry and a material file are complete when they hold every sample of the one room:
// a vertex, a texture coordinate and a colour line each, and end with a whole line.
void expect_complete(const std::string& geometry, const std::string& material, const Entry& entry,
                     const std::string& what)
{
    const size_t samples = size_t(entry.width) * size_t(entry.height);
    size_t vertices = 0, texture = 0, colours = 0;
    EXPECT_TRUE(count_lines(geometry, "v ", &vertices)) << what;
    count_lines(geometry, "vt ", &texture);
    EXPECT_TRUE(count_lines(material, "Kd ", &colours)) << what;
    EXPECT_EQ(vertices, samples) << what;
    EXPECT_EQ(texture, samples) << what;
    EXPECT_EQ(colours, samples) << what;
}

using Outputs = std::map<std::string, std::string>;

// Runs the tool on `file` and checks the run against what its bytes call for. Returns the
// output files by name.
Outputs check_run(const Bytes& file, const std::string& what)
{
    const TempDir dir;
    write_file(dir / "t.ico", file);
    const ToolRun run = run_tool(dir.path, {"t.ico"});
    const Expectation expected = expected_for(file);
    EXPECT_EQ(run.signal, 0) << what;
    Outputs outputs;
    if (!expected.is_icon) {
        EXPECT_EQ(run.status, 100) << what;
        EXPECT_EQ(run.out, "") << what;
        EXPECT_EQ(run.err, NOT_AN_ICON) << what;
        EXPECT_EQ(list_files(dir.path), Names{"t.ico"}) << what;
        return outputs;
    }

    EXPECT_EQ(run.status, 0) << what;
    EXPECT_EQ(run.err, "") << what;
    EXPECT_EQ(run.out, expected.listing) << what;

    Names names{"t.ico"};
    for (const Entry& entry : expected.whole) {
        const std::string stem = "t_" + std::to_string(entry.index);
        names.push_back(stem + ".obj");
        names.push_back(stem + ".mtl");
    }
    std::sort(names.begin(), names.end());
    const Names files = list_files(dir.path);
    EXPECT_EQ(files, names) << what;
    if (files != names) return outputs;
    for (const Entry& entry : expected.whole) {
        const std::string stem = "t_" + std::to_string(entry.index);
        outputs[stem + ".obj"] = read_file(dir / (stem + ".obj"));
        outputs[stem + ".mtl"] = read_file(dir / (stem + ".mtl"));
        expect_complete(outputs[stem + ".obj"], outputs[stem + ".mtl"], entry,
                        what + ", " + stem);
    }
    return outputs;
}

TEST(DamagedInput, EveryPrefixOfAnIcon)
{
    const Bytes whole = fixture();
    ASSERT_EQ(whole.size(), 218u);
    const Outputs reference = check_run(whole, "the whole file");
    ASSERT_EQ(reference.size(), 4u);

    for (size_t size = 0; size < whole.size(); ++size) {
        const Bytes prefix(whole.begin(), whole.begin() + std::ptrdiff_t(size));
        const std::string what = "the first " + std::to_string(size) + " bytes";
        // A file cut after an image's pixels, in its mask or later, still converts it, and
        // into the same files as the whole file does.
        for (const auto& [name, text] : check_run(prefix, what))
            EXPECT_EQ(text, reference.at(name)) << what << ", " << name;
    }
}

TEST(DamagedInput, ChangedBytes)
{
    struct Change {
        size_t offset;
        Bytes bytes;
        const char* what;
    };
    const Change changes[] = {
        {2, {0}, "type 0"},
        {2, {4}, "type 4"},
        {2, {2}, "type 2: a cursor, hotspots from the planes and depth words"},
        {2, {0xFF}, "type 255"},
        {0, {0xFF, 0xFF}, "reserved word"},
        {4, {0}, "no entry"},
        {4, {2}, "two entries of three"},
        {4, {4}, "a fourth entry read from the first bitmap's header"},
        {4, {0xFF}, "255 entries, most of them past the end"},
        {6, {0}, "first width 256"},
        {6, {1}, "first width 1"},
        {39, {200}, "last height 200"},
        {14, {0xFF, 0xFF}, "size of the image data, never read"},
        {18, {55}, "first image offset one byte on"},
        {21, {0x80}, "first image offset negative"},
        {21, {0x7F}, "first image offset past the end"},
        {34, {54}, "the PNG entry names the first bitmap"},
        {54, {41}, "first header size one byte more"},
        {55, {1}, "first header size past the end"},
        {57, {0xFF}, "first header size negative"},
        {142, {0x9C, 0xFF, 0xFF, 0xFF}, "last header size -100: its pixels are the directory's"},
        {68, {24}, "first depth 24"},
        {126, {0}, "PNG signature word 0x474E5000"},
        {127, {0x4F}, "PNG signature word 0x474E4F89, a bitmap"},
        {189, {0}, "a pixel of the last image made a hole"},
        {210, {0xFF}, "a byte of the last mask"},
    };
    const Bytes whole = fixture();
    for (const Change& change : changes) {
        Bytes bytes = whole;
        std::copy(change.bytes.begin(), change.bytes.end(), bytes.begin() + std::ptrdiff_t(change.offset));
        check_run(bytes, change.what);
    }
}

}  // namespace
