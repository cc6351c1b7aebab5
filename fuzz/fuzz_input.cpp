/*
 * Spells the fixed head of a fuzz input out as command-line switches for the parser to read, and
 * packs option values back into such a head, so both directions must agree on every byte offset.
 */
#include "fuzz_input.h"

#include "command_line.h"

#include <iterator>
#include <string>

namespace {

// The little-endian word in bytes[0 .. 3].
int32_t word_at(const uint8_t* bytes)
{
    // Each byte is widened to unsigned first, since shifting a promoted byte of 0x80 or more by 24
    // would overflow int; F0 FF FF FF gives -16.
    return int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                   uint32_t(bytes[3]) << 24);
}

}  // namespace

TerrainOptions decode_options(const uint8_t* bytes)
{
    std::string arguments[] = {
        "vorn-terrain",
        "/S" + std::to_string(word_at(bytes)),
        "/X" + std::to_string(word_at(bytes + 4)),
        "/Y" + std::to_string(word_at(bytes + 8)),
        "/R" + std::to_string(int(int8_t(bytes[12]))),
        (bytes[13] & 1) ? "/C" : "/O",
    };
    // These pointers refer to the strings' own writable buffers, so `arguments` must outlive the
    // parse.
    char* argv[std::size(arguments)];
    for (size_t a = 0; a < std::size(arguments); ++a) argv[a] = arguments[a].data();
    return parse_command_line(int(std::size(arguments)), argv).options;
}

Bytes encode_fuzz_input(const OptionValues& values, const Bytes& file)
{
    Bytes input(OPTION_BYTES, 0);
    put_u32(&input, 0, uint32_t(values.scale));
    put_u32(&input, 4, uint32_t(values.texture_s));
    put_u32(&input, 8, uint32_t(values.texture_t));
    // A negative count keeps its bit pattern: -1 is stored as 0xFF, which decode_options turns
    // back into "/R-1" through int8_t.
    input[12] = uint8_t(values.rooms);
    input[13] = values.clockwise ? 1 : 0;
    input.insert(input.end(), file.begin(), file.end());
    return input;
}
