// The PNG encoders and settings on the converter's own textures: a picture file is read and
// simplified as vorn-terrain-gltf does, then every room's colour and normal texels are encoded
// by each encoder, one PNG per room, and once more as the converter's atlas of all rooms (see
// texture_atlas.h), each output decoded by stb_image and checked against its texels.
//
//   texture_bench [--rooms R] [--max-error E] [--runs N] [--only TEXT] PICTURE
//
// --only runs the encoders whose name and setting contain TEXT.
//
// One line per encoder and setting, tab-separated:
//   ENCODER SETTING COLOUR_BYTES NORMAL_BYTES COLOUR_MS NORMAL_MS ATLAS_BYTES ATLAS_MS
// bytes of all rooms' PNG streams, and the median over N runs of the milliseconds that
// encoding them all takes, one after another; the atlas the same for its colour and normal
// pages together, one after another (the converter encodes them side by side).
//
// Encoders: stb_image_write (the converter's encoder before zlib); libpng with zlib at a level
// and one row filter or its adaptive choice; zlib deflating the filtered rows straight, the
// chunks written by png_stream.cpp, on one thread and on all; libdeflate, which compresses the
// whole stream at once (no strips, so one thread).
#include "gltf_model.h"
#include "normal_texture.h"
#include "picture_reader.h"
#include "picture_terrain.h"
#include "png_stream.h"
#include "texture_atlas.h"
#include "terrain_surface.h"

#include <libdeflate.h>
#include <png.h>
// Their one translation unit: the converter keeps its decoder private and, built with zlib,
// leaves stb_image_write out.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// One picture's texels: red, green and blue bytes per texel, row by row.
struct Texels {
    uint32_t columns = 0;
    uint32_t rows = 0;
    std::vector<unsigned char> bytes;
};

// Sets `png` to `texels` encoded; false when it cannot.
using Encoder = std::function<bool(const Texels& texels, std::vector<unsigned char>* png)>;

// Appends the `size` bytes at `data` to the std::vector<unsigned char> at `context`.
void append_bytes(void* context, void* data, int size)
{
    auto* const out = static_cast<std::vector<unsigned char>*>(context);
    out->insert(out->end(), (unsigned char*)data, (unsigned char*)data + size);
}

bool stb_encode(const Texels& t, int filter, int level, std::vector<unsigned char>* png)
{
    png->clear();
    stbi_write_force_png_filter = filter;
    stbi_write_png_compression_level = level;
    return stbi_write_png_to_func(append_bytes, png, int(t.columns), int(t.rows), 3,
                                  t.bytes.data(), int(3 * t.columns)) != 0;
}

void png_append(png_structp write, png_bytep data, png_size_t size)
{
    auto* const out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(write));
    out->insert(out->end(), data, data + size);
}

// libpng at zlib `level` with the row filters `filters` (PNG_FILTER_* bits).
bool libpng_encode(const Texels& t, int level, int filters, std::vector<unsigned char>* png)
{
    png->clear();
    png_structp write = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(write);
    if (setjmp(png_jmpbuf(write))) {
        png_destroy_write_struct(&write, &info);
        return false;
    }
    png_set_write_fn(write, png, png_append, nullptr);
    png_set_compression_level(write, level);
    png_set_filter(write, 0, filters);
    png_set_IHDR(write, info, t.columns, t.rows, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_bytep> rows(t.rows);
    for (uint32_t n = 0; n < t.rows; ++n)
        rows[n] = const_cast<png_bytep>(t.bytes.data() + 3 * size_t(t.columns) * n);
    png_set_rows(write, info, rows.data());
    png_write_png(write, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&write, &info);
    return true;
}

void append_u32(uint32_t value, std::vector<unsigned char>* out)
{
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back((unsigned char)(value >> shift));
}

void append_chunk(const char* type, const std::vector<unsigned char>& data,
                  std::vector<unsigned char>* out)
{
    append_u32(uint32_t(data.size()), out);
    const size_t start = out->size();
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), data.begin(), data.end());
    append_u32(uint32_t(crc32(0, out->data() + start, uInt(out->size() - start))), out);
}

