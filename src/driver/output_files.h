// The output files: how they are named, and opening and closing them.
//
// The outputs of image i (counted from 0) are named BASE_i.EXT, BASE being the input's name up
// to its first ".ico". A pair of files (geometry and material, display list and point table)
// names its second file after the first as that opened. A name typed at a prompt renames the
// later images too: they take the final component of the last name that opened, up to its
// first ".", as their BASE.
#pragma once

#include "terrain_options.h"

#include <cstdio>
#include <string>
#include <string_view>

// BASE for the outputs of the input named `input_name`.
std::string base_name_of_input(std::string_view input_name);

// BASE_INDEX followed by `extension` (which includes its ".").
std::string numbered_name(const std::string& base_name, int index, std::string_view extension);

// The name of the second file of a pair, `first_name` being the name that the first opened
// with: replace_extension(first_name, first_extension, second_extension).
std::string second_output_name(std::string_view first_name, std::string_view first_extension,
                               std::string_view second_extension);

// BASE for the images after one whose outputs were named at a prompt, `last_opened` being the
// name that opened last.
std::string rebased_name(std::string_view last_opened);

// Opens the output named in `name` with `open_mode`, asking with `prompt` for another name as
// long as it does not open; every typed name sets NAME_TYPED in `mode`. A name that names the
// `input` file itself is never opened, so the input cannot be overwritten. Leaves the name that
// opened in `name`. Ends the run with ERR_INPUT_ENDED when standard input ends at the prompt.
FILE* open_output(FILE* input, std::string* name, const char* open_mode, const char* prompt,
                  OutputMode* mode);

// Closes an output file; when a write to it or the close failed, says so on standard error
// ("Could not write NAME: REASON") and ends the run with ERR_WRITE.
void close_output(FILE* file, const std::string& name);
