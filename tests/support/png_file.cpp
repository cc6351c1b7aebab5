#include "png_file.h"

#include <string>

namespace {

// Appends `value` big-endian, the order of every number in a PNG stream.
void put_u32_be(Bytes* bytes, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) bytes->push_back(uint8_t(value >> shift));
}

// CRC-32 as PNG chunks carry it (reflected polynomial 0xEDB88320), bit by bit: the fixtures
// are a few kilobytes, so a table buys nothing.
uint32_t crc32(const uint8_t* data, size_t size)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? crc >> 1 ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// The zlib trailer's checksum of the uncompressed `data`.
uint32_t adler32(const Bytes& data)
{
    uint32_t a = 1, b = 0;
    for (uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

// A zlib stream of `raw` in stored deflate blocks of at most 65535 bytes each.
Bytes zlib_stored(const Bytes& raw)
{
    Bytes out = {0x78, 0x01};
    size_t done = 0;
    do {
        const size_t size = raw.size() - done < 65535 ? raw.size() - done : 65535;
        const bool last = done + size == raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back(uint8_t(size));
        out.push_back(uint8_t(size >> 8));
        out.push_back(uint8_t(~size));
        out.push_back(uint8_t(~size >> 8));
        out.insert(out.end(), raw.begin() + long(done), raw.begin() + long(done + size));
        done += size;
    } while (done < raw.size());
    put_u32_be(&out, adler32(raw));
    return out;
}

}  // namespace

// Appends one chunk: length, type, data and the CRC of type and data.
void put_chunk(Bytes* png, const std::string& type, const Bytes& data)
{
    put_u32_be(png, uint32_t(data.size()));
    const size_t start = png->size();
    png->insert(png->end(), type.begin(), type.end());
    png->insert(png->end(), data.begin(), data.end());
    put_u32_be(png, crc32(png->data() + start, png->size() - start));
}

Bytes png_stream(int width, int height, int depth, int colour_type, const Bytes& rows,
                 const std::vector<PngChunk>& before_data)
{
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put_u32_be(&header, uint32_t(width));
    put_u32_be(&header, uint32_t(height));
    // deflate, no filter, no interlace
    header.insert(header.end(), {uint8_t(depth), uint8_t(colour_type), 0, 0, 0});
    put_chunk(&png, "IHDR", header);
    for (const PngChunk& chunk : before_data) put_chunk(&png, chunk.type, chunk.data);

    Bytes raw;
    const size_t row_size = height > 0 ? rows.size() / size_t(height) : 0;
    for (size_t y = 0; y < size_t(height); ++y) {
        raw.push_back(0);  // filter type None
        raw.insert(raw.end(), rows.begin() + long(y * row_size),
                   rows.begin() + long((y + 1) * row_size));
    }
    put_chunk(&png, "IDAT", zlib_stored(raw));
    put_chunk(&png, "IEND", {});
    return png;
}

Bytes png_file(int width, int height, const std::vector<uint32_t>& pixels)
{
    Bytes rows;
    for (const uint32_t word : pixels)
        rows.insert(rows.end(),
                    {uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word), uint8_t(word >> 24)});
    return png_stream(width, height, 8, 6, rows);
}
