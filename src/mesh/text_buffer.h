// Output lines are formatted into a buffer of our own and handed to the stream in big writes;
// numbers are formatted with std::to_chars, which prints exactly what "%f" and "%i" print.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

struct TextBuffer {
    static constexpr size_t CAPACITY = 1 << 16;
    // Room that every single append may take; no line the writer builds is longer.
    static constexpr size_t LINE_ROOM = 256;
    FILE* file;
    size_t length;
    char bytes[CAPACITY];
};

// Longest text of a double printed with six decimals that the writer needs ("-2048.000000").
inline constexpr size_t FIXED_TEXT_ROOM = 24;

void start_text(TextBuffer* buffer, FILE* file);

// Hands what is buffered to the stream. Write errors stay in the stream's error indicator.
void flush_text(TextBuffer* buffer);

// Makes room for a line of up to LINE_ROOM bytes, flushing when the buffer is nearly full.
inline void reserve_line(TextBuffer* buffer)
{
    if (buffer->length > TextBuffer::CAPACITY - TextBuffer::LINE_ROOM) flush_text(buffer);
}

// The appends below assume reserve_line was called for the line they belong to.
inline void append_text(TextBuffer* buffer, std::string_view text)
{
    for (char c : text) buffer->bytes[buffer->length++] = c;
}

void append_integer(TextBuffer* buffer, int64_t value);

// A whole number as "%f" prints it: the integer and ".000000" (0 prints "0.000000").
void append_integer_fixed6(TextBuffer* buffer, int64_t value);

// Writes `value` as "%f" prints it into out[0 .. FIXED_TEXT_ROOM - 1]; returns the length.
size_t format_fixed6(double value, char* out);
