// --watch: converts each input again whenever it is saved, and serves a live page of their
// terrains, one for a geometry file and one for each image of a picture that becomes terrain.
#pragma once

#include "input_conversion.h"

#include <string>
#include <vector>

struct LiveSettings {
    std::vector<std::string> inputs;  // at least one
    ConversionSettings conversion;
    int port = 0;                     // 0: any free one
    const char* program = "";         // for messages: "PROGRAM: FILE:LINE: what"
    // The command line as main was given it (argv, ending in a null), which the converting
    // program hands on to the program that runs the preview (see live_program.cpp).
    char* const* arguments = nullptr;
};

// True when this build has the live preview.
bool have_live_preview();

// Why this build has no live preview, as "this build has no ..." (null when it has one).
const char* live_preview_missing();

// Converts every input, serves the page on 127.0.0.1, prints its URL on one line, and then
// follows the inputs until SIGINT or SIGTERM. Returns the exit status: 0 once stopped by
// them, 1 when the server cannot start. In the converting program vorn-terrain-gltf the
// program vorn-terrain-gltf-live, which has the server, does all that in this process's
// place, given the same command line (live_program.cpp); 1 when it cannot be started.
// Precondition: have_live_preview().
int run_live_preview(const LiveSettings& settings);
