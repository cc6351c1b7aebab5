/*
 * Turns the program's arguments into a CommandLine in one pass from left to right. Option
 * arguments are told apart by their first character and chosen by the second; the text after that
 * goes through a strtol-like conversion, then through a limit or the texture reduction. Nothing is
 * kept between calls, and a later argument overwrites what an earlier one set in the same field.
 */
#include "command_line.h"

#include "path_names.h"

#include <cstdio>

namespace {

constexpr int32_t DEFAULT_SCALE = 16;
constexpr int32_t MAX_SCALE = 256;
constexpr int32_t DEFAULT_ROOMS = 1;
constexpr int32_t MAX_ROOMS = 100;

int digit_value(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    // 99 exceeds every base in use, so one comparison with the base ends a number at a foreign
    // character or at the terminating zero.
    return 99;
}

bool is_c_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char to_upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

}  // namespace

int32_t convert_option_value(const char* text)
{
    while (is_c_space(*text)) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';

    int base = 10;
    // The prefix counts only with a hex digit behind it: "0x1F" gives 31, while "0x" alone falls
    // to the octal case, reads its 0 and stops at the x.
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && digit_value(text[2]) < 16) {
        base = 16;
        text += 2;
    } else if (text[0] == '0') {
        // The leading 0 stays in the text, as it adds nothing to the magnitude: "020" gives 16,
        // and "09" gives 0 because 9 ends an octal number.
        base = 8;
    }

    // The magnitude saturates just past the 32-bit range, so it never overflows.
    constexpr int64_t LIMIT = int64_t(INT32_MAX) + 1;
    int64_t magnitude = 0;
    for (; digit_value(*text) < base; ++text) {
        magnitude = magnitude * base + digit_value(*text);
        if (magnitude > LIMIT) magnitude = LIMIT;
    }
    if (negative) return int32_t(-magnitude);  // -LIMIT is INT32_MIN exactly
    return magnitude > INT32_MAX ? INT32_MAX : int32_t(magnitude);
}

int16_t reduce_texture_value(int32_t value)
{
    // The product is taken in 32 bits and only its low 16 bits are kept, as two's complement.
    const uint16_t low_bits = uint16_t(uint32_t(value) * 16u);
    int32_t stored = low_bits >= 0x8000 ? int32_t(low_bits) - 0x10000 : int32_t(low_bits);
    if (stored < -2048) stored = -2048;
    if (stored > 2047) stored = 2048;
    return int16_t(stored);
}

void print_help(const char* argv0)
{
    std::printf("\nVorn Terrain Generator\tcreates Vorn DLs");
    std::printf("\nusage: %s <name>.ico", path_basename(argv0 ? argv0 : "").c_str());
    std::printf("\n  <name>.ico is base file, and should contain at least one 32bit non-png icon");
    std::printf("\n  Options can be preceeded with either / or - and may be either upper or lower case");
    std::printf("\n  /S#\tsets the scale multiplier from 16 to an integer 0 to 256");
    std::printf("\n  /R#\tsets the number of rooms from 0 to 100"
                "\n\tCAVEAT: currently, this value is squared, so 2=4 rooms, etc");
    std::printf("\n  /X#\tsets the texture S value from -2048 to 2047");
    std::printf("\n  /Y#\tsets the texture T value");
    std::printf("\n  /C\tgenerated triangle vertices in clockwise order");
    std::printf("\n  /G\toutput as Vorn display lists");
    std::printf("\n  /O\toutput in Wavefront (.obj) format");
    std::printf("\n  /N\toutput as N64 source code");
    std::printf("\n  /H or -?\tdisplay this help message");
    std::printf("\n  Quick note: depending on the image size, the scale may get reduced.");
}

CommandLine parse_command_line(int argc, char** argv)
{
    CommandLine line;
    TerrainOptions& options = line.options;
    for (int a = 1; a < argc; ++a) {
        const char* argument = argv[a];
        if (argument[0] != '/' && argument[0] != '-') {
            line.has_input_name = true;
            line.input_name = argument;
            continue;
        }
        // For a lone prefix the value must stay on the terminating zero, since two characters on
        // would lie past the string.
        const char* value = argument[1] != '\0' ? argument + 2 : argument + 1;
        switch (to_upper_ascii(argument[1])) {
        case 'S': {
            const int32_t scale = convert_option_value(value);
            // 0 also stands for a missing number, so "/S" and "/S0" both give 16, and "/S300"
            // gives 256.
            options.scale = scale == 0 ? DEFAULT_SCALE : scale > MAX_SCALE ? MAX_SCALE : scale;
            break;
        }
        case 'R': {
            const int32_t rooms = convert_option_value(value);
            options.rooms = rooms == 0 ? DEFAULT_ROOMS : rooms > MAX_ROOMS ? MAX_ROOMS : rooms;
            break;
        }
        case 'X': options.texture_s = reduce_texture_value(convert_option_value(value)); break;
        case 'Y': options.texture_t = reduce_texture_value(convert_option_value(value)); break;
        case 'C': options.clockwise = 1; break;
        case 'G': line.mode = MODE_DISPLAY_LIST; break;
        case 'O': line.mode = MODE_WAVEFRONT; break;
        case 'N': line.mode = MODE_N64_SOURCE; break;
        case 'H':
        // Parsing goes on after the help text, and the result holds no sign that it was printed.
        case '?': print_help(argv[0]); break;
        default: break;  // a letter that chooses nothing, or a lone prefix
        }
    }
    return line;
}
