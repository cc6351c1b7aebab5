// A room's colours as the texels of a base colour texture: one texel per sample, texel
// (j, n) in column j of picture row n holding sample (j, n)'s red, green and blue bytes as the
// pixel had them. glTF takes a base colour texture as sRGB, as the bytes are, so nothing is
// converted; a texture coordinate at a texel's centre gives back the pixel's bytes.
#pragma once

#include "terrain.h"

#include <cstdint>
#include <vector>

// The texels of `room`'s colours, 3 bytes a sample in vertex order: the terrain's own colour
// bytes where they are the texels, else `held`, set to them.
const unsigned char* room_colour_texels(const Terrain& terrain, const TerrainRoom& room,
                                       std::vector<unsigned char>* held);
