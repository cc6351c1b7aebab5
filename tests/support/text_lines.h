// Picks lines out of the text of an output file.
#pragma once

#include <string>
#include <vector>

// The lines of `text` that begin with `start`, without their line ends.
std::vector<std::string> lines_starting(const std::string& text, const std::string& start);
