#include "child_process.h"
#include "error_codes.h"
#include "icon_builder.h"
#include "icon_reader.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

FILE* open_bytes(const Bytes& bytes)
{
    FILE* file = std::tmpfile();
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    return file;
}

std::vector<ImageEntry> read_entries(const Bytes& bytes)
{
    FILE* file = open_bytes(bytes);
    const IconHeader header = read_icon_header(file);
    std::vector<ImageEntry> entries(size_t(header.count), ImageEntry{});
    EXPECT_EQ(read_image_entries(file, entries.data(), header.count, header.type), header.count);
    std::fclose(file);
    return entries;
}

// One icon image of 64 x 64 at offset 22 with a 40-byte header.
Bytes one_icon_64()
{
    return icon_file(1, {icon_bitmap(64, 64, solid_pixels(64, 64, bgra(1, 2, 3, 4)))});
}

void expect_entry(const ImageEntry& entry, int width, int height, int32_t pixel_offset,
                  int32_t mask_offset, int viable, int32_t origin_x, int32_t origin_y)
{
    EXPECT_EQ(entry.width, width);
    EXPECT_EQ(entry.height, height);
    EXPECT_EQ(entry.pixel_offset, pixel_offset);
    EXPECT_EQ(entry.mask_offset, mask_offset);
    EXPECT_EQ(entry.viable, viable);
    EXPECT_EQ(entry.origin_x, origin_x);
    EXPECT_EQ(entry.origin_y, origin_y);
}

TEST(IconReader, IconBitmapOf64)
{
    const std::vector<ImageEntry> entries = read_entries(one_icon_64());
    ASSERT_EQ(entries.size(), 1u);
    expect_entry(entries[0], 64, 64, 62, 16446, 1, 32, 32);
}

TEST(IconReader, SidesAndOrigins)
{
    Bytes bytes = icon_file(1, {icon_bitmap(256, 256, solid_pixels(256, 256, 0)),
                                icon_bitmap(33, 17, solid_pixels(33, 17, 0))});
    std::vector<ImageEntry> entries = read_entries(bytes);
    expect_entry(entries[0], 256, 256, 38 + 40, 38 + 40 + 256 * 256 * 4, 1, 128, 128);
    EXPECT_EQ(entries[1].origin_x, 16);
    EXPECT_EQ(entries[1].origin_y, 8);

    const Bytes cursor = icon_file(2, {cursor_bitmap(4, 4, solid_pixels(4, 4, 0), 5, 7),
                                       cursor_bitmap(4, 4, solid_pixels(4, 4, 0), 0xFFFF, 0x8000)});
    entries = read_entries(cursor);
    EXPECT_EQ(entries[0].origin_x, 5);
    EXPECT_EQ(entries[0].origin_y, 7);
    EXPECT_EQ(entries[1].origin_x, -1);
    EXPECT_EQ(entries[1].origin_y, -32768);
    EXPECT_EQ(entries[1].viable, 1);
}

TEST(IconReader, TypeBitsChooseHotspotsOrHalvedSides)
{
    // word4 and word6 hold 9 and 11; halving the 4 x 6 sides gives (2, 3).
    BuiltImage image = cursor_bitmap(4, 6, solid_pixels(4, 6, 0), 9, 11);
    for (int type : {1, 2, 3, 5, 6, 7, 0x101}) {
        const std::vector<ImageEntry> entries = read_entries(icon_file(type, {image}));
        const bool cursor = (type & 2) != 0;
        EXPECT_EQ(entries[0].origin_x, cursor ? 9 : 2) << type;
        EXPECT_EQ(entries[0].origin_y, cursor ? 11 : 3) << type;
    }
}

TEST(IconReader, RejectedTypesAndShortHeadersEndTheRun)
{
    Bytes short_header = one_icon_64();
    short_header.resize(5);
    std::vector<Bytes> rejected = {short_header, Bytes{}};
    for (int type : {0, 4, 8, 0x100}) {
        Bytes bytes = one_icon_64();
        put_u16(&bytes, 2, uint16_t(type));
        rejected.push_back(bytes);
    }
    for (const Bytes& bytes : rejected) {
        const ChildResult result = run_in_child([&] { read_icon_header(open_bytes(bytes)); });
        EXPECT_EQ(result.exit_status, ERR_NOT_ICON);
        EXPECT_EQ(result.err, "\nThe file must either be an .ico or .cur file.");
    }
    // Only a header of six bytes: an icon with no image.
    Bytes header_only = icon_file(1, {});
    EXPECT_TRUE(read_entries(header_only).empty());

    const ChildResult second_guard = run_in_child([&] {
        ImageEntry entry{};
        read_image_entries(open_bytes(one_icon_64()), &entry, 1, 4);
    });
    EXPECT_EQ(second_guard.exit_status, ERR_NOT_ICON);
}

