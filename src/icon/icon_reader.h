// Reads the header and directory of an icon (.ico) or cursor (.cur) file.
//
// All words are little-endian. Only the fields marked "read" are looked at.
//
//   header, offset 0
//     0  u16  reserved
//     2  u8   type, low byte: 1 icon, 2 cursor                      read
//     3  u8   type, high byte                                      read, ignored
//     4  u8   number of images, low byte: at most 255 entries      read
//     5  u8   number of images, high byte
//
//   directory entry i, offset 6 + 16*i
//     0  u8   width, 0 means 256                                   read
//     1  u8   height, 0 means 256                                  read
//     2  u8   palette colours                       cursor: read, ignored
//     3  u8   reserved                              cursor: read, ignored
//     4  i16  icon: colour planes;  cursor: hotspot x               cursor: origin_x
//     6  i16  icon: bits per pixel; cursor: hotspot y               cursor: origin_y
//     8  u32  size of the image data
//    12  u32  file offset of the image data                        read
//
//   image data, at its file offset
//     0  i32  bitmap: size of its info header (40); PNG: 89 'P' 'N' 'G'   read
//    14  u8   bitmap: low byte of the bits per pixel, 32 is viable       read
//    header size: width*height*4 bytes of pixels, then the transparency mask
//
// A word below 0x474E5000 at the start of the image data (negative ones included) marks a
// bitmap; the PNG signature reads as 0x474E5089 and is not one. Bytes outside the file read as
// 0, so a short or lying file yields zeros rather than stale values.
#pragma once

#include "image_entry.h"

#include <cstdint>
#include <cstdio>

struct IconHeader {
    int type;   // the type byte, 0 to 255
    int count;  // the number of directory entries, 0 to 255
};

// `input` is open for binary reading and seekable. Ends the run with ERR_NOT_ICON when the
// file is shorter than its 6-byte header or its type byte has neither of its two lowest bits set.
IconHeader read_icon_header(FILE* input);

// Fills entries[0 .. count - 1] from directory entries 0 .. count - 1. `entries` must be fresh
// and zero-filled: the reader only ever sets `viable` to 1 and leaves `mask_offset` of entries
// that are not bitmaps untouched. Type AND 2 reads cursor hotspots, else type AND 1 halves the
// icon's sides, else the run ends with ERR_NOT_ICON. Returns the count, or 0 when it is not
// above 0.
int read_image_entries(FILE* input, ImageEntry* entries, int count, int type);
