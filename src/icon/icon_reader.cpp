/*
 * Turns the directory of an icon or cursor into ImageEntry records and marks the entries whose
 * pixels can be used in place. read_icon_header rejects other files and yields the type and count
 * that read_image_entries takes. For each entry, read_entry takes the sides and origin from the
 * directory, then follows the image offset to tell bitmaps from other data.
 */
#include "icon_reader.h"

#include "file_bytes.h"
#include "report_error.h"

namespace {

constexpr int64_t HEADER_SIZE = 6;
constexpr int64_t DIRECTORY_START = 6;
constexpr int64_t DIRECTORY_ENTRY_SIZE = 16;
constexpr int32_t FIRST_NON_BITMAP_WORD = 0x474E5000;
constexpr int64_t DEPTH_BYTE_OFFSET = 14;
constexpr uint8_t VIABLE_DEPTH = 32;
constexpr int TYPE_ICON_BIT = 1;
constexpr int TYPE_CURSOR_BIT = 2;

uint16_t side_length(uint8_t directory_byte) { return directory_byte == 0 ? 256 : directory_byte; }

// The pixel array of a viable entry must lie wholly inside the file, since the mesh writer
// reads it there without further checks.
bool pixel_array_inside(const ImageEntry& entry, int64_t file_size)
{
    // Worked in 64 bits, so that a pixel offset near the 32-bit limit cannot wrap and pass the
    // test.
    const int64_t pixel_bytes = int64_t(entry.width) * entry.height * 4;
    return entry.pixel_offset >= 0 && entry.pixel_offset + pixel_bytes <= file_size;
}

void read_entry(const FileBytes& file, int index, int type, ImageEntry* entry)
{
    const int64_t at = DIRECTORY_START + DIRECTORY_ENTRY_SIZE * index;
    entry->width = side_length(read_u8(file, at + 0));
    entry->height = side_length(read_u8(file, at + 1));

    // Tested first, so a type with both bits set is read as a cursor; the hotspot is signed,
    // 0xFFFF giving -1.
    if (type & TYPE_CURSOR_BIT) {
        entry->origin_x = int16_t(read_u16(file, at + 4));
        entry->origin_y = int16_t(read_u16(file, at + 6));
    } else if (type & TYPE_ICON_BIT) {
        entry->origin_x = entry->width >> 1;
        entry->origin_y = entry->height >> 1;
    } else {
        report_error(ERR_NOT_ICON);
    }

    const uint32_t image_offset = read_u32(file, at + 12);
    // This stays the offset of an image that is not a bitmap; for a bitmap it is replaced below.
    entry->pixel_offset = int32_t(image_offset);
    const int32_t first_word = int32_t(read_u32(file, int32_t(image_offset)));
    if (first_word >= FIRST_NON_BITMAP_WORD) return;

    // Offsets are 32-bit file fields: their sums wrap, as the format computes them.
    const uint32_t pixel_offset = image_offset + uint32_t(first_word);
    const uint32_t pixel_bytes = uint32_t(entry->width) * entry->height * 4u;
    entry->pixel_offset = int32_t(pixel_offset);
    // A 16 by 16 bitmap at offset 22 with a 40-byte header has its pixels at 62 and its mask at 62
    // + 1024 = 1086.
    entry->mask_offset = int32_t(pixel_offset + pixel_bytes);
    const uint8_t depth = read_u8(file, int64_t(int32_t(image_offset)) + DEPTH_BYTE_OFFSET);
    if (depth == VIABLE_DEPTH && pixel_array_inside(*entry, file.size)) entry->viable = 1;
}

}  // namespace

IconHeader read_icon_header(FILE* input)
{
    const FileBytes file = file_bytes(input);
    if (file.size < HEADER_SIZE) report_error(ERR_NOT_ICON);
    IconHeader header;
    header.type = read_u8(file, 2);
    header.count = read_u8(file, 4);
    // The bits are tested, not the whole value: type 5 passes and is read as an icon.
    if ((header.type & (TYPE_ICON_BIT | TYPE_CURSOR_BIT)) == 0) report_error(ERR_NOT_ICON);
    return header;
}

int read_image_entries(FILE* input, ImageEntry* entries, int count, int type)
{
    if (count <= 0) return 0;
    const FileBytes file = file_bytes(input);
    for (int i = 0; i < count; ++i) read_entry(file, i, type, &entries[i]);
    return count;
}
