#include "png_picture.h"

#include "page_faults.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#if defined(VORN_HAVE_ZLIB)
#include <zlib.h>
#endif

namespace {

// The decoder inflates the image data into a buffer that it doubles for as long as the stream
// goes on, and ignores what lies past the picture: a few bytes of a crafted stream would take
// gigabytes. Its allocations are bounded instead, per decoding, by what the picture's header
// allows (set in read_png), and one beyond that fails the decoding.
thread_local size_t largest_allocation = 0;
thread_local bool allocation_refused = false;
// The system had no memory for a block: the decoder then fails as if the stream were damaged,
// often with no reason at all, so read_png throws std::bad_alloc instead, as any other
// allocation that fails does.
thread_local bool memory_exhausted = false;

// The decoder writes the decoded pixels into a block of their size that it allocates (the
// last it allocates, for every kind of stream); for a stream of at most 8 bits a sample the
// picture's own array is handed to it as the first block of that size it asks for, so that they are decoded in place rather than
// copied over, 64 MiB for the largest picture. Whatever else that block serves (a block of
// the same size in an odd stream), the decoding's result is copied into the array when it
// lies elsewhere. Set per decoding, in read_png; the array is never freed by the decoder.
thread_local uint8_t* picture_array = nullptr;
thread_local size_t picture_array_size = 0;
thread_local bool picture_array_free = false;  // not handed to the decoder yet

// A large block's pages are mapped ahead, on several threads, before the decoder writes it.
void* bounded_malloc(size_t size)
{
    if (size > largest_allocation) {
        allocation_refused = true;
        return nullptr;
    }
    if (picture_array_free && size == picture_array_size) {
        picture_array_free = false;
        return picture_array;
    }
    void* const block = std::malloc(size);
    if (block) map_pages_ahead(block, size);
    else memory_exhausted = true;
    return block;
}

bool is_picture_array(const void* block) { return block && block == picture_array; }

void* bounded_realloc(void* block, size_t size)
{
    if (size > largest_allocation) {
        allocation_refused = true;
        return nullptr;
    }
    if (is_picture_array(block)) {
        // Moved out into a block of the decoder's own, the array left as it is.
        void* const moved = bounded_malloc(size);
        if (moved) std::memcpy(moved, block, std::min(size, picture_array_size));
        return moved;
    }
    void* const grown = std::realloc(block, size);
    if (grown) map_pages_ahead(grown, size);
    else memory_exhausted = true;
    return grown;
}

void bounded_free(void* block)
{
    if (!is_picture_array(block)) std::free(block);
}

}  // namespace

// The decoder's functions are private to this file, so that a program that links another
// copy of it (the tests do) has no two of the same name.
#define STBI_MALLOC(size) bounded_malloc(size)
#define STBI_REALLOC(block, size) bounded_realloc(block, size)
#define STBI_FREE(block) bounded_free(block)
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
constexpr uint32_t FULL_PALETTE_LENGTH = 3 * 256;

void put_big_endian_u32(uint32_t value, uint8_t* bytes)
{
    for (int k = 0; k < 4; ++k) bytes[k] = uint8_t(value >> (24 - 8 * k));
}

uint32_t big_endian_u32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 |
           uint32_t(bytes[3]);
}

// The CRC-32 of the PNG format (polynomial 0xEDB88320, reflected), over bytes[0 .. size - 1]:
// zlib's, which is the same, where it is at hand.
uint32_t png_crc(const uint8_t* bytes, size_t size)
{
#if defined(VORN_HAVE_ZLIB)
    return uint32_t(crc32_z(0, bytes, size));
#else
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
#endif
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
    bool palette = false;        // a PLTE chunk, of which a stream has at most one
    bool short_palette = false;  // a PLTE chunk of fewer than 256 colours
    bool empty_data = false;     // an IDAT chunk of no bytes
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
            header->empty_data = header->empty_data || length == 0;
        } else if (name == "tRNS" && !have_data) {
            header->transparency = true;
        } else if (name == "PLTE") {
            if (header->palette) {
                *what = "the PNG picture has a second PLTE chunk";
                return false;
            }
            header->palette = true;
            header->short_palette = length < FULL_PALETTE_LENGTH;
        } else if (name == "IEND") {
            if (have_data) return true;
            *what = "the PNG picture has no image data (no IDAT chunk)";
            return false;
        }
        at += size_t(length) + 12;
    }
}

