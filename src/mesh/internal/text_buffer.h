// Output lines are formatted into a buffer of our own and handed to the stream in big writes;
// numbers are formatted with std::to_chars, which prints exactly what "%f" and "%i" print.
// Most numbers take few values (a colour byte, an image column, a height), so their texts are
// formatted once into pieces and a line is put together from pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

// A short text in a slot of fixed size. Appending it copies the whole slot, a copy of constant
// size that compiles to a few moves, and then counts only its length.
struct TextPiece {
    static constexpr size_t ROOM = 32;
    char text[ROOM];
    size_t length;  // at most ROOM
};

struct TextBuffer {
    // Every flush costs two writes to the file (the stream's own buffer takes the first few
    // KiB), so large flushes save system calls.
    static constexpr size_t CAPACITY = 1 << 17;
    // Room that every line may take: no line the writer builds is longer than 128 bytes, and
    // the last piece of a line may copy a whole slot past its text.
    static constexpr size_t LINE_ROOM = 256;
    FILE* file;
    size_t length;
    char bytes[CAPACITY];
};

void start_text(TextBuffer* buffer, FILE* file);

// Hands what is buffered to the stream. Write errors stay in the stream's error indicator.
void flush_text(TextBuffer* buffer);

// A line is written through a plain pointer, its end recorded once: the compiler then keeps the
// write position in a register, where a stored length would be reloaded after every byte.
//
//     char* out = start_line(buffer);
//     out = put_text(out, "v");
//     out = put_piece(out, x);
//     end_line(buffer, out);

// Makes room for a line of up to LINE_ROOM bytes, flushing when the buffer is nearly full, and
// returns where the line starts.
inline char* start_line(TextBuffer* buffer)
{
    if (buffer->length > TextBuffer::CAPACITY - TextBuffer::LINE_ROOM) flush_text(buffer);
    return buffer->bytes + buffer->length;
}

// `end` is past the last byte of the line that start_line began.
inline void end_line(TextBuffer* buffer, const char* end)
{
    buffer->length = size_t(end - buffer->bytes);
}

// The puts below write at `out` within a line and return the position after what they wrote.
inline char* put_text(char* out, std::string_view text)
{
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

inline char* put_piece(char* out, const TextPiece& piece)
{
    const size_t length = piece.length;
    std::memcpy(out, piece.text, TextPiece::ROOM);
    return out + length;
}

char* put_integer(char* out, int64_t value);

// The additions below assume the piece's whole text stays within TextPiece::ROOM; the longest
// text the writer builds is 24 bytes (" -140737488355328.000000").
inline void add_text(TextPiece* piece, std::string_view text)
{
    piece->length = size_t(put_text(piece->text + piece->length, text) - piece->text);
}

void add_integer(TextPiece* piece, int64_t value);

// `value` as "%f" prints it.
void add_fixed6(TextPiece* piece, double value);

// A whole number as "%f" prints it: the integer and ".000000" (0 prints "0.000000").
void add_integer_fixed6(TextPiece* piece, int64_t value);
