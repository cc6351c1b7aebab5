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
    return input.substr(0, input.find(".ico")) + "_" + std::to_string(index) + ".glb";
}

std::string html_name_for(const std::string& glb)
{
    return with_suffix_replaced(glb, ".glb", ".html");
}
