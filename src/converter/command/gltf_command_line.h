// The converter's command line, GNU style: vorn-terrain-gltf [OPTION]... FILE...
// (with --watch, the same, kept running)
#pragma once

#include "picture_terrain.h"

#include <string>
#include <vector>

// The port of the live page when --port is not given.
constexpr int DEFAULT_LIVE_PORT = 8642;

struct GltfCommand {
    bool help = false;
    bool version = false;
    bool html = false;                // --html: a preview page beside each .glb
    bool watch = false;               // --watch: convert again at each save, serve a live page
    int port = DEFAULT_LIVE_PORT;     // --port=N: the live page's port, 0 for any free one
    std::string output;               // -o FILE, "" when not given
    bool simplify = false;            // --max-error was given
    double max_error = 0;             // its value: >= 0 and finite
    PictureOptions picture;           // --scale, --rooms, --clockwise, --texture-s, --texture-t,
                                      // --tool-axes: how a picture becomes terrain
    bool full = false;                // --full: convert large pictures without simplifying
    std::vector<std::string> inputs;  // in the order given
    std::string error;                // what is wrong with the command line, "" when nothing
};

// Reads argv[1] to argv[argc - 1]. Options and inputs may come in any order; "--" ends the
// options; long options may be shortened to any unambiguous prefix.
GltfCommand parse_gltf_command(int argc, char** argv);

// The output beside `input`: a final ".obj" (any case) becomes ".glb", else ".glb" is added.
std::string glb_name_for(const std::string& input);

// True when `input` names a picture: it ends in ".ico", ".cur" or ".png" (any case).
bool is_picture_name(const std::string& input);

// The output of image `index` of the picture file `input`: for an icon or cursor (`icon`), the
// name up to its first ".ico" (the whole name when it has none) and "_INDEX.glb", as the tool
// numbers its output; for a PNG file, its final ".png" (any case) replaced by ".glb".
std::string picture_glb_name(const std::string& input, bool icon, int index);

// The page beside `glb`: a final ".glb" (any case) becomes ".html", else ".html" is added.
std::string html_name_for(const std::string& glb);

// The text --help prints; `with_html` when this build writes pages, `with_watch` when it has
// the live preview.
std::string gltf_help_text(bool with_html, bool with_watch);
