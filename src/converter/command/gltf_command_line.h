// The converter's command line, GNU style: vorn-terrain-gltf [OPTION]... FILE...
// (with --watch, the same, kept running)
#pragma once

#include "output_names.h"  // the outputs' names, which the command line's callers use
#include "picture_terrain.h"

#include <string>
#include <vector>

// The port of the live page when --port is not given.
constexpr int DEFAULT_LIVE_PORT = 8642;

struct GltfCommand {
    bool help = false;
    bool version = false;
    bool html = false;                // --html: a preview page beside each .glb
    bool quantize = false;            // --quantize: KHR_mesh_quantization
    bool compress = false;            // --compress: EXT_meshopt_compression too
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

// The text --help prints; `with_html` when this build writes pages, `with_watch` when it has
// the live preview, `with_compress` when it has --compress.
std::string gltf_help_text(bool with_html, bool with_watch, bool with_compress);
