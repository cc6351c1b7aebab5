// Opening files by name, asking on the console for another name until one opens.
#pragma once

#include "terrain_options.h"

#include <cstdio>
#include <string>

// Opens the input for binary reading: the name on the command line first, when there was one,
// then names typed at the prompt "Your icon file? (.ico)". Leaves the name that opened in `name`.
// Ends the run with ERR_INPUT_ENDED when standard input ends while the prompt waits.
FILE* open_input(bool has_name, std::string* name);

// Opens the output named in `name` with `open_mode`, asking with `prompt` for another name as
// long as it does not open; every typed name sets NAME_TYPED in `mode`. A name that names the
// `input` file itself is never opened, so the input cannot be overwritten. Leaves the name that
// opened in `name`. Ends the run with ERR_INPUT_ENDED when standard input ends at the prompt.
FILE* open_output(FILE* input, std::string* name, const char* open_mode, const char* prompt,
                  OutputMode* mode);

// Closes an output file; when a write to it or the close failed, says so on standard error
// ("Could not write NAME: REASON") and ends the run with ERR_WRITE.
void close_output(FILE* file, const std::string& name);
