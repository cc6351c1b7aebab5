// Text operations on file names: the final component of a path and the names the tool forms.
#pragma once

#include <string>
#include <string_view>

// The final component of `path`: a slash and a backslash both separate components, a leading
// drive prefix ("C:") is dropped, trailing separators are ignored, an empty path gives "." and
// a path of separators only gives its last separator.
std::string path_basename(std::string_view path);

// `name` up to, not including, the first occurrence of `marker`; the whole name when there is
// none. The search is case-sensitive and covers directory parts too.
std::string cut_at(std::string_view name, std::string_view marker);

// `name` with its first `old_extension` replaced by `new_extension` and everything after it
// dropped; `name` + `new_extension` when `old_extension` does not occur.
std::string replace_extension(std::string_view name, std::string_view old_extension,
                              std::string_view new_extension);
