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
    static constexpr size_t CAPACITY = 1 << 16;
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

// Makes room for a line of up to LINE_ROOM bytes, flushing when the buffer is nearly full.
inline void reserve_line(TextBuffer* buffer)
{
    if (buffer->length > TextBuffer::CAPACITY - TextBuffer::LINE_ROOM) flush_text(buffer);
}

// The appends below assume reserve_line was called for the line they belong to.
inline void append_text(TextBuffer* buffer, std::string_view text)
{
    std::memcpy(buffer->bytes + buffer->length, text.data(), text.size());
    buffer->length += text.size();
}

inline void append_piece(TextBuffer* buffer, const TextPiece& piece)
{
    std::memcpy(buffer->bytes + buffer->length, piece.text, TextPiece::ROOM);
    buffer->length += piece.length;
}

void append_integer(TextBuffer* buffer, int64_t value);

// The additions below assume the piece's whole text stays within TextPiece::ROOM; the longest
// text the writer builds is 24 bytes (" -140737488355328.000000").
inline void add_text(TextPiece* piece, std::string_view text)
{
    std::memcpy(piece->text + piece->length, text.data(), text.size());
    piece->length += text.size();
}

void add_integer(TextPiece* piece, int64_t value);

// `value` as "%f" prints it.
void add_fixed6(TextPiece* piece, double value);

// A whole number as "%f" prints it: the integer and ".000000" (0 prints "0.000000").
void add_integer_fixed6(TextPiece* piece, int64_t value);
