#include "prompt.h"

#include "error_codes.h"
#include "platform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Reads one line of standard input, however long, without its "\n" and then without a "\r"
// left at its end. A last line without a line end counts. False at the end of the input.
// A name is a text: a NUL byte ends it, so the name opened, the names derived from it and the
// "mtllib" line all agree.
bool read_reply(std::string* line)
{
    line->clear();
    int c = std::getchar();
    if (c == EOF) return false;
    for (; c != EOF && c != '\n'; c = std::getchar()) line->push_back(char(c));
    if (!line->empty() && line->back() == '\r') line->pop_back();
    line->resize(std::min(line->size(), line->find('\0')));
    return true;
}

void ask_for_name(const char* prompt, std::string* name)
{
    std::fputs(prompt, stdout);
    std::fflush(stdout);
    if (!read_reply(name)) report_error(ERR_INPUT_ENDED);
}

FILE* try_open_output(FILE* input, const std::string& name, const char* open_mode)
{
    if (name.empty() || names_same_file(input, name.c_str())) return nullptr;
    return std::fopen(name.c_str(), open_mode);
}

}  // namespace

FILE* open_input(bool has_name, std::string* name)
{
    FILE* input = has_name && !name->empty() ? std::fopen(name->c_str(), "rb") : nullptr;
    while (!input) {
        ask_for_name("\nYour icon file? (.ico)\t", name);
        if (!name->empty()) input = std::fopen(name->c_str(), "rb");
    }
    return input;
}

FILE* open_output(FILE* input, std::string* name, const char* open_mode, const char* prompt,
                  OutputMode* mode)
{
    FILE* output = try_open_output(input, *name, open_mode);
    while (!output) {
        ask_for_name(prompt, name);
        *mode |= NAME_TYPED;
        output = try_open_output(input, *name, open_mode);
    }
    return output;
}

void close_output(FILE* file, const std::string& name)
{
    // A failed write leaves the stream's error indicator set and its reason in errno.
    int error = std::ferror(file) ? (errno != 0 ? errno : EIO) : 0;
    if (std::fflush(file) != 0 && error == 0) error = errno;
    if (std::fclose(file) != 0 && error == 0) error = errno;
    if (error == 0) return;
    std::fflush(stdout);
    std::fprintf(stderr, "\nCould not write %s: %s", name.c_str(), std::strerror(error));
    report_error(ERR_WRITE);
}
