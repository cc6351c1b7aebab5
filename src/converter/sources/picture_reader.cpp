#include "picture_reader.h"

#include "file_bytes.h"
#include "icon_reader.h"
#include "png_picture.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace {

constexpr int64_t ICON_HEADER_SIZE = 6;
constexpr int64_t DIRECTORY_ENTRY_SIZE = 16;
constexpr int64_t DEPTH_BYTE_OFFSET = 14;  // of a bitmap's info header: its bits per pixel
// The first word of an image's data: below it a bitmap's header size, the PNG signature above.
constexpr int32_t FIRST_NON_BITMAP_WORD = 0x474E5000;
constexpr int TYPE_BITS = 3;               // icon 1, cursor 2: one must be set
constexpr int TYPE_CURSOR_BIT = 2;

std::string image_name(int index) { return "image " + std::to_string(index); }

// The bytes[offset .. offset + count - 1] of `file`, which must lie inside it; count >= 0.
std::vector<uint8_t> bytes_at(const FileBytes& file, int64_t offset, int64_t count)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    if (!bytes.empty()) read_bytes_at(file, offset, bytes.data(), bytes.size());
    return bytes;
}

// The pixels of a 32-bit bitmap, stored bottom row first as blue, green, red, alpha, turned
// into RGBA top row first. The entry is viable, so its pixel array lies inside the file.
void read_bitmap_pixels(const FileBytes& file, const ImageEntry& entry, Picture* picture)
{
    const size_t width = entry.width, height = entry.height;
    // Read where they stay, then turned in place: no second copy of the pixels to map.
    std::vector<uint8_t>& rgba = picture->rgba;
    rgba.resize(width * height * 4);
    if (!rgba.empty()) read_bytes_at(file, entry.pixel_offset, rgba.data(), rgba.size());
    const auto to_rgba = [](uint8_t* pixel) { std::swap(pixel[0], pixel[2]); };
    for (size_t top = 0, bottom = height - 1; top < height / 2; ++top, --bottom) {
        uint8_t* a = rgba.data() + top * width * 4;
        uint8_t* b = rgba.data() + bottom * width * 4;
        for (size_t k = 0; k < width * 4; k += 4) {
            uint8_t pixel[4];
            std::memcpy(pixel, a + k, 4);
            std::memcpy(a + k, b + k, 4);
            std::memcpy(b + k, pixel, 4);
            to_rgba(a + k);
            to_rgba(b + k);
        }
    }
    if (height % 2 == 1)
        for (size_t k = 0; k < width * 4; k += 4) to_rgba(rgba.data() + height / 2 * width * 4 + k);
}

// An image whose data is no bitmap: a PNG stream from its data offset, which lies inside the
// file, as long as the directory's size field says where that lies inside the file (and is not
// 0), else up to the file's end.
void read_png_entry(const FileBytes& file, int64_t entry_at, bool cursor, Picture* picture)
{
    const int64_t start = uint32_t(read_u32(file, entry_at + 12));
    const int64_t stated = read_u32(file, entry_at + 8);
    const int64_t count = stated > 0 && start + stated <= file.size ? stated : file.size - start;
    const std::vector<uint8_t> bytes = bytes_at(file, start, count);
    if (!is_png_stream(bytes.data(), bytes.size())) {
        picture->unusable = image_name(picture->index) + " is neither a bitmap nor a PNG picture";
        return;
    }
    RgbaPicture png;
    std::string what;
    const PngRead read = read_png(bytes.data(), bytes.size(), LARGEST_PICTURE_SIDE, &png, &what);
    if (read != PngRead::decoded) {
        picture->unusable = image_name(picture->index) + ": " + what;
        picture->damaged = read == PngRead::damaged;
        return;
    }
    picture->width = png.width;
    picture->height = png.height;
    picture->rgba = std::move(png.rgba);
    if (!cursor) {
        picture->origin_x = int32_t(png.width / 2);
        picture->origin_y = int32_t(png.height / 2);
    }
}