// The stream of `bytes` (a whole stream, its chunks walked) as the decoder can take it: with
// its PLTE chunk of fewer than 256 colours filled up to 256 with black when `fill_palette`, and
// without IDAT chunks of no bytes. The decoder leaves the colours past a palette's end unset,
// so an index beyond it would read whatever its memory held; filled, such a pixel is opaque
// black, as other decoders make it. An empty IDAT chunk holds nothing of the image data, and
// the decoder would copy its no bytes to a block it has not yet made (a null pointer).
std::vector<uint8_t> decodable_stream(const uint8_t* bytes, bool fill_palette)
{
    std::vector<uint8_t> stream(bytes, bytes + sizeof SIGNATURE);
    // The walk found every chunk whole up to IEND; what follows IEND is left out.
    for (size_t at = sizeof SIGNATURE;;) {
        const uint32_t length = big_endian_u32(bytes + at);
        const uint8_t* const type = bytes + at + 4;
        const size_t chunk_end = at + size_t(length) + 12;
        const bool empty_data = std::memcmp(type, "IDAT", 4) == 0 && length == 0;
        if (fill_palette && std::memcmp(type, "PLTE", 4) == 0 && length < FULL_PALETTE_LENGTH) {
            const size_t start = stream.size();
            stream.resize(start + 12 + FULL_PALETTE_LENGTH, 0);
            put_big_endian_u32(FULL_PALETTE_LENGTH, &stream[start]);
            std::memcpy(&stream[start + 4], type, 4 + size_t(length));
            put_big_endian_u32(png_crc(&stream[start + 4], 4 + FULL_PALETTE_LENGTH),
                               &stream[start + 8 + FULL_PALETTE_LENGTH]);
        } else if (!empty_data) {
            stream.insert(stream.end(), bytes + at, bytes + chunk_end);
        }
        if (std::memcmp(type, "IEND", 4) == 0) return stream;
        at = chunk_end;
    }
}

// The most bytes the decoder may take at once for a picture of `width` x `height` pixels: its
// inflated image data at 8 bytes a pixel (16-bit RGBA) and a filter byte a row in each of the
// seven interlace passes, with room for the doubling of its buffers.
size_t decoding_allowance(uint32_t width, uint32_t height)
{
    const uint64_t inflated = uint64_t(height) * (7 + 8 * uint64_t(width));
    return size_t(2 * inflated + (uint64_t(1) << 20));
}

// Sets `rgba` to `size` bytes, its pages mapped ahead. Precondition: `rgba` is empty.
void make_pixel_array(std::vector<uint8_t>* rgba, size_t size)
{
    rgba->reserve(size);
    map_pages_ahead(rgba->data(), size);
    rgba->resize(size);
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
    std::vector<uint8_t> filled;
    const bool fill_palette = header.colour_type == 3 && header.short_palette;
    if (fill_palette || header.empty_data) {
        filled = decodable_stream(bytes, fill_palette);
        bytes = filled.data();
        size = filled.size();
    }
    if (size > size_t(INT32_MAX)) {
        *what = "the PNG picture is larger than 2 GiB";
        return PngRead::damaged;
    }
    int width = 0, height = 0, channels = 0;
    RgbaPicture decoded;
    const size_t pixel_bytes = size_t(header.width) * header.height * 4;
    // A 16-bit stream's pixels come from a block of 16-bit samples, made while the inflated
    // data is still held: an array taken before would add its 4 bytes a pixel to that peak
    // (64 MiB for the largest picture), for no copy saved. It is made after the decoding.
    const bool into_array = header.depth <= 8;
    if (into_array) make_pixel_array(&decoded.rgba, pixel_bytes);
    largest_allocation = decoding_allowance(header.width, header.height);
    allocation_refused = false;
    memory_exhausted = false;
    picture_array = into_array ? decoded.rgba.data() : nullptr;
    picture_array_size = pixel_bytes;
    picture_array_free = into_array;
    // The decoder keeps the reason of its last failure, and some failures set none: cleared,
    // a picture's message never tells of the file read before it.
    stbi__g_failure_reason = nullptr;
    stbi_uc* const pixels = stbi_load_from_memory(bytes, int(size), &width, &height, &channels, 4);
    const bool in_place = pixels == picture_array;
    picture_array = nullptr;
    picture_array_free = false;
    if (!pixels) {
        if (memory_exhausted) throw std::bad_alloc();
        const char* const reason = stbi_failure_reason();
        *what = allocation_refused
                    ? "the PNG picture's image data inflates to more than its " +
                          std::to_string(header.width) + " x " + std::to_string(header.height) +
                          " pixels can hold"
                    : std::string("the PNG picture cannot be decoded: ") +
                          (reason ? reason : "its image data is damaged");
        return PngRead::damaged;
    }
    if (!in_place) {
        if (!into_array) make_pixel_array(&decoded.rgba, pixel_bytes);
        std::memcpy(decoded.rgba.data(), pixels, pixel_bytes);
        stbi_image_free(pixels);
    }
    decoded.width = uint32_t(width);
    decoded.height = uint32_t(height);
    *picture = std::move(decoded);
    return PngRead::decoded;
}
