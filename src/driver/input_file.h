// The input file, opened by the name on the command line or by names typed at the prompt.
#pragma once

#include <cstdio>
#include <string>

// Opens the input for binary reading: the name in `name` first, when `has_name` is set (the
// command line named one), then names typed at the prompt "Your icon file? (.ico)". Leaves the
// name that opened in `name`. Ends the run with ERR_INPUT_ENDED when standard input ends while
// the prompt waits.
FILE* open_input(bool has_name, std::string* name);
