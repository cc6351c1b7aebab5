// The few calls that differ between operating systems, behind one interface: platform.cpp
// implements it with POSIX calls, platform_windows.cpp with Windows ones.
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

// Makes standard output and standard error pass every byte unchanged, so that the dialogue and
// the messages are the same bytes on every system (a text-mode console stream on Windows would
// write each "\n" as CR LF, and a message would no longer be one write of its exact length).
// Call it before anything is written to either stream.
void use_binary_console_output();
