/*
 * Prints one row per directory entry, each beginning with a newline, so the last row stays open
 * until the caller's next output starts a new one.
 */
#include "image_listing.h"

void print_listing(FILE* out, const ImageEntry* entries, int count)
{
    for (int i = 0; i < count; ++i) {
        const ImageEntry& entry = entries[i];
        const unsigned offset = unsigned(entry.pixel_offset);
        if (entry.viable)
            std::fprintf(out, "\n\tImage %i\toffset: %8X\twidth: %X\theight: %X", i + 1, offset,
                         unsigned(entry.width), unsigned(entry.height));
        else
            std::fprintf(out, "\n\tImage %i\toffset: %8X\t-Not Viable", i + 1, offset);
    }
}
