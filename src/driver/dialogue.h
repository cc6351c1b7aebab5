// The dialogue on the console: a prompt on standard output, a reply from standard input.
#pragma once

#include <string>

// Writes `prompt` to standard output, flushed, and reads one reply line into `name`: however
// long, without its "\n" and then without a "\r" left at its end, and cut at a NUL byte (a name
// is a text, so the name opened, the names derived from it and the "mtllib" line all agree). A
// last line without a line end counts. Ends the run with ERR_INPUT_ENDED when standard input
// has ended.
void ask_for_name(const char* prompt, std::string* name);
