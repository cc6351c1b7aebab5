// Reads bytes and little-endian words at absolute offsets of a file whose size is known.
// Every byte outside the file (a negative offset, or at or past its end) reads as 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct FileBytes {
    FILE* file;
    int64_t size;
};

// Measures `file`, which must be open for binary reading and seekable.
FileBytes file_bytes(FILE* file);

// Fills out[0 .. count - 1] with the bytes at offset .. offset + count - 1; bytes outside the
// file, or that a failed read does not deliver, are 0.
void read_bytes_at(const FileBytes& file, int64_t offset, uint8_t* out, size_t count);

// A copy of up to CAPACITY bytes of a file, so that many short reads close to each other cost
// one read of the file (a seek and a read of the stream are a system call each).
struct FileWindow {
    static constexpr size_t CAPACITY = 1 << 15;
    FileBytes file;
    int64_t start;    // file offset of bytes[0]
    size_t length;    // bytes held, 0 before the first read
    uint8_t bytes[CAPACITY];
};

void start_window(FileWindow* window, const FileBytes& file);

// Fills out[0 .. count - 1] as read_bytes_at does. When the bytes are not all in the window, it
// is refilled from `offset` on, up to `read_end` (the end of what the caller will read next) or
// as far as it holds, and never with fewer than `count`; more than it holds are read directly.
void read_window_bytes(FileWindow* window, int64_t offset, uint8_t* out, size_t count,
                       int64_t read_end);

uint8_t read_u8(const FileBytes& file, int64_t offset);
uint16_t read_u16(const FileBytes& file, int64_t offset);
uint32_t read_u32(const FileBytes& file, int64_t offset);
