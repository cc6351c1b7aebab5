#include "png_stream.h"

#include <cstring>
#include <new>
#include <utility>

#ifdef VORN_HAVE_ZLIB
#include <zlib.h>

#include "parallel_jobs.h"

#include <algorithm>
#else
#include <stb_image_write.h>
#endif

namespace {

// Texel bytes at most: the stream's lengths and the fallback encoder's counts stay far inside
// 31 bits.
constexpr uint64_t LARGEST_PICTURE = uint64_t(1) << 28;

#ifdef VORN_HAVE_ZLIB

// Appends `value` big-endian, as every PNG number is.
void append_u32(uint32_t value, std::vector<unsigned char>* out)
{
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back((unsigned char)(value >> shift));
}

// Appends the chunk of 4-letter `type` whose data is the `size` bytes at `data`.
void append_chunk(const char* type, const unsigned char* data, size_t size,
                  std::vector<unsigned char>* out)
{
    append_u32(uint32_t(size), out);
    const size_t start = out->size();
    out->insert(out->end(), type, type + 4);
    if (size) out->insert(out->end(), data, data + size);
    append_u32(uint32_t(crc32(0, out->data() + start, uInt(out->size() - start))), out);
}

// PNG's Paeth predictor of a byte from its left (a), upper (b) and upper left (c) neighbours.
unsigned char paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
    if (pa <= pb && pa <= pc) return (unsigned char)a;
    return (unsigned char)(pb <= pc ? b : c);
}

// Writes at `out` the filter byte `filter` and the `size` bytes of `row` filtered with it
// against `above` (null for the picture's first row). Precondition: out has size + 1 bytes.
void filter_row(const unsigned char* row, const unsigned char* above, size_t size, int filter,
                unsigned char* out)
{
    out[0] = (unsigned char)filter;
    ++out;
    constexpr size_t left = 3;  // bytes a texel
    for (size_t k = 0; k < size; ++k) {
        const int a = k >= left ? row[k - left] : 0;
        const int b = above ? above[k] : 0;
        const int c = above && k >= left ? above[k - left] : 0;
        int predicted = 0;
        switch (filter) {
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        case 3: predicted = (a + b) / 2; break;
        case 4: predicted = paeth(a, b, c); break;
        default: break;
        }
        out[k] = (unsigned char)(row[k] - predicted);
    }
}

// One strip of rows, filtered and compressed: its raw deflate bytes and the adler32 of its
// filtered bytes, which are `filtered` bytes long.
struct Strip {
    std::vector<unsigned char> deflated;
    uLong adler = 0;
    size_t filtered = 0;
    bool good = false;
};

// Filters rows [first, end) of the picture and compresses them at zlib `level` as one piece of
// raw deflate, ended by the final block when `last`, else by a sync flush, which leaves the
// stream byte-aligned for the next strip's bytes. Throws std::bad_alloc when zlib finds no
// memory for its state.
void compress_strip(const RgbPicture& picture, uint32_t first, uint32_t end, bool last,
                    int level, const PngSettings& settings, Strip* strip)
{
    const size_t row_bytes = 3 * size_t(picture.columns);
    // A picture made as it is encoded gives the strip's rows and the one above, which the
    // filters look at.
    const uint32_t made_first = first ? first - 1 : 0;
    std::vector<unsigned char> made;
    if (!picture.texels) {
        made.resize(row_bytes * (end - made_first));
        picture.rows_of(made_first, end, made.data());
    }
    // Row n of the picture, made or whole; n >= made_first.
    const auto row_at = [&](uint32_t n) {
        return picture.texels ? picture.texels + row_bytes * n
                              : made.data() + row_bytes * (n - made_first);
    };
    std::vector<unsigned char> filtered((row_bytes + 1) * (end - first));
    for (uint32_t n = first; n < end; ++n) {
        const unsigned char* const row = row_at(n);
        filter_row(row, n ? row_at(n - 1) : nullptr, row_bytes, settings.filter,
                   filtered.data() + (row_bytes + 1) * (n - first));
    }
    strip->filtered = filtered.size();
    strip->adler = adler32(adler32(0, nullptr, 0), filtered.data(), uInt(filtered.size()));
    z_stream z;
    std::memset(&z, 0, sizeof z);
    // Raw deflate (negative window bits): the zlib header and trailer are the whole stream's.
    const int started = deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // zlib's state is memory like any other: without it the conversion says it ran out, not
    // that the picture is too large.
    if (started == Z_MEM_ERROR) throw std::bad_alloc();
    if (started != Z_OK) return;
    // The bound holds the final block; a sync flush adds its empty stored block of 5 bytes.
    strip->deflated.resize(deflateBound(&z, uLong(filtered.size())) + 16);
    z.next_in = filtered.data();
    z.avail_in = uInt(filtered.size());
    z.next_out = strip->deflated.data();
    z.avail_out = uInt(strip->deflated.size());
    const int status = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    strip->good = (last ? status == Z_STREAM_END : status == Z_OK) && z.avail_in == 0 &&
                  z.avail_out > 0;
    strip->deflated.resize(strip->deflated.size() - z.avail_out);
    // The bound is the strip's raw size and more; hundreds of strips held at that would hold as
    // much memory as the picture.
    strip->deflated.shrink_to_fit();
    deflateEnd(&z);
}

