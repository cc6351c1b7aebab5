// The few calls that differ between operating systems, behind one interface.
#pragma once

#include <cstdint>
#include <cstdio>

// Seeks `file` to an absolute offset, which may lie past 2 GiB. Returns false on failure.
bool seek_to(FILE* file, int64_t offset);

// The size in bytes of the seekable `file`, or 0 when it cannot be told. Leaves the position
// unspecified.
int64_t file_size(FILE* file);

// True when `path` names the very file that `open_file` is (the same device and file, however
// the name is spelled); false when it names another file or nothing that exists.
bool names_same_file(FILE* open_file, const char* path);
