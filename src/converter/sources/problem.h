// What is wrong with an input, for the message "vorn-terrain-gltf: FILE:LINE: what is wrong".
#pragma once

#include <cstdint>
#include <string>

struct Problem {
    std::string file;   // as the user named it, or as the material file was found
    uint64_t line = 0;  // 1 for the first line; 0 when no line is at fault
    std::string what;
};

// The whole message, without the program's name or a newline: "FILE:LINE: what" or "FILE: what".
std::string problem_text(const Problem& problem);

// Sets `problem` to `what` on `line` of `file` (0: the file as a whole); returns false, for the
// caller to return.
bool fail(Problem* problem, const std::string& file, uint64_t line, std::string what);
