// How a fuzz input is laid out: a few bytes that choose the options, then the icon file.
//
//   0  i32  scale, as the value of /S
//   4  i32  texture S, as the value of /X
//   8  i32  texture T, as the value of /Y
//  12  i8   rooms, as the value of /R
//  13  u8   bit 0 set: /C (clockwise); the other bits are ignored
//  14  ...  the bytes of the icon or cursor file
//
// Words are little-endian. The values go through the tool's own command-line parser, so they
// are clamped and reduced exactly as typed options are.
#pragma once

#include "icon_builder.h"
#include "terrain_options.h"

#include <cstddef>
#include <cstdint>

inline constexpr size_t OPTION_BYTES = 14;

struct OptionValues {
    int32_t scale = 16;
    int32_t texture_s = 8;
    int32_t texture_t = 8;
    int8_t rooms = 1;
    bool clockwise = false;
};

// `bytes` holds at least OPTION_BYTES bytes. Gives the options that the command line
// "/S# /X# /Y# /R#", with "/C" when its bit is set, would give.
TerrainOptions decode_options(const uint8_t* bytes);

// The fuzz input that runs `file` with `values`.
Bytes encode_fuzz_input(const OptionValues& values, const Bytes& file);
