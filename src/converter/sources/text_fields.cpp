/*
 * Splits text held in memory into lines, lines into blank-separated fields, and fields into finite
 * floats or relative face indices. A line cursor and a field cursor each move forward through the
 * caller's text, and the views handed out point into that text, so it must outlive them. Reading
 * functions that can fail return false and put a message in `what`, without file name or line
 * number, which the caller adds.
 */
#include "text_fields.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Fields are separated by spaces and tabs.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Moves past the spaces and tabs at the fields' position.
void skip_blanks(Fields* fields)
{
    while (fields->at != fields->end && is_blank(*fields->at)) ++fields->at;
}

// "nan" or "-nan", in any case of the letters; not the "nan(...)" forms, which no writer of the
// format prints.
bool is_plain_nan(std::string_view field)
{
    if (!field.empty() && field[0] == '-') field.remove_prefix(1);
    if (field.size() != 3) return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return lower(field[0]) == 'n' && lower(field[1]) == 'a' && lower(field[2]) == 'n';
}

// A relative index: "-K" with K from 1 up; from_chars rejects what overflows 64 bits.
bool read_index(std::string_view text, std::string_view corner, uint64_t* back, std::string* what)
{
    int64_t value = 0;
    const auto [ptr, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Tested before the general error below, which would also catch an overflow but call it a
    // malformed corner.
    if (error == std::errc::result_out_of_range) {
        *what = "the index in " + in_quotes(corner) + " is out of range";
        return false;
    }
    if (error != std::errc() || ptr != text.data() + text.size()) {
        *what = in_quotes(corner) + " is not a face corner (-N/-N)";
        return false;
    }
    // Zero is refused along with positive numbers, so an accepted index is at least 1.
    if (value >= 0) {
        *what = "the index in " + in_quotes(corner) +
                " is not relative: every index counts back from the room's last vertex (-1)";
        return false;
    }
    // value > INT64_MIN is not guaranteed; negate in unsigned arithmetic.
    *back = 0 - uint64_t(value);
    return true;
}

}  // namespace

LineCursor start_lines(std::string_view text)
{
    return LineCursor{text.data(), text.data() + text.size(), 0};
}

// The number goes up before a line is returned, so the first line is 1, and at the end it stays at
// the last line's number; parse_terrain adds 1 to it to name the line after the last.
LineRead next_line(LineCursor* cursor, std::string_view* line)
{
    if (cursor->next == cursor->end) return LineRead::end;
    ++cursor->number;
    const char* start = cursor->next;
    const auto* newline =
        static_cast<const char*>(std::memchr(start, '\n', size_t(cursor->end - start)));
    if (!newline) {
        *line = std::string_view(start, size_t(cursor->end - start));
        cursor->next = cursor->end;
        return LineRead::unterminated;
    }
    const char* stop = newline;
    // Without the first test, an empty first line would read the byte before the text. Only one CR
    // is dropped.
    if (stop != start && stop[-1] == '\r') --stop;
    *line = std::string_view(start, size_t(stop - start));
    cursor->next = newline + 1;
    return LineRead::line;
}

Fields fields_of(std::string_view line) { return Fields{line.data(), line.data() + line.size()}; }

// An empty result means the line has no more fields, since blanks are skipped first.
std::string_view next_field(Fields* fields)
{
    skip_blanks(fields);
    const char* start = fields->at;
    while (fields->at != fields->end && !is_blank(*fields->at)) ++fields->at;
    return std::string_view(start, size_t(fields->at - start));
}

// Blanks inside and after the rest are kept, so a name may contain spaces.
std::string_view rest_of_line(Fields* fields)
{
    skip_blanks(fields);
    std::string_view rest(fields->at, size_t(fields->end - fields->at));
    fields->at = fields->end;
    return rest;
}

// On failure, `out` may already hold the numbers before the bad one.
bool read_floats(Fields* fields, int count, const char* keyword, NanField nan, float* out,
                 std::string* what)
{
    for (int k = 0; k < count; ++k) {
        const std::string_view field = next_field(fields);
        if (field.empty()) {
            *what = std::string("the ") + keyword + " line has " + std::to_string(k) +
                    " numbers, not " + std::to_string(count);
            return false;
        }
        // Must come before from_chars, which accepts "nan" and would leave it to be refused as not
        // finite.
        if (nan == NanField::zero && is_plain_nan(field)) {
            out[k] = 0.0f;
            continue;
        }
        const char* end = field.data() + field.size();
        const auto [ptr, error] = std::from_chars(field.data(), end, out[k]);
        if (error == std::errc::result_out_of_range) {
            *what = in_quotes(field) + " is out of range";
            return false;
        }
        // The end test refuses trailing characters, as in "1.5x".
        if (error != std::errc() || ptr != end) {
            *what = in_quotes(field) + " is not a number";
            return false;
        }
        if (!std::isfinite(out[k])) {
            *what = in_quotes(field) + " is not a finite number";
            return false;
        }
    }
    if (!next_field(fields).empty()) {
        *what = std::string("the ") + keyword + " line has more than " + std::to_string(count) +
                " numbers";
        return false;
    }
    return true;
}

// For "-3/-3", `back` becomes 3, which read_face turns into vertex 7 of a room with 10 vertices so
// far. A second slash fails, since it stays in the texture half.
bool read_corner(std::string_view field, uint64_t* back, std::string* what)
{
    const size_t slash = field.find('/');
    if (slash == std::string_view::npos) {
        *what = in_quotes(field) + " is not a face corner (-N/-N)";
        return false;
    }
    uint64_t vertex = 0, texture = 0;
    if (!read_index(field.substr(0, slash), field, &vertex, what) ||
        !read_index(field.substr(slash + 1), field, &texture, what))
        return false;
    if (vertex != texture) {
        *what = "the face corner " + in_quotes(field) +
                " names different vertex and texture coordinate numbers";
        return false;
    }
    *back = vertex;
    return true;
}

// Each byte outside printable ASCII becomes one '?', so a two-byte UTF-8 letter shows as two. Text
// of 41 bytes shows its first 40, then "...".
std::string in_quotes(std::string_view text)
{
    constexpr size_t LONGEST = 40;
    std::string out = "\"";
    for (size_t k = 0; k < text.size() && k < LONGEST; ++k) {
        const unsigned char c = static_cast<unsigned char>(text[k]);
        out += c < 0x20 || c >= 0x7f ? '?' : char(c);
    }
    if (text.size() > LONGEST) out += "...";
    return out + "\"";
}
