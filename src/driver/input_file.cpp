/*
 * Tries the command-line name once, then prompts until a file opens; an empty name never reaches
 * fopen.
 */
#include "input_file.h"

#include "dialogue.h"

FILE* open_input(bool has_name, std::string* name)
{
    FILE* input = has_name && !name->empty() ? std::fopen(name->c_str(), "rb") : nullptr;
    while (!input) {
        ask_for_name("\nYour icon file? (.ico)\t", name);
        if (!name->empty()) input = std::fopen(name->c_str(), "rb");
    }
    return input;
}
