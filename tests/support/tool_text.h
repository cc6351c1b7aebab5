// What the tool prints and writes that more than one test expects, spelt out here once and
// never taken from the tool's own sources.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

inline const std::string CREDIT = "# c/o vorn-terrain (see README.md in its repository)\n";
inline const std::string GEOMETRY_HEADER = "# Sorvakel\n" + CREDIT;
inline const std::string MATERIAL_HEADER = "# Sorvakel - Local Material File\n" + CREDIT;

inline const std::string LISTING_START = "\nDetermining file types...";
inline const std::string EXTRACTION = "\n\nBeginning extraction...";

inline const std::string INPUT_PROMPT = "\nYour icon file? (.ico)\t";
inline const std::string OBJ_PROMPT = "\nOutput filename? (.obj)\t";
inline const std::string MTL_PROMPT = "\nOutput material file? (.mtl)\t";
inline const std::string DL_PROMPT = "\nOutput display list? (.DL)\t";
inline const std::string PIN_PROMPT = "\nOutput point table? (.pin)\t";
inline const std::string SOURCE_PROMPT = "\nOutput filename? (.h)\t";

inline const std::string NOT_AN_ICON = "\nThe file must either be an .ico or .cur file.";
inline const std::string INPUT_ENDED = "\nThe input ended before a file could be opened.";

// The colour line the tool writes for a pixel word (its red, green and blue bytes as 0 to 1),
// without its line end.
inline std::string colour_line(uint32_t word)
{
    char line[64];
    std::snprintf(line, sizeof line, "Kd %f %f %f", (word >> 16 & 0xFF) / 255.0,
                  (word >> 8 & 0xFF) / 255.0, (word & 0xFF) / 255.0);
    return line;
}
