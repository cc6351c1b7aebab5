// Writes the seed corpus of the icon fuzzer: small icons and cursors, whole and damaged, each
// with options of its own.
//   make_fuzz_corpus DIRECTORY
#include "fuzz_input.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

struct Seed {
    const char* name;
    OptionValues values;
    Bytes file;
};

// A width x height picture whose alpha climbs along the pixels and is 0 on every fifth one,
// so that the terrain has slopes and holes.
std::vector<uint32_t> sloped_pixels(int width, int height)
{
    std::vector<uint32_t> pixels;
    for (int p = 0; p < width * height; ++p)
        pixels.push_back(bgra(uint8_t(p * 7), uint8_t(p * 13), uint8_t(p * 29),
                              p % 5 == 4 ? 0 : uint8_t(1 + p * 3)));
    return pixels;
}

// An icon entry of sloped_pixels; `depth` other than 32 makes it one the tool skips.
BuiltImage sloped_icon(int width, int height, int depth = 32)
{
    return icon_bitmap(width, height, sloped_pixels(width, height), depth);
}

// The first `size` bytes of `bytes`, which holds at least that many.
Bytes cut(Bytes bytes, size_t size)
{
    bytes.resize(size);
    return bytes;
}

// `bytes` with the word at `offset` (inside it) replaced by `word`.
Bytes patched(Bytes bytes, size_t offset, uint32_t word)
{
    put_u32(&bytes, offset, word);
    return bytes;
}

// Every seed, each small enough for the fuzzer's length limit.
std::vector<Seed> seeds()
{
    OptionValues defaults;
    OptionValues rooms2_clockwise;
    rooms2_clockwise.rooms = 2;
    rooms2_clockwise.clockwise = true;
    OptionValues odd;
    odd.scale = -3;
    odd.texture_s = -1;
    odd.texture_t = 300;
    odd.rooms = 4;
    OptionValues many_rooms;
    many_rooms.rooms = 100;
    many_rooms.scale = 1000;
    OptionValues no_rooms;
    no_rooms.rooms = -2;

    const Bytes mixed = icon_file(1, {sloped_icon(3, 2), png_image(16, 16), sloped_icon(2, 3, 24),
                                      sloped_icon(4, 4)});
    // The first entry's image data starts right after the four directory entries.
    const size_t first_image = 6 + 16 * 4;
    return {
        {"icon_2x2", defaults, icon_file(1, {sloped_icon(2, 2)})},
        {"icon_4x4_rooms2_clockwise", rooms2_clockwise, icon_file(1, {sloped_icon(4, 4)})},
        {"mixed_entries", defaults, mixed},
        {"cursor_5x3_hotspot", odd,
         icon_file(2, {cursor_bitmap(5, 3, sloped_pixels(5, 3), 0xFFFF, 7)})},
        {"icon_8x6_rooms4", odd, icon_file(1, {sloped_icon(8, 6)})},
        {"icon_256x1_rooms100", many_rooms, icon_file(1, {sloped_icon(256, 1)})},
        {"icon_3x3_no_rooms", no_rooms, icon_file(3, {sloped_icon(3, 3)})},
        {"empty_directory", defaults, icon_file(1, {})},
        {"cut_in_last_pixels", defaults, cut(mixed, mixed.size() - 20)},
        {"cut_in_directory", defaults, cut(mixed, 30)},
        {"count_beyond_directory", defaults, patched(mixed, 4, 9)},
        {"offset_past_end", defaults, patched(mixed, 18, 0x7FFFFFF0)},
        {"negative_header_size", defaults, patched(mixed, first_image, 0xFFFFFFF0)},
    };
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_corpus DIRECTORY\n");
        return 2;
    }
    try {
        for (const Seed& seed : seeds())
            write_file(std::string(argv[1]) + "/" + seed.name,
                       encode_fuzz_input(seed.values, seed.file));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