// libdeflate at `level`, the rows filtered with Up, in one zlib stream.
bool libdeflate_encode(const Texels& t, libdeflate_compressor* compressor,
                       std::vector<unsigned char>* png)
{
    const size_t row = 3 * size_t(t.columns);
    std::vector<unsigned char> filtered((row + 1) * t.rows);
    for (uint32_t n = 0; n < t.rows; ++n) {
        unsigned char* const out = filtered.data() + (row + 1) * n;
        const unsigned char* const in = t.bytes.data() + row * n;
        out[0] = 2;
        for (size_t k = 0; k < row; ++k) out[1 + k] = (unsigned char)(in[k] - (n ? in[k - row] : 0));
    }
    std::vector<unsigned char> data(libdeflate_zlib_compress_bound(compressor, filtered.size()));
    const size_t size = libdeflate_zlib_compress(compressor, filtered.data(), filtered.size(),
                                                 data.data(), data.size());
    if (!size) return false;
    data.resize(size);
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    png->assign(signature, signature + 8);
    std::vector<unsigned char> header;
    append_u32(t.columns, &header);
    append_u32(t.rows, &header);
    header.insert(header.end(), {8, 2, 0, 0, 0});
    append_chunk("IHDR", header, png);
    append_chunk("IDAT", data, png);
    append_chunk("IEND", {}, png);
    return true;
}

// True when `png` decodes to `t`'s texels.
bool decodes_to(const std::vector<unsigned char>& png, const Texels& t)
{
    int width = 0, height = 0, channels = 0;
    unsigned char* const pixels =
        stbi_load_from_memory(png.data(), int(png.size()), &width, &height, &channels, 3);
    const bool same = pixels && uint32_t(width) == t.columns && uint32_t(height) == t.rows &&
                      std::memcmp(pixels, t.bytes.data(), t.bytes.size()) == 0;
    stbi_image_free(pixels);
    return same;
}

