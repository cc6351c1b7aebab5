/*
 * Treats names purely as text, without asking the file system. replace_extension relies on cut_at,
 * so both act on the first match.
 */
#include "path_names.h"

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string path_basename(std::string_view path)
{
    // "C:cave.obj" has no separator, so without this step the drive would stay in the result.
    if (path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':') path.remove_prefix(2);
    if (path.empty()) return ".";

    size_t end = path.size();
    while (end > 0 && is_separator(path[end - 1])) --end;
    if (end == 0) return std::string(1, path.back());

    size_t start = end;
    while (start > 0 && !is_separator(path[start - 1])) --start;
    return std::string(path.substr(start, end - start));
}

std::string cut_at(std::string_view name, std::string_view marker)
{
    // Without a match find gives npos, which substr limits to the whole name.
    return std::string(name.substr(0, name.find(marker)));
}

std::string replace_extension(std::string_view name, std::string_view old_extension,
                              std::string_view new_extension)
{
    return cut_at(name, old_extension) + std::string(new_extension);
}
