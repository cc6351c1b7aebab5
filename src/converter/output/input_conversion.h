// One input of any kind converted: a geometry file (.obj) to its .glb, or each image of a
// picture file (.ico, .cur, .png) that can become terrain to its own; what a run does for each
// input, and what the live preview does again at each save.
#pragma once

#include "picture_terrain.h"
#include "problem.h"
#include "terrain_conversion.h"
#include "terrain_surface.h"

#include <string>
#include <vector>

struct ConversionSettings {
    SurfaceOptions surface;
    StreamOptions streams;     // how the .glb's streams are stored
    PictureOptions picture;    // how a picture becomes terrain
    bool full = false;         // pictures over 1024 on a side may go unsimplified
    std::string output;        // the one output file (-o), "" for names beside each input
    bool html = false;         // a preview page beside each .glb
    const char* program = "";  // for the lines that name skipped images and say why positions
                               // stay floats: "PROGRAM: FILE: why"
};

// One .glb a conversion wrote.
struct ConvertedOutput {
    std::string name;  // as a picker shows it: the .glb's file name, or "FILE, image N" for
                       // image N of the icon or cursor FILE
    std::string glb;
    std::string page;  // its page, "" for none
};

// Converts `input` as `settings` say, appending what it wrote to `outputs` (unless null), and
// naming on standard error the images of a picture that cannot become terrain and why
// positions stay floats under --quantize; false with
// `problem` set when it cannot (running out of memory and every other exception too), the
// outputs written before the failure still appended. Every file is written whole or not at
// all. `material_file`, unless null, is set to the material file read, as found, once a
// geometry file names one that opens.
// Precondition: have_viewer() when settings.html.
bool convert_input(const std::string& input, const ConversionSettings& settings,
                   std::vector<ConvertedOutput>* outputs, Problem* problem,
                   std::string* material_file = nullptr);
