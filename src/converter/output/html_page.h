// The preview page: one HTML file that carries the viewer's script and a .glb file, and shows
// the terrain in a browser without a single request.
#pragma once

#include <string>

// True when this build carries the viewer, and so can write pages.
bool have_viewer();

// The whole page for the .glb bytes `glb`, whose file name `name` the page shows.
// Precondition: have_viewer().
std::string html_page(const std::string& glb, const std::string& name);
