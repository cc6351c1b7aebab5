#include "output_names.h"

#include <cctype>
#include <cstring>

namespace {

// `name` with its final `from` (lower case; matched in any case) replaced by `to`, or with `to`
// appended when it does not end so.
std::string with_suffix_replaced(const std::string& name, const char* from, const char* to)
{
    const size_t length = std::strlen(from);
    if (name.size() <= length) return name + to;
    const size_t start = name.size() - length;
    for (size_t k = 0; k < length; ++k)
        if (std::tolower(static_cast<unsigned char>(name[start + k])) != from[k]) return name + to;
    return name.substr(0, start) + to;
}

}  // namespace

std::string glb_name_for(const std::string& input)
{
    return with_suffix_replaced(input, ".obj", ".glb");
}

bool is_picture_name(const std::string& input)
{
    for (const char* suffix : {".ico", ".cur", ".png"})
        if (with_suffix_replaced(input, suffix, "") != input) return true;
    return false;
}

std::string picture_glb_name(const std::string& input, bool icon, int index)
{
    if (!icon) return with_suffix_replaced(input, ".png", ".glb");
    // Unlike the tool, which cuts the whole name at its first ".ico", only the file name's
    // own suffix goes: "art.icons/tree.ico" gives "art.icons/tree_0.glb", not "art_0.glb"
    // beside the folder, where every icon of the folder would meet.
    std::string suffix = std::to_string(index);
    suffix.insert(0, 1, '_');
    suffix += ".glb";
    for (const char* own : {".ico", ".cur"}) {
        const std::string named = with_suffix_replaced(input, own, suffix.c_str());
        if (named != input + suffix) return named;
    }
    return input + suffix;
}

std::string html_name_for(const std::string& glb)
{
    return with_suffix_replaced(glb, ".glb", ".html");
}
