#include "png_picture.h"

#include <array>
#include <cstring>

// The decoder's functions are private to this file, so that a program that links another
// copy of it (the tests do) has no two of the same name.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#include <stb_image.h>

namespace {

constexpr uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint32_t LONGEST_CHUNK = 0x7FFFFFFFu;
constexpr uint32_t IHDR_LENGTH = 13;

uint32_t big_endian_u32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 |
           uint32_t(bytes[3]);
}

// The CRC-32 of the PNG format (polynomial 0xEDB88320, reflected), over bytes[0 .. size - 1].
uint32_t png_crc(const uint8_t* bytes, size_t size)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> values{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            values[n] = c;
        }
        return values;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t k = 0; k < size; ++k) crc = table[(crc ^ bytes[k]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// A chunk type as text for messages; letters outside printable ASCII as '?'.
std::string type_text(const uint8_t* type)
{
    std::string text(4, '?');
    for (size_t k = 0; k < 4; ++k)
        if (type[k] >= 0x20 && type[k] < 0x7F) text[k] = char(type[k]);
    return text;
}

// What the chunk walk learns of a whole stream.
struct PngHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t depth = 0;
    uint8_t colour_type = 0;
    bool transparency = false;  // a tRNS chunk before the image data
};

const char* colour_kind(uint8_t colour_type)
{
    switch (colour_type) {
    case 0: return "grey";
    case 2: return "RGB";
    case 3: return "palette";
    default: return "unknown colour type";
    }
}

// Walks the chunks of a stream that begins with the signature, checking each CRC, up to IEND.
bool walk_chunks(const uint8_t* bytes, size_t size, PngHeader* header, std::string* what)
{
    size_t at = sizeof SIGNATURE;
    bool have_header = false, have_data = false;
    for (;;) {
        if (size - at < 8) {
            *what = "the PNG picture is cut short: it ends before its IEND chunk";
            return false;
        }
        const uint32_t length = big_endian_u32(bytes + at);
        const uint8_t* const type = bytes + at + 4;
        const std::string name = type_text(type);
        if (length > LONGEST_CHUNK) {
            *what = "the PNG picture's " + name + " chunk has an impossible length";
            return false;
        }
        if (size - at - 8 < uint64_t(length) + 4) {
            *what = "the PNG picture is cut short in its " + name + " chunk";
            return false;
        }
        const uint8_t* const data = type + 4;
        if (png_crc(type, size_t(length) + 4) != big_endian_u32(data + length)) {
            *what = "the PNG picture's " + name + " chunk is damaged (its CRC does not match)";
            return false;
        }
        if (!have_header) {
            if (name != "IHDR" || length != IHDR_LENGTH) {
                *what = "the PNG picture does not begin with its IHDR chunk";
                return false;
            }
            header->width = big_endian_u32(data);
            header->height = big_endian_u32(data + 4);
            header->depth = data[8];
            header->colour_type = data[9];
            have_header = true;
        } else if (name == "IDAT") {
            have_data = true;
        } else if (name == "tRNS" && !have_data) {
            header->transparency = true;
        } else if (name == "IEND") {
            if (have_data) return true;
            *what = "the PNG picture has no image data (no IDAT chunk)";
            return false;
        }
        at += size_t(length) + 12;
    }
}

}  // namespace

bool is_png_stream(const uint8_t* bytes, size_t size)
{
    return size >= sizeof SIGNATURE && std::memcmp(bytes, SIGNATURE, sizeof SIGNATURE) == 0;
}

PngRead read_png(const uint8_t* bytes, size_t size, uint32_t largest_side,
                 RgbaPicture* picture, std::string* what)
{
    if (!is_png_stream(bytes, size)) {
        *what = "it is no PNG picture (its first bytes are not the PNG signature)";
        return PngRead::damaged;
    }
    PngHeader header;
    if (!walk_chunks(bytes, size, &header, what)) return PngRead::damaged;
    if (header.width == 0 || header.height == 0 || header.width > largest_side ||
        header.height > largest_side) {
        *what = "the PNG picture is " + std::to_string(header.width) + " x " +
                std::to_string(header.height) + " pixels; it can be 1 to " +
                std::to_string(largest_side) + " on a side";
        return PngRead::damaged;
    }
    const bool alpha = header.colour_type == 4 || header.colour_type == 6;
    if (!alpha && !header.transparency) {
        *what = "the PNG picture is " + std::to_string(header.depth) + "-bit " +
                colour_kind(header.colour_type) +
                " with no alpha channel and no transparency, so it has no heights";
        return PngRead::no_alpha;
    }
    if (size > size_t(INT32_MAX)) {
        *what = "the PNG picture is larger than 2 GiB";
        return PngRead::damaged;
    }
    int width = 0, height = 0, channels = 0;
    stbi_uc* const pixels = stbi_load_from_memory(bytes, int(size), &width, &height, &channels, 4);
    if (!pixels) {
        const char* const reason = stbi_failure_reason();
        *what = std::string("the PNG picture cannot be decoded: ") +
                (reason ? reason : "its image data is damaged");
        return PngRead::damaged;
    }
    picture->width = uint32_t(width);
    picture->height = uint32_t(height);
    picture->rgba.assign(pixels, pixels + size_t(width) * size_t(height) * 4);
    stbi_image_free(pixels);
    return PngRead::decoded;
}
