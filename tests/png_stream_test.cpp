// The textures' PNG encoder read back by stb_image, its checksums by zlib: every texel as
// given, at every row filter, on pictures of one texel, one row, one column and sizes whose
// rows the strips do not divide; and the same bytes whatever the number of threads, since the
// strips do not depend on it.
#include "png_stream.h"

#include <stb_image.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Texels of `columns` x `rows` that every filter has work on: a slope, steps and a grain.
std::vector<unsigned char> test_texels(uint32_t columns, uint32_t rows)
{
    std::vector<unsigned char> texels(3 * size_t(columns) * rows);
    uint32_t grain = 12345;
    for (size_t k = 0; k < texels.size(); ++k) {
        grain = grain * 1103515245u + 12345u;
        const size_t texel = k / 3, j = texel % columns, n = texel / columns;
        texels[k] = (unsigned char)(k % 3 == 0   ? j + 2 * n
                                    : k % 3 == 1 ? (j / 4) * 40
                                                 : (grain >> 16) % 7 + n);
    }
    return texels;
}

// The texels of `png`, which must be an RGB picture of `columns` x `rows`; empty when it does
// not decode so.
std::vector<unsigned char> decoded(const std::vector<unsigned char>& png, uint32_t columns,
                                   uint32_t rows)
{
    int width = 0, height = 0, channels = 0;
    unsigned char* const pixels =
        stbi_load_from_memory(png.data(), int(png.size()), &width, &height, &channels, 0);
    std::vector<unsigned char> texels;
    if (pixels && channels == 3 && uint32_t(width) == columns && uint32_t(height) == rows)
        texels.assign(pixels, pixels + 3 * size_t(columns) * rows);
    stbi_image_free(pixels);
    return texels;
}

// The PNG stream's image data inflated by zlib, which checks its adler32, and every chunk's CRC
// checked; empty when either is wrong (stb_image checks neither).
std::vector<unsigned char> checked_rows(const std::vector<unsigned char>& png, size_t raw_size)
{
    const auto u32 = [&](size_t at) {
        return uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 |
               png[at + 3];
    };
    std::vector<unsigned char> data;
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = u32(at);
        if (at + 12 + length > png.size()) return {};
        if (crc32(0, png.data() + at + 4, uInt(length + 4)) != u32(at + 8 + length)) return {};
        if (std::memcmp(&png[at + 4], "IDAT", 4) == 0)
            data.insert(data.end(), png.begin() + long(at) + 8, png.begin() + long(at + 8 + length));
        at += 12 + length;
    }
    std::vector<unsigned char> rows(raw_size + 1);
    uLongf size = uLongf(rows.size());
    if (uncompress(rows.data(), &size, data.data(), uLong(data.size())) != Z_OK ||
        size != raw_size)
        return {};
    rows.resize(size);
    return rows;
}

TEST(PngStream, ReadsBackEveryTexelAtAnySizeFilterAndStrip)
{
    const struct {
        uint32_t columns, rows;
    } sizes[] = {{1, 1}, {1, 9}, {9, 1}, {5, 3}, {64, 1}, {301, 97}};
    for (const auto& size : sizes) {
        const std::vector<unsigned char> texels = test_texels(size.columns, size.rows);
        for (int filter = 0; filter <= 4; ++filter) {
            // A strip of one row, of rows that leave a shorter last strip, and of all rows.
            for (uint32_t strip_bytes : {1u, 2 * 3 * size.columns + 5, 1u << 20}) {
                PngSettings settings;
                settings.filter = filter;
                settings.strip_bytes = strip_bytes;
                settings.threads = 1;
                std::vector<unsigned char> alone, together;
                ASSERT_TRUE(encode_rgb_png(texels.data(), size.columns, size.rows, &alone,
                                           settings));
                settings.threads = 4;
                ASSERT_TRUE(encode_rgb_png(texels.data(), size.columns, size.rows, &together,
                                           settings));
                const std::string what = std::to_string(size.columns) + " x " +
                                         std::to_string(size.rows) + ", filter " +
                                         std::to_string(filter) + ", strip " +
                                         std::to_string(strip_bytes);
                EXPECT_EQ(decoded(alone, size.columns, size.rows), texels) << what;
                EXPECT_EQ(checked_rows(alone, (3 * size.columns + 1) * size.rows).size(),
                          (3 * size.columns + 1) * size.rows)
                    << what;
                EXPECT_EQ(alone, together) << what;
                // Made strip by strip as they are encoded, the same stream.
                const auto rows_of = [&](uint32_t first, uint32_t end, unsigned char* out) {
                    const unsigned char* const start = texels.data();
                    std::copy(start + 3 * size_t(first) * size.columns,
                              start + 3 * size_t(end) * size.columns, out);
                };
                const RgbPicture made{nullptr, size.columns, size.rows, rows_of};
                std::vector<std::vector<unsigned char>> streams;
                ASSERT_TRUE(encode_rgb_pngs({made}, &streams, settings));
                EXPECT_EQ(streams[0], alone) << what;
            }
        }
    }
}

TEST(PngStream, RefusesAPictureOverItsLimit)
{
    const unsigned char texel[3] = {1, 2, 3};
    std::vector<unsigned char> png = {1};
    // Over 2^28 bytes of texels; the encoder refuses before it reads any.
    EXPECT_FALSE(encode_rgb_png(texel, 1u << 14, 1u << 14, &png));
}

}  // namespace
