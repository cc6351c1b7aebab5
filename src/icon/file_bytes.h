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

uint8_t read_u8(const FileBytes& file, int64_t offset);
uint16_t read_u16(const FileBytes& file, int64_t offset);
uint32_t read_u32(const FileBytes& file, int64_t offset);
