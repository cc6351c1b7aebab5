// Lines of an input text and the fields on them. Every number of the converter's inputs is read
// here, so that its checks (the whole field a number, finite, within range) are in one place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The next line of a text; `number` counts from 1.
struct LineCursor {
    const char* next;
    const char* end;
    uint64_t number = 0;
};

enum class LineRead { line, end, unterminated };

// Precondition: `text` outlives the cursor.
LineCursor start_lines(std::string_view text);

// Sets `line` to the next line without its "\n" or "\r\n". A last line without "\n" is
// `unterminated`: the file was cut short, since every writer of the format ends its lines.
LineRead next_line(LineCursor* cursor, std::string_view* line);

// The fields of one line, separated by spaces or tabs.
struct Fields {
    const char* at;
    const char* end;
};

Fields fields_of(std::string_view line);

// The next field, or an empty view at the end of the line.
std::string_view next_field(Fields* fields);

// The rest of the line after the blanks that follow the current field: a name that may
// itself hold blanks.
std::string_view rest_of_line(Fields* fields);

// What a field "nan" or "-nan" (in any case of the letters) is read as. An older writer of the
// format printed -nan for the texture coordinate 0/0 of a room one sample wide or tall, where
// vorn-terrain writes 0; anywhere else a nan is an error.
enum class NanField { error, zero };

// Reads `count` numbers and checks that nothing follows them; `keyword` names the line in
// messages. Each is the whole field, finite and representable as a float, or a nan read as
// `nan` says.
// Precondition: `out` has room for `count` values.
bool read_floats(Fields* fields, int count, const char* keyword, NanField nan, float* out,
                 std::string* what);

// One face corner "V/T" as the format writes it: two equal negative (relative) indices. Sets
// `back` to the number of vertices the index counts back from the last one read (1 for -1).
bool read_corner(std::string_view field, uint64_t* back, std::string* what);

// `text` in double quotes for a message, shortened to 40 bytes, with control bytes and bytes
// beyond ASCII as '?', so that a line of junk cannot garble the terminal.
std::string in_quotes(std::string_view text);
