// Output files written whole or not at all: each to a temporary file beside it, renamed into
// place once all of them are whole, so that a failure leaves neither a partial file nor a
// temporary one.
#pragma once

#include "problem.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// One file to write.
struct OutputFile {
    std::string path;                         // as the user named it
    std::function<bool(std::ostream&)> write;  // writes the whole content; false on failure
    // Bytes that write will write at least, when known before (else 0): their room on the disk
    // is taken at once, rather than a page at a time as the writes come. Never more than it
    // writes: the room beyond the file's end would stay taken.
    uint64_t least_size = 0;
};

// Writes `bytes` to `stream`; false when the stream failed.
bool write_bytes(std::ostream& stream, const std::string& bytes);

// Writes each of `files` to a temporary file beside it, then, once all are whole, renames them
// in order; a file that is a device, a pipe or a socket (/dev/null, say) is written straight
// into instead, since renaming over it would replace it. On failure no temporary file is left, nor when a write throws, whose exception
// then goes on.
bool write_files_whole(const std::vector<OutputFile>& files, Problem* problem);
