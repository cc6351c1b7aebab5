/*
 * Reads a file by absolute offset and puts zeros wherever the file supplies nothing. The
 * fixed-width readers build little-endian values on read_bytes_at, which clips each request to the
 * file's range. read_window_bytes serves short reads from a FileWindow and refills it through the
 * same function; start_window must run first, since it sets the file and marks the window empty.
 */
#include "file_bytes.h"

#include "platform.h"

#include <algorithm>
#include <cstring>

FileBytes file_bytes(FILE* file) { return FileBytes{file, file_size(file)}; }

void read_bytes_at(const FileBytes& file, int64_t offset, uint8_t* out, size_t count)
{
    const int64_t first = std::max<int64_t>(offset, 0);
    const int64_t end = std::min<int64_t>(offset + int64_t(count), file.size);
    // Only the bytes that the read does not deliver are zeroed: a window refill is large.
    size_t before = 0;
    size_t delivered = 0;
    if (first < end) {
        // For offset -2 and count 4 in a 10-byte file, first is 0 and end is 2: two zeros, then
        // file bytes 0 and 1.
        before = size_t(first - offset);
        if (seek_to(file.file, first))
            delivered = std::fread(out + before, 1, size_t(end - first), file.file);
    }
    std::memset(out, 0, before);
    std::memset(out + before + delivered, 0, count - before - delivered);
}

void start_window(FileWindow* window, const FileBytes& file)
{
    window->file = file;
    window->start = 0;
    window->length = 0;
}

void read_window_bytes(FileWindow* window, int64_t offset, uint8_t* out, size_t count,
                       int64_t read_end)
{
    if (count == 0) return;
    if (count > FileWindow::CAPACITY) {
        read_bytes_at(window->file, offset, out, count);
        return;
    }
    // An empty window never passes, since count is at least 1 here.
    const bool held = offset >= window->start &&
                      offset + int64_t(count) <= window->start + int64_t(window->length);
    if (!held) {
        // At offset 40 with count 4 and read_end 100, 60 bytes are loaded; a read_end too near
        // still loads count.
        const int64_t wanted = std::max(int64_t(count), read_end - offset);
        window->start = offset;
        window->length = size_t(std::min(wanted, int64_t(FileWindow::CAPACITY)));
        read_bytes_at(window->file, offset, window->bytes, window->length);
    }
    std::memcpy(out, window->bytes + (offset - window->start), count);
}

uint8_t read_u8(const FileBytes& file, int64_t offset)
{
    uint8_t byte;
    read_bytes_at(file, offset, &byte, 1);
    return byte;
}

uint16_t read_u16(const FileBytes& file, int64_t offset)
{
    uint8_t bytes[2];
    read_bytes_at(file, offset, bytes, 2);
    return uint16_t(bytes[0] | bytes[1] << 8);
}

uint32_t read_u32(const FileBytes& file, int64_t offset)
{
    uint8_t bytes[4];
    read_bytes_at(file, offset, bytes, 4);
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}