#else

// Appends the `size` bytes at `data` to the std::vector<unsigned char> at `context`.
void append_bytes(void* context, void* data, int size)
{
    auto* const out = static_cast<std::vector<unsigned char>*>(context);
    const auto* const bytes = static_cast<const unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

#endif

}  // namespace

PngSettings texture_png_settings()
{
    // Measured by bench/texture_bench.cpp on the converter's colour and normal textures: the Up
    // filter gives the smallest streams of the row filters at the fast levels on terrain, whose
    // rows change little from one to the next; strips of 128 KiB lose 1 to 3% to their empty
    // windows on a 4096 x 4096 texture and give a 256 x 256 atlas page two strips a picture.
    PngSettings settings;
    settings.filter = 2;
    settings.level = 0;
    return settings;
}

int texture_level(uint64_t texels)
{
    // A 4096 x 4096 smooth map's two textures: 3.8 MB in 36 ms at level 1, 2.3 MB in 70 ms at
    // level 6 on 14 threads; a 256 x 256 atlas page's: 73 KB in 3.4 ms, 55 KB in 12 ms.
    return texels >= (uint64_t(1) << 20) ? 6 : 1;
}

bool encode_rgb_pngs(const std::vector<RgbPicture>& pictures,
                     std::vector<std::vector<unsigned char>>* pngs, const PngSettings& settings)
{
    pngs->assign(pictures.size(), {});
    for (const RgbPicture& picture : pictures)
        if (3 * uint64_t(picture.columns) * picture.rows > LARGEST_PICTURE) return false;
#ifdef VORN_HAVE_ZLIB
    // Every strip of every picture: its picture, first row and end.
    struct StripJob {
        size_t picture;
        uint32_t first, end;
    };
    std::vector<StripJob> jobs;
    for (size_t p = 0; p < pictures.size(); ++p) {
        const uint64_t row_bytes = 3 * uint64_t(pictures[p].columns) + 1;
        const uint32_t strip_rows =
            uint32_t(std::max<uint64_t>(1, (settings.strip_bytes + row_bytes - 1) / row_bytes));
        for (uint32_t first = 0; first < pictures[p].rows; first += strip_rows)
            jobs.push_back({p, first, std::min(pictures[p].rows, first + strip_rows)});
    }
    std::vector<Strip> strips(jobs.size());
    run_jobs(jobs.size(), settings.threads, [&](size_t k) {
        const RgbPicture& picture = pictures[jobs[k].picture];
        const int level = settings.level > 0
                              ? settings.level
                              : texture_level(uint64_t(picture.columns) * picture.rows);
        compress_strip(picture, jobs[k].first, jobs[k].end, jobs[k].end == picture.rows, level,
                       settings, &strips[k]);
    });
    for (size_t k = 0; k < jobs.size();) {
        const size_t p = jobs[k].picture;
        const RgbPicture& picture = pictures[p];
        std::vector<unsigned char> data = {0x78, 0x01};  // deflate, 32 KiB window, "fastest"
        uLong adler = adler32(0, nullptr, 0);
        for (; k < jobs.size() && jobs[k].picture == p; ++k) {
            if (!strips[k].good) return false;
            data.insert(data.end(), strips[k].deflated.begin(), strips[k].deflated.end());
            adler = adler32_combine(adler, strips[k].adler, z_off_t(strips[k].filtered));
            std::vector<unsigned char>().swap(strips[k].deflated);
        }
        append_u32(uint32_t(adler), &data);

        static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        std::vector<unsigned char>& png = (*pngs)[p];
        png.assign(signature, signature + 8);
        std::vector<unsigned char> header;
        append_u32(picture.columns, &header);
        append_u32(picture.rows, &header);
        header.insert(header.end(), {8, 2, 0, 0, 0});
        png.reserve(data.size() + 64);
        append_chunk("IHDR", header.data(), header.size(), &png);
        append_chunk("IDAT", data.data(), data.size(), &png);
        append_chunk("IEND", nullptr, 0, &png);
    }
    return true;
#else
    // Without zlib, stb's encoder with the settings it was measured best at: the Sub filter on
    // every row and its lightest match search.
    (void)settings;
    stbi_write_force_png_filter = 1;
    stbi_write_png_compression_level = 5;
    for (size_t p = 0; p < pictures.size(); ++p) {
        const RgbPicture& picture = pictures[p];
        std::vector<unsigned char> made;
        if (!picture.texels) {
            made.resize(3 * size_t(picture.columns) * picture.rows);
            picture.rows_of(0, picture.rows, made.data());
        }
        if (!stbi_write_png_to_func(append_bytes, &(*pngs)[p], int(picture.columns),
                                    int(picture.rows), 3,
                                    picture.texels ? picture.texels : made.data(),
                                    int(3 * picture.columns)))
            return false;
    }
    return true;
#endif
}

bool encode_rgb_png(const unsigned char* texels, uint32_t columns, uint32_t rows,
                    std::vector<unsigned char>* png, const PngSettings& settings)
{
    std::vector<std::vector<unsigned char>> pngs;
    if (!encode_rgb_pngs({RgbPicture{texels, columns, rows}}, &pngs, settings)) return false;
    *png = std::move(pngs[0]);
    return true;
}
