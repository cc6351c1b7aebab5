// The names of a conversion's outputs, beside its input.
#pragma once

#include <string>

// The output beside `input`: a final ".obj" (any case) becomes ".glb", else ".glb" is added.
std::string glb_name_for(const std::string& input);

// True when `input` names a picture: it ends in ".ico", ".cur" or ".png" (any case).
bool is_picture_name(const std::string& input);

// The output of image `index` of the picture file `input`: for an icon or cursor (`icon`), the
// name without its final ".ico" or ".cur" (any case) and "_INDEX.glb", numbered as the tool
// numbers its output; for a PNG file, its final ".png" (any case) replaced by ".glb".
std::string picture_glb_name(const std::string& input, bool icon, int index);

// The page beside `glb`: a final ".glb" (any case) becomes ".html", else ".html" is added.
std::string html_name_for(const std::string& glb);
