// The command line: options, output mode, input name and the help text.
#pragma once

#include "terrain_options.h"

#include <cstdint>
#include <string>

struct CommandLine {
    TerrainOptions options;
    OutputMode mode = MODE_WAVEFRONT;  // never carries NAME_TYPED
    bool has_input_name = false;
    std::string input_name;            // the last argument that is not an option
};

// Reads argv[1] .. argv[argc - 1]. An argument that begins with "/" or "-" is an option chosen
// by its second character in either case; an option letter that chooses nothing is skipped in
// silence. Never fails; writes nothing but the help text, once for every help option.
CommandLine parse_command_line(int argc, char** argv);

// Writes the help text, naming the program by the final component of `argv0`.
void print_help(const char* argv0);

// Converts an option's value text like strtol with base 0, clamped to the signed 32-bit range:
// a text without a digit gives 0.
int32_t convert_option_value(const char* text);

// A texture value as stored: value * 16, kept to its low 16 bits as a signed number, then
// clamped below at -2048 and turned into 2048 above 2047.
int16_t reduce_texture_value(int32_t value);
