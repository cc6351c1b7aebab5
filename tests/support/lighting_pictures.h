// The two 256 x 256 icon pictures of the lighting checks (the page in a browser, Blender's
// Cycles): a plateau beside cliffs, with towers on it, and smooth hills. Each is bgra() words,
// first stored row first.
#pragma once

#include <cstdint>
#include <vector>

constexpr int LIGHTING_PICTURE_SIZE = 256;

// Low green ground (alpha 20), on it a plateau of alpha 80 in orange (255, 128, 0) whose rims
// are cliffs, and three grey towers of alpha 250 on the plateau.
std::vector<uint32_t> plateau_picture();

// Smooth hills: a sum of round bumps over a gentle wave, coloured from green in the valleys
// through brown to white on the tops.
std::vector<uint32_t> hills_picture();