// The atlas pages of `rooms`, as the converter lays them out (see texture_atlas.h).
std::vector<Texels> atlas_of(const std::vector<Texels>& rooms)
{
    std::vector<RoomShape> shapes;
    for (const Texels& room : rooms) shapes.push_back(RoomShape{room.columns, room.rows});
    const TextureAtlas atlas = lay_out_atlas(shapes);
    std::vector<Texels> pages;
    for (const RoomShape& page : atlas.pages)
        pages.push_back({page.columns, page.rows,
                         std::vector<unsigned char>(3 * size_t(page.columns) * page.rows)});
    for (size_t k = 0; k < rooms.size(); ++k)
        place_room_texels(atlas, k, shapes[k], rooms[k].bytes.data(),
                          pages[atlas.places[k].page].bytes.data());
    return pages;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The bytes of `pictures` encoded, and the median milliseconds of `runs` runs over them all.
bool measure(const Encoder& encode, const std::vector<Texels>& pictures, int runs,
             uint64_t* bytes, double* ms)
{
    std::vector<double> times;
    std::vector<unsigned char> png;
    for (int r = 0; r < runs; ++r) {
        *bytes = 0;
        const auto start = std::chrono::steady_clock::now();
        for (const Texels& t : pictures) {
            if (!encode(t, &png)) return false;
            *bytes += png.size();
        }
        times.push_back(1000 * seconds_since(start));
    }
    for (const Texels& t : pictures) {
        if (!encode(t, &png) || !decodes_to(png, t)) return false;
    }
    std::sort(times.begin(), times.end());
    *ms = times[times.size() / 2];
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    PictureOptions picture_options;
    SurfaceOptions surface_options{true, 1};
    int runs = 5;
    std::string input, only;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg == "--rooms" && k + 1 < argc) picture_options.rooms = std::atoi(argv[++k]);
        else if (arg == "--max-error" && k + 1 < argc) surface_options.max_error = std::atof(argv[++k]);
        else if (arg == "--runs" && k + 1 < argc) runs = std::atoi(argv[++k]);
        else if (arg == "--only" && k + 1 < argc) only = argv[++k];
        else input = arg;
    }
    PictureFile file;
    Problem problem;
    if (input.empty() || !read_picture_file(input, &file, &problem) || file.pictures.empty()) {
        std::fprintf(stderr, "texture_bench: cannot read %s\n", input.c_str());
        return 1;
    }
    Terrain terrain;
    PictureFrame frame;
    picture_terrain(file.pictures.back(), picture_options, &terrain, &frame);
    TerrainSurface surface;
    if (!make_surface(terrain, surface_options, input, &surface, &problem)) return 1;
    std::vector<Texels> colours, normals;
    for (size_t k = 0; k < terrain.rooms.size(); ++k) {
        const TerrainRoom& room = terrain.rooms[k];
        if (room.corner_count == 0) continue;
        const RoomShape shape = surface.rooms.shapes[k];
        const unsigned char* const bytes = terrain.colour_bytes.data() + 3 * room.first_colour;
        colours.push_back({shape.columns, shape.rows,
                           std::vector<unsigned char>(bytes, bytes + 3 * size_t(room.vertex_count))});
        normals.push_back({shape.columns, shape.rows,
                           normal_texels(terrain, surface.normals, room, flat_frame(terrain, room))});
    }
    std::vector<Texels> atlases = atlas_of(colours);
    for (Texels& page : atlas_of(normals)) atlases.push_back(std::move(page));
    std::printf("# %s: %zu rooms, atlas %u x %u (%zu pages a texture)\n", input.c_str(),
                colours.size(), atlases[0].columns, atlases[0].rows, atlases.size() / 2);

    struct Candidate {
        std::string encoder, setting;
        Encoder encode;
    };
    std::vector<Candidate> candidates;
    candidates.push_back({"stb", "Sub level 5 (before)", [](const Texels& t, auto* png) {
                              return stb_encode(t, 1, 5, png);
                          }});
    candidates.push_back({"stb", "adaptive level 8", [](const Texels& t, auto* png) {
                              return stb_encode(t, -1, 8, png);
                          }});
    const struct {
        const char* name;
        int bits;
    } filters[] = {{"Sub", PNG_FILTER_SUB},
                   {"Up", PNG_FILTER_UP},
                   {"Paeth", PNG_FILTER_PAETH},
                   {"adaptive", PNG_ALL_FILTERS}};
    for (int level : {1, 3, 6})
        for (const auto& f : filters)
            candidates.push_back({"libpng", std::string(f.name) + " level " + std::to_string(level),
                                  [level, bits = f.bits](const Texels& t, auto* png) {
                                      return libpng_encode(t, level, bits, png);
                                  }});
    const char* const filter_names[] = {"none", "Sub", "Up", "Average", "Paeth"};
    // Strips of the converter's size, 128 KiB.
    for (int threads : {1, 0})
        for (int level : {1, 3, 6})
            for (int filter : {1, 2, 4}) {
                PngSettings settings;
                settings.filter = filter;
                settings.level = level;
                settings.threads = threads;
                candidates.push_back(
                    {threads == 1 ? "zlib strips" : "zlib strips, threads",
                     std::string(filter_names[filter]) + " level " + std::to_string(level),
                     [settings](const Texels& t, auto* png) {
                         return encode_rgb_png(t.bytes.data(), t.columns, t.rows, png, settings);
                     }});
            }
    // The strips' size: smaller strips give more threads work on a small atlas, larger ones
    // lose less to each strip's empty window.
    for (int level : {1, 6})
        for (uint32_t strip_kib : {32u, 64u, 128u, 512u}) {
            PngSettings settings;
            settings.filter = 2;
            settings.level = level;
            settings.strip_bytes = strip_kib << 10;
            candidates.push_back({"zlib strips, threads",
                                  "Up level " + std::to_string(level) + ", strips of " +
                                      std::to_string(strip_kib) + " KiB",
                                  [settings](const Texels& t, auto* png) {
                                      return encode_rgb_png(t.bytes.data(), t.columns, t.rows,
                                                            png, settings);
                                  }});
        }
    std::vector<libdeflate_compressor*> compressors;
    for (int level : {1, 3, 6}) {
        libdeflate_compressor* const compressor = libdeflate_alloc_compressor(level);
        compressors.push_back(compressor);
        candidates.push_back({"libdeflate", "Up level " + std::to_string(level),
                              [compressor](const Texels& t, auto* png) {
                                  return libdeflate_encode(t, compressor, png);
                              }});
    }

    std::printf("encoder\tsetting\tcolour_bytes\tnormal_bytes\tcolour_ms\tnormal_ms\t"
                "atlas_bytes\tatlas_ms\n");
    int status = 0;
    for (const Candidate& c : candidates) {
        if ((c.encoder + " " + c.setting).find(only) == std::string::npos) continue;
        uint64_t colour_bytes = 0, normal_bytes = 0, atlas_bytes = 0;
        double colour_ms = 0, normal_ms = 0, atlas_ms = 0;
        if (!measure(c.encode, colours, runs, &colour_bytes, &colour_ms) ||
            !measure(c.encode, normals, runs, &normal_bytes, &normal_ms) ||
            !measure(c.encode, atlases, runs, &atlas_bytes, &atlas_ms)) {
            std::printf("%s\t%s\tFAILED (does not decode to its texels)\n", c.encoder.c_str(),
                        c.setting.c_str());
            status = 1;
            continue;
        }
        std::printf("%s\t%s\t%llu\t%llu\t%.1f\t%.1f\t%llu\t%.1f\n", c.encoder.c_str(),
                    c.setting.c_str(), (unsigned long long)colour_bytes,
                    (unsigned long long)normal_bytes, colour_ms, normal_ms,
                    (unsigned long long)atlas_bytes, atlas_ms);
        std::fflush(stdout);
    }
    for (libdeflate_compressor* compressor : compressors) libdeflate_free_compressor(compressor);
    return status;
}
