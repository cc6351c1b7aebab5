// --watch: converts each input again whenever it is saved, and serves a live page of them.
#pragma once

#include "terrain_surface.h"

#include <string>
#include <vector>

// One input and the files it is converted to.
struct LiveInput {
    std::string input;
    std::string glb;
    std::string page;  // the --html page, "" for none
};

struct LiveSettings {
    std::vector<LiveInput> inputs;  // at least one
    SurfaceOptions options;
    int port = 0;                    // 0: any free one
    const char* program = "";        // for messages: "PROGRAM: FILE:LINE: what"
};

// True when this build has the live preview.
bool have_live_preview();

// Why this build has no live preview, as "this build has no ..." (null when it has one).
const char* live_preview_missing();

// Converts every input, serves the page on 127.0.0.1, prints its URL on one line, and then
// follows the inputs until SIGINT or SIGTERM. Returns the exit status: 0 once stopped by
// them, 1 when the server cannot start.
// Precondition: have_live_preview().
int run_live_preview(const LiveSettings& settings);
