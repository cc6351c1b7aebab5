// The picture reader on every kind of PNG picture, on icons that hold bitmaps and PNG images,
// and on damaged files of both: each ends with a picture, a reason, or a problem, never with
// an exit.
#include "icon_builder.h"
#include "picture_reader.h"
#include "png_file.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the reader made of a file: its pictures, or its problem.
struct Reading {
    bool read;
    PictureFile file;
    std::string problem;  // "FILE: what"
};

Reading read_bytes(const Bytes& bytes)
{
    const TempDir dir;
    write_file(dir / "p", bytes);
    Reading reading{false, {}, ""};
    Problem problem;
    reading.read = read_picture_file(dir / "p", &reading.file, &problem);
    if (!reading.read) reading.problem = problem_text(problem).substr(dir.path.size() + 1);
    return reading;
}

// A 2 x 2 picture of four different pixels, top row first: red, green / blue, white, with
// alphas 255, 128, 0, 7.
const Bytes RGBA_PIXELS = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 255, 255, 255, 7};

Bytes rgba_png() { return png_stream(2, 2, 8, 6, RGBA_PIXELS); }

// A 2 x 1 picture of 8-bit RGBA `pixels`, interlaced: its passes 1 and 6 hold a pixel each,
// the image data of a 1 x 2 picture that is not interlaced.
Bytes interlaced_png(const Bytes& pixels)
{
    const Bytes plain = png_stream(1, 2, 8, 6, pixels);
    const size_t header_end = 8 + 12 + 13;
    Bytes png(plain.begin(), plain.begin() + 8);
    put_chunk(&png, "IHDR", {0, 0, 0, 2, 0, 0, 0, 1, 8, 6, 0, 0, 1});
    png.insert(png.end(), plain.begin() + long(header_end), plain.end());
    return png;
}