TEST(IconReader, CountIsTheLowByte)
{
    Bytes bytes = icon_file(1, {});
    put_u16(&bytes, 4, 256);
    EXPECT_TRUE(read_entries(bytes).empty());
    put_u16(&bytes, 4, 300);
    // 44 entries past the end of a six-byte file: their fields read as zeros, so each points
    // at offset 0, whose first word (00 00 01 00) passes as a bitmap header; none is viable.
    const std::vector<ImageEntry> entries = read_entries(bytes);
    ASSERT_EQ(entries.size(), 44u);
    for (const ImageEntry& entry : entries)
        expect_entry(entry, 256, 256, 0x10000, 0x10000 + 256 * 256 * 4, 0, 128, 128);

    FILE* file = open_bytes(bytes);
    ImageEntry untouched{};
    EXPECT_EQ(read_image_entries(file, &untouched, 0, 1), 0);
    EXPECT_EQ(read_image_entries(file, &untouched, -3, 1), 0);
    std::fclose(file);
    expect_entry(untouched, 0, 0, 0, 0, 0, 0, 0);
}

TEST(IconReader, BitmapTestAndViability)
{
    // PNG: not viable, its offset is the image data's.
    const Bytes png = icon_file(1, {png_image(32, 32)});
    expect_entry(read_entries(png)[0], 32, 32, 22, 0, 0, 16, 16);

    // A 24-bit bitmap at offset 22: not viable, offsets computed with 4 bytes per pixel.
    const Bytes deep24 = icon_file(1, {icon_bitmap(4, 2, solid_pixels(4, 2, 0), 24)});
    expect_entry(read_entries(deep24)[0], 4, 2, 62, 62 + 32, 0, 2, 1);

    // A compression field that is not 0 changes nothing.
    Bytes compressed = icon_file(1, {icon_bitmap(4, 2, solid_pixels(4, 2, 0))});
    put_u32(&compressed, 22 + 16, 3);
    EXPECT_EQ(read_entries(compressed)[0].viable, 1);

    // The first word decides: 0x474E4FFF and 0x80000000 are bitmaps, 0x474E5000 is not.
    struct FirstWord {
        uint32_t word;
        bool bitmap;
    };
    for (const FirstWord& first : {FirstWord{0x474E4FFF, true}, FirstWord{0x474E5000, false},
                                   FirstWord{0x80000000, true}, FirstWord{0x7FFFFFFF, false}}) {
        Bytes bytes = icon_file(1, {icon_bitmap(2, 2, solid_pixels(2, 2, 0))});
        put_u32(&bytes, 22, first.word);
        const ImageEntry entry = read_entries(bytes)[0];
        const int32_t expected = first.bitmap ? int32_t(22u + first.word) : 22;
        EXPECT_EQ(entry.pixel_offset, expected) << std::hex << first.word;
        EXPECT_EQ(entry.mask_offset, first.bitmap ? int32_t(22u + first.word + 16u) : 0);
        EXPECT_EQ(entry.viable, 0);  // the pixel array is nowhere inside the file
    }
}

TEST(IconReader, ViableOnlyWhenTheWholePixelArrayIsInside)
{
    const Bytes whole = icon_file(1, {icon_bitmap(4, 4, solid_pixels(4, 4, 0))});
    const size_t pixel_end = 22 + 40 + 4 * 4 * 4;
    for (size_t length = 22; length <= whole.size(); ++length) {
        const Bytes cut(whole.begin(), whole.begin() + long(length));
        const ImageEntry entry = read_entries(cut)[0];
        EXPECT_EQ(entry.viable, length >= pixel_end ? 1 : 0) << length;
        if (length >= 22 + 15) {
            EXPECT_EQ(entry.pixel_offset, 62) << length;
        }
    }

    // An image offset past the end or at a negative offset reads zeros: a "bitmap" with a
    // header size of 0 and depth 0.
    Bytes far = whole;
    put_u32(&far, 18, 0x7FFFFF00);
    expect_entry(read_entries(far)[0], 4, 4, 0x7FFFFF00, 0x7FFFFF40, 0, 2, 2);
    Bytes negative = whole;
    put_u32(&negative, 18, 0xFFFFFFF0);
    expect_entry(read_entries(negative)[0], 4, 4, -16, 48, 0, 2, 2);
    // Offsets wrap in 32 bits: a header size that carries past 2^31 gives a negative offset.
    Bytes wrapping = whole;
    put_u32(&wrapping, 22, 0x80000000);
    const ImageEntry wrapped = read_entries(wrapping)[0];
    EXPECT_EQ(wrapped.pixel_offset, int32_t(0x80000016u));
    EXPECT_EQ(wrapped.viable, 0);
}

TEST(IconReader, ReadingAPrefixNeverFails)
{
    // The cursor's pixel array ends at byte 6 + 2 x 16 + 40 + 16: from that prefix on it is
    // viable, before it not; the PNG entry never is.
    const Bytes whole = icon_file(2, {cursor_bitmap(2, 2, solid_pixels(2, 2, 0), 1, 1),
                                      png_image(16, 16)});
    const size_t pixel_end = ICON_HEADER_SIZE + 2 * DIRECTORY_ENTRY_SIZE + INFO_HEADER_SIZE + 16;
    ASSERT_LT(pixel_end, whole.size());
    for (size_t length = 6; length <= whole.size(); ++length) {
        const Bytes cut(whole.begin(), whole.begin() + long(length));
        const std::vector<ImageEntry> entries = read_entries(cut);
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].viable, length >= pixel_end ? 1 : 0) << length;
        EXPECT_EQ(entries[1].viable, 0) << length;
    }
}

}  // namespace
