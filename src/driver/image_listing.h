// The listing of the directory entries that the run prints before extraction.
#pragma once

#include "image_entry.h"

#include <cstdio>

// Writes one line per entry of entries[0 .. count - 1] to `out`, numbered from 1: the pixel
// offset, width and height in hexadecimal for a viable entry, the offset and "-Not Viable" for
// any other.
void print_listing(FILE* out, const ImageEntry* entries, int count);
