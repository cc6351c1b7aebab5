#include "text_buffer.h"

#include <charconv>

void start_text(TextBuffer* buffer, FILE* file)
{
    buffer->file = file;
    buffer->length = 0;
}

void flush_text(TextBuffer* buffer)
{
    if (buffer->length > 0) std::fwrite(buffer->bytes, 1, buffer->length, buffer->file);
    buffer->length = 0;
}

void append_integer(TextBuffer* buffer, int64_t value)
{
    char* start = buffer->bytes + buffer->length;
    const std::to_chars_result result = std::to_chars(start, start + 24, value);
    buffer->length += size_t(result.ptr - start);
}

void append_integer_fixed6(TextBuffer* buffer, int64_t value)
{
    append_integer(buffer, value);
    append_text(buffer, ".000000");
}

size_t format_fixed6(double value, char* out)
{
    const std::to_chars_result result =
        std::to_chars(out, out + FIXED_TEXT_ROOM, value, std::chars_format::fixed, 6);
    return size_t(result.ptr - out);
}
