/*
 * Formats numbers in place at the end of a line or piece and moves buffered lines to their stream,
 * which start_text must set before the first flush.
 */
#include "text_buffer.h"

#include <charconv>

namespace {

// Room for the decimal text of any 64-bit integer, its sign included.
constexpr size_t INTEGER_ROOM = 20;

}  // namespace

void start_text(TextBuffer* buffer, FILE* file)
{
    buffer->file = file;
    buffer->length = 0;
}

void flush_text(TextBuffer* buffer)
{
    if (buffer->length > 0) std::fwrite(buffer->bytes, 1, buffer->length, buffer->file);
    // Reset even after a short write, so bytes that failed are dropped, not sent again.
    buffer->length = 0;
}

char* put_integer(char* out, int64_t value)
{
    return std::to_chars(out, out + INTEGER_ROOM, value).ptr;
}

void add_integer(TextPiece* piece, int64_t value)
{
    piece->length = size_t(put_integer(piece->text + piece->length, value) - piece->text);
}

void add_fixed6(TextPiece* piece, double value)
{
    char* start = piece->text + piece->length;
    const std::to_chars_result result =
        std::to_chars(start, piece->text + TextPiece::ROOM, value, std::chars_format::fixed, 6);
    // A piece holding one space, given 0.5, becomes " 0.500000" with length 9; no terminator is
    // written.
    piece->length += size_t(result.ptr - start);
}

void add_integer_fixed6(TextPiece* piece, int64_t value)
{
    add_integer(piece, value);
    add_text(piece, ".000000");
}
