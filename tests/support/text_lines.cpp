/*
 * Splits a text at its newlines and keeps, in order, the lines that have the prefix.
 */
#include "text_lines.h"

#include <sstream>

std::vector<std::string> lines_starting(const std::string& text, const std::string& start)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(start, 0) == 0) lines.push_back(line);
    return lines;
}