TEST(PictureReader, EveryKindOfPngWithTransparencyBecomesRgba)
{
    struct Case {
        const char* kind;
        Bytes png;
        Bytes rgba;  // top row first
    };
    const Case cases[] = {
        {"8-bit RGBA", rgba_png(), RGBA_PIXELS},
        {"8-bit RGBA, interlaced", interlaced_png({1, 2, 3, 4, 5, 6, 7, 8}),
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"16-bit RGBA, cut to the high bytes",
         png_stream(2, 1, 16, 6, {255, 1, 0, 2, 0, 3, 128, 4, 1, 0, 2, 0, 3, 0, 0, 0}),
         {255, 0, 0, 128, 1, 2, 3, 0}},
        {"8-bit grey and alpha", png_stream(2, 1, 8, 4, {10, 200, 250, 0}),
         {10, 10, 10, 200, 250, 250, 250, 0}},
        {"8-bit RGB with a transparent colour",
         png_stream(2, 1, 8, 2, {1, 2, 3, 4, 5, 6}, {{"tRNS", {0, 4, 0, 5, 0, 6}}}),
         {1, 2, 3, 255, 4, 5, 6, 0}},
        // Its inflated rows (a filter byte and three bytes each) as long as its RGBA pixels.
        {"8-bit RGB with a transparent colour, one pixel wide",
         png_stream(1, 2, 8, 2, {1, 2, 3, 4, 5, 6}, {{"tRNS", {0, 4, 0, 5, 0, 6}}}),
         {1, 2, 3, 255, 4, 5, 6, 0}},
        // The decoder is never handed an IDAT chunk of no bytes, whose copy would go to a
        // block not yet made.
        {"8-bit RGBA after an empty IDAT chunk",
         png_stream(2, 2, 8, 6, RGBA_PIXELS, {{"IDAT", {}}}), RGBA_PIXELS},
        {"palette with alphas",
         png_stream(3, 1, 8, 3, {0, 1, 2},
                    {{"PLTE", {9, 8, 7, 6, 5, 4, 3, 2, 1}}, {"tRNS", {100, 0}}}),
         {9, 8, 7, 100, 6, 5, 4, 0, 3, 2, 1, 255}},
        // An index past the palette's end is opaque black, never whatever memory held.
        {"palette index past its end",
         png_stream(3, 1, 8, 3, {0, 200, 255}, {{"PLTE", {9, 8, 7}}, {"tRNS", {100}}}),
         {9, 8, 7, 100, 0, 0, 0, 255, 0, 0, 0, 255}},
        {"16-bit grey with a transparent grey",
         png_stream(2, 1, 16, 0, {0x12, 0x34, 0xAB, 0xCD}, {{"tRNS", {0x12, 0x34}}}),
         {0x12, 0x12, 0x12, 0, 0xAB, 0xAB, 0xAB, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const Reading reading = read_bytes(c.png);
        ASSERT_TRUE(reading.read) << reading.problem;
        EXPECT_FALSE(reading.file.icon);
        ASSERT_EQ(reading.file.pictures.size(), 1u);
        const Picture& picture = reading.file.pictures[0];
        EXPECT_EQ(picture.unusable, "");
        EXPECT_EQ(picture.width * picture.height * 4, c.rgba.size());
        EXPECT_EQ(picture.rgba, c.rgba);
        EXPECT_EQ(picture.origin_x, int32_t(picture.width / 2));
        EXPECT_EQ(picture.origin_y, int32_t(picture.height / 2));
    }
}

// `png` with the bytes at `at` replaced by `bytes`.
Bytes patched(Bytes png, size_t at, const Bytes& bytes)
{
    std::copy(bytes.begin(), bytes.end(), png.begin() + long(at));
    return png;
}

// A PNG stream of IHDR `header` (13 bytes) and an empty IEND, the CRCs right.
Bytes png_with_header(const Bytes& header)
{
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    put_chunk(&png, "IHDR", header);
    put_chunk(&png, "IDAT", {0x78, 0x01, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0, 0, 0, 1});
    put_chunk(&png, "IEND", {});
    return png;
}

TEST(PictureReader, DamagedPngFilesAreProblemsThatSayWhat)
{
    const Bytes good = rgba_png();  // IHDR at 8, IDAT at 33, IEND at the last 12 bytes
    const size_t idat_data = 33 + 8;
    struct Case {
        const char* what;
        Bytes png;
        std::string problem;
    };
    Bytes bad_zlib = good;
    bad_zlib[idat_data + 2] = 0x07;  // a deflate block of the reserved type 3
    {
        // The CRC of the changed chunk made right again, so that the decoder meets it.
        Bytes data(bad_zlib.begin() + long(idat_data), bad_zlib.end() - 24);
        Bytes rebuilt(bad_zlib.begin(), bad_zlib.begin() + 33);
        put_chunk(&rebuilt, "IDAT", data);
        put_chunk(&rebuilt, "IEND", {});
        bad_zlib = rebuilt;
    }
    Bytes no_data(good.begin(), good.begin() + 33);
    put_chunk(&no_data, "IDAT", {});
    put_chunk(&no_data, "IEND", {});
    const Case cases[] = {
        // First, so that its reason, which the decoder keeps, would show in the damaged
        // deflate stream's message below, which has none of its own.
        {"only an empty IDAT chunk", no_data,
         "p: the PNG picture cannot be decoded: Corrupt PNG"},
        {"only the signature", Bytes(good.begin(), good.begin() + 8),
         "p: the PNG picture is cut short: it ends before its IEND chunk"},
        {"cut inside the image data", Bytes(good.begin(), good.begin() + 50),
         "p: the PNG picture is cut short in its IDAT chunk"},
        {"without its IEND chunk", Bytes(good.begin(), good.end() - 12),
         "p: the PNG picture is cut short: it ends before its IEND chunk"},
        {"a changed pixel byte", patched(good, idat_data + 8, {0x55}),
         "p: the PNG picture's IDAT chunk is damaged (its CRC does not match)"},
        {"a length past the end", patched(good, 33, {0x00, 0x10, 0x00, 0x00}),
         "p: the PNG picture is cut short in its IDAT chunk"},
        {"an impossible length", patched(good, 33, {0x80, 0x00, 0x00, 0x00}),
         "p: the PNG picture's IDAT chunk has an impossible length"},
        {"a damaged deflate stream", bad_zlib,
         "p: the PNG picture cannot be decoded: its image data is damaged"},
        {"0 x 0 pixels", png_with_header({0, 0, 0, 0, 0, 0, 0, 0, 8, 6, 0, 0, 0}),
         "p: the PNG picture is 0 x 0 pixels; it can be 1 to 4096 on a side"},
        {"huge", png_with_header({0, 0, 0x13, 0x88, 0, 0, 0, 1, 8, 6, 0, 0, 0}),
         "p: the PNG picture is 5000 x 1 pixels; it can be 1 to 4096 on a side"},
        {"RGB without transparency", png_stream(1, 1, 8, 2, {1, 2, 3}),
         "p: the PNG picture is 8-bit RGB with no alpha channel and no transparency, so it "
         "has no heights"},
        {"no IHDR first", patched(good, 12, {'I', 'D', 'A', 'T'}),
         "p: the PNG picture's IDAT chunk is damaged (its CRC does not match)"},
        // A few bytes of deflate can stand for gigabytes; the decoder is held to what the
        // header's pixels need (here 3 MiB of rows for one pixel, stored, not deflated).
        {"image data far beyond its pixels", png_stream(1, 1, 8, 6, Bytes(3 << 20, 0)),
         "p: the PNG picture's image data inflates to more than its 1 x 1 pixels can hold"},
        {"two palettes",
         png_stream(1, 1, 8, 3, {0}, {{"PLTE", {1, 2, 3}}, {"PLTE", {4, 5, 6}}, {"tRNS", {9}}}),
         "p: the PNG picture has a second PLTE chunk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Reading reading = read_bytes(c.png);
        EXPECT_FALSE(reading.read);
        EXPECT_EQ(reading.problem, c.problem);
    }
    // Every prefix, however short, is a problem and never a picture.
    for (size_t size = 0; size < good.size(); ++size) {
        const Reading reading = read_bytes(Bytes(good.begin(), good.begin() + long(size)));
        EXPECT_FALSE(reading.read) << size;
        EXPECT_NE(reading.problem, "") << size;
    }
}

// A 2 x 3 bitmap, stored rows from the bottom: pixel (column, stored row) has blue = column,
// green = stored row, red 9, alpha 100 + column + 10 * stored row.
std::vector<uint32_t> stored_pixels()
{
    std::vector<uint32_t> pixels;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 2; ++column)
            pixels.push_back(bgra(uint8_t(column), uint8_t(row), 9, uint8_t(100 + column + 10 * row)));
    return pixels;
}

TEST(PictureReader, IconImagesAreReadTopRowFirstOrNamedWithTheirReason)
{
    const Bytes png = png_stream(2, 2, 8, 6, RGBA_PIXELS);
    const Bytes icon = icon_file(1, {icon_bitmap(2, 3, stored_pixels()),
                                     icon_bitmap(2, 2, solid_pixels(2, 2, 0), 24),
                                     BuiltImage{2, 2, 1, 32, png},
                                     BuiltImage{1, 1, 1, 32, png_stream(1, 1, 8, 2, {1, 2, 3})},
                                     BuiltImage{1, 1, 1, 32, {'n', 'o', 'n', 'e'}}});
    const Reading reading = read_bytes(icon);
    ASSERT_TRUE(reading.read) << reading.problem;
    EXPECT_TRUE(reading.file.icon);
    ASSERT_EQ(reading.file.pictures.size(), 5u);
    const Picture& bitmap = reading.file.pictures[0];
    EXPECT_EQ(bitmap.unusable, "");
    EXPECT_EQ(bitmap.width, 2u);
    EXPECT_EQ(bitmap.height, 3u);
    // The top row is stored row 2.
    EXPECT_EQ(bitmap.rgba, Bytes({9, 2, 0, 120, 9, 2, 1, 121, 9, 1, 0, 110, 9, 1, 1, 111,
                                  9, 0, 0, 100, 9, 0, 1, 101}));
    EXPECT_EQ(bitmap.origin_x, 1);
    EXPECT_EQ(bitmap.origin_y, 1);
    EXPECT_EQ(reading.file.pictures[1].unusable, "image 1 is a 24-bit bitmap with no alpha");
    EXPECT_EQ(reading.file.pictures[2].unusable, "");
    EXPECT_EQ(reading.file.pictures[2].rgba, RGBA_PIXELS);
    EXPECT_EQ(reading.file.pictures[2].index, 2);
    EXPECT_EQ(reading.file.pictures[3].unusable,
              "image 3: the PNG picture is 8-bit RGB with no alpha channel and no "
              "transparency, so it has no heights");
    EXPECT_EQ(reading.file.pictures[4].unusable, "image 4 is neither a bitmap nor a PNG picture");

    // A cursor's hotspot is its origin, counted from the top as the directory holds it.
    const Reading cursor = read_bytes(icon_file(2, {cursor_bitmap(2, 3, stored_pixels(), 1, 2),
                                                    BuiltImage{2, 2, 0, 1, png}}));
    ASSERT_TRUE(cursor.read) << cursor.problem;
    EXPECT_EQ(cursor.file.pictures[0].origin_x, 1);
    EXPECT_EQ(cursor.file.pictures[0].origin_y, 2);
    EXPECT_EQ(cursor.file.pictures[1].origin_x, 0);
    EXPECT_EQ(cursor.file.pictures[1].origin_y, 1);
}

TEST(PictureReader, DamagedIconsAreProblemsOrUnusableImages)
{
    const Bytes good = icon_file(1, {icon_bitmap(2, 3, stored_pixels()),
                                     BuiltImage{2, 2, 1, 32, rgba_png()}});
    // header 0, directory 6 and 22, bitmap 38 (pixels 78 to 101), then the PNG at 126.
    const BuiltImage large{0, 0, 1, 32,
                           png_stream(4096, 4096, 1, 0, Bytes(4096 * 512, 0x5A),
                                      {{"tRNS", {0, 0}}})};
    struct Case {
        const char* what;
        Bytes icon;
        std::string problem;                   // "" when the file is read
        std::vector<std::string> unusable;     // per image, when it is read
    };
    const std::string not_picture =
        "p: it is neither an icon, a cursor nor a PNG picture (its first bytes are none of "
        "theirs)";
    const Case cases[] = {
        {"empty", {}, not_picture, {}},
        {"cut inside the header", Bytes(good.begin(), good.begin() + 5), not_picture, {}},
        {"a type of neither kind", patched(good, 2, {4}), not_picture, {}},
        {"no image", patched(good, 4, {0}), "p: the icon holds no image", {}},
        {"cut inside the directory", Bytes(good.begin(), good.begin() + 30),
         "p: the icon is cut short: its directory of 2 images needs 38 bytes, the file has 30",
         {}},
        {"a directory of more images than the file holds", patched(good, 4, {200}),
         "p: the icon is cut short: its directory of 200 images needs 3206 bytes, the file "
         "has " + std::to_string(good.size()),
         {}},
        {"cut inside the bitmap's pixels", Bytes(good.begin(), good.begin() + 90),
         "p: image 0's pixels reach past the end of the file", {}},
        {"cut inside the PNG image", Bytes(good.begin(), good.end() - 20),
         "p: image 1: the PNG picture is cut short in its IDAT chunk", {}},
        {"a data offset past the end", patched(good, 18, {0xFF, 0xFF, 0xFF, 0x7F}),
         "p: image 0 starts past the end of the file", {}},
        {"a data offset that reads the file's start as a PNG word",
         patched(patched(good, 0, {0x89, 0x50}), 18, {0xFE, 0xFF, 0xFF, 0xFF}),
         "p: image 0 starts past the end of the file", {}},
        {"a lying size of the PNG image", patched(good, 30, {0xFF, 0xFF, 0, 0}), "",
         {"", ""}},
        {"a size of 0 of the PNG image", patched(good, 30, {0, 0, 0, 0}), "", {"", ""}},
        {"a bitmap larger than the file", patched(good, 6, {0, 0}),
         "p: image 0's pixels reach past the end of the file", {}},
        // Three 4096 x 4096 pictures, each 2 MB as a stored 1-bit PNG: more than the bound.
        {"images of more pixels in all than two of the largest", icon_file(1, {large, large, large}),
         "p: its images hold more than 33554432 pixels in all", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Reading reading = read_bytes(c.icon);
        EXPECT_EQ(reading.problem, c.problem);
        if (!reading.read) continue;
        std::vector<std::string> unusable;
        for (const Picture& picture : reading.file.pictures) unusable.push_back(picture.unusable);
        EXPECT_EQ(unusable, c.unusable);
    }
    // Every prefix is a problem or a file of whole pictures.
    for (size_t size = 0; size < good.size(); ++size) {
        const Reading reading = read_bytes(Bytes(good.begin(), good.begin() + long(size)));
        for (const Picture& picture : reading.file.pictures) {
            if (picture.unusable.empty()) {
                EXPECT_EQ(picture.rgba.size(), size_t(picture.width) * picture.height * 4)
                    << size;
            }
        }
    }
}

TEST(PictureReader, AFileThatCannotBeOpenedIsAProblem)
{
    const TempDir dir;
    PictureFile file;
    Problem problem;
    EXPECT_FALSE(read_picture_file(dir / "missing.ico", &file, &problem));
    EXPECT_EQ(problem.what, "No such file or directory");
    EXPECT_FALSE(read_picture_file(dir.path, &file, &problem));
    EXPECT_EQ(problem.what, "Is a directory");
}

}  // namespace
