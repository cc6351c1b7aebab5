// Normals as EXT_meshopt_compression's octahedral filter gives them back: from two signed bytes
// x and y (and the third byte 127, the filter's 1.0) it rebuilds a unit vector and rounds it to
// three normalized signed bytes. --quantize stores each normal as the nearest vector the filter
// gives back, so that --compress can store the two bytes it comes from: the same decoded
// normal, in fewer bits. Only results that every decoder rounds alike (none within a
// thousandth of a rounding tie) are used.
#pragma once

#include <cstdint>
#include <vector>

// The filter's results for the inputs x, y in [-127, 127], each found when first asked for:
// per input, bit 31 set once found, bit 30 when every decoder agrees on it, and the three
// result bytes below.
struct OctahedralResults {
    std::vector<uint32_t> packed = std::vector<uint32_t>(255 * 255, 0);
};

// Sets `bytes` to the normalized signed bytes of the filter's result nearest in direction to
// the unit vector `unit`. Precondition: `unit` is of length about 1.
void octahedral_bytes(OctahedralResults* results, const float unit[3], int8_t bytes[3]);

// Sets `source` to the filter's input bytes x, y, 127 whose result is `bytes`; false when
// there are none (bytes that octahedral_bytes did not make).
bool octahedral_source(OctahedralResults* results, const int8_t bytes[3], int8_t source[3]);
