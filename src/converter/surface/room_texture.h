// A room's colours as a PNG picture for a base colour texture: one texel per sample, texel
// (j, n) in column j of picture row n holding sample (j, n)'s red, green and blue bytes as the
// pixel had them. glTF takes a base colour texture as sRGB, as the bytes are, so nothing is
// converted; a texture coordinate at a texel's centre gives back the pixel's bytes.
#pragma once

#include "png_stream.h"
#include "terrain.h"

#include <cstdint>
#include <vector>

// Sets `png` to the PNG stream of `room`'s colours over its grid of `columns` x `rows` samples.
// Returns false when the picture is too large to encode. Precondition: columns * rows is the
// room's vertex count.
bool room_texture(const Terrain& terrain, const TerrainRoom& room, uint32_t columns,
                  uint32_t rows, std::vector<unsigned char>* png);