// The picture of directory entry `index`, as the icon reader has read it into `entry`.
Picture icon_picture(const FileBytes& file, int index, const ImageEntry& entry, bool cursor)
{
    Picture picture;
    picture.index = index;
    picture.width = entry.width;
    picture.height = entry.height;
    picture.origin_x = entry.origin_x;
    picture.origin_y = entry.origin_y;
    const int64_t entry_at = ICON_HEADER_SIZE + DIRECTORY_ENTRY_SIZE * index;
    const int64_t data = uint32_t(read_u32(file, entry_at + 12));
    if (entry.viable) {
        read_bitmap_pixels(file, entry, &picture);
    } else if (data >= file.size) {
        picture.unusable = image_name(index) + " starts past the end of the file";
        picture.damaged = true;
    } else if (int32_t(read_u32(file, data)) >= FIRST_NON_BITMAP_WORD) {
        read_png_entry(file, entry_at, cursor, &picture);
    } else if (const int depth = read_u8(file, data + DEPTH_BYTE_OFFSET); depth != 32) {
        picture.unusable = image_name(index) + " is a " + std::to_string(depth) +
                           "-bit bitmap with no alpha";
    } else {
        picture.unusable = image_name(index) + "'s pixels reach past the end of the file";
        picture.damaged = true;
    }
    return picture;
}

bool read_icon(FILE* input, const FileBytes& file, const std::string& name,
               PictureFile* pictures, Problem* problem)
{
    // The tool's reader ends the run on the two faults checked here first: a file shorter than
    // its header, and a type with neither the icon nor the cursor bit.
    if (file.size < ICON_HEADER_SIZE || (read_u8(file, 2) & TYPE_BITS) == 0)
        return fail(problem, name, 0,
                    "it is neither an icon, a cursor nor a PNG picture (its first bytes are "
                    "none of theirs)");
    const IconHeader header = read_icon_header(input);
    if (header.count == 0) return fail(problem, name, 0, "the icon holds no image");
    const int64_t directory_end = ICON_HEADER_SIZE + DIRECTORY_ENTRY_SIZE * header.count;
    if (directory_end > file.size)
        return fail(problem, name, 0,
                    "the icon is cut short: its directory of " + std::to_string(header.count) +
                        " images needs " + std::to_string(directory_end) + " bytes, the file has " +
                        std::to_string(file.size));
    std::vector<ImageEntry> entries(size_t(header.count), ImageEntry{});
    read_image_entries(input, entries.data(), header.count, header.type);
    pictures->icon = true;
    const bool cursor = (header.type & TYPE_CURSOR_BIT) != 0;
    // Each image is decoded in turn, so that a damaged one, or images that would hold too
    // many pixels in all (a directory's entries may all name one large PNG), end the reading
    // with at most one image more than the bound in memory.
    uint64_t pixels = 0;
    for (int index = 0; index < header.count; ++index) {
        Picture picture = icon_picture(file, index, entries[size_t(index)], cursor);
        if (picture.damaged) return fail(problem, name, 0, picture.unusable);
        pixels += picture.rgba.size() / 4;
        if (pixels > LARGEST_PICTURE_FILE_PIXELS)
            return fail(problem, name, 0,
                        "its images hold more than " +
                            std::to_string(LARGEST_PICTURE_FILE_PIXELS) + " pixels in all");
        pictures->pictures.push_back(std::move(picture));
    }
    return true;
}

}  // namespace

bool read_pictures(FILE* input, const std::string& name, PictureFile* pictures,
                   Problem* problem)
{
    const FileBytes file = file_bytes(input);
    if (file.size < 0) return fail(problem, name, 0, "its size cannot be told");
    uint8_t start[8];
    read_bytes_at(file, 0, start, sizeof start);
    if (!is_png_stream(start, file.size < 8 ? size_t(file.size) : sizeof start))
        return read_icon(input, file, name, pictures, problem);

    // A PNG of the largest sides holds far fewer bytes than this, however poorly compressed.
    constexpr int64_t LARGEST_PNG_FILE = int64_t(1) << 30;
    if (file.size > LARGEST_PNG_FILE)
        return fail(problem, name, 0, "the PNG picture is larger than 1 GiB");
    const std::vector<uint8_t> bytes = bytes_at(file, 0, file.size);
    Picture picture;
    RgbaPicture png;
    std::string what;
    if (read_png(bytes.data(), bytes.size(), LARGEST_PICTURE_SIDE, &png, &what) !=
        PngRead::decoded)
        return fail(problem, name, 0, what);
    picture.width = png.width;
    picture.height = png.height;
    picture.rgba = std::move(png.rgba);
    picture.origin_x = int32_t(png.width / 2);
    picture.origin_y = int32_t(png.height / 2);
    pictures->pictures.push_back(std::move(picture));
    return true;
}

bool read_picture_file(const std::string& path, PictureFile* pictures, Problem* problem)
{
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return fail(problem, path, 0, std::strerror(EISDIR));
    FILE* const input = std::fopen(path.c_str(), "rb");
    if (!input) return fail(problem, path, 0, std::strerror(errno));
    const bool read = read_pictures(input, path, pictures, problem);
    std::fclose(input);
    return read;
}
