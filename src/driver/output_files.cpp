/*
 * Builds output names and guards the opening and closing of output files. open_output repeats
 * try_open_output until a stream opens, and close_output ends the run if anything was lost, so
 * callers need no error checks of their own. The name is passed by pointer when opening because a
 * typed reply replaces it.
 */
#include "output_files.h"

#include "dialogue.h"
#include "path_names.h"
#include "platform.h"
#include "report_error.h"

#include <cerrno>
#include <cstring>

namespace {

FILE* try_open_output(FILE* input, const std::string& name, const char* open_mode)
{
    // The comparison has to come before fopen, because a "w" mode empties an existing file as it
    // opens it.
    if (name.empty() || names_same_file(input, name.c_str())) return nullptr;
    return std::fopen(name.c_str(), open_mode);
}

}  // namespace

std::string base_name_of_input(std::string_view input_name)
{
    return cut_at(input_name, ".ico");
}

std::string numbered_name(const std::string& base_name, int index, std::string_view extension)
{
    return base_name + "_" + std::to_string(index) + std::string(extension);
}

std::string second_output_name(std::string_view first_name, std::string_view first_extension,
                               std::string_view second_extension)
{
    return replace_extension(first_name, first_extension, second_extension);
}

std::string rebased_name(std::string_view last_opened)
{
    // The final component only, so that the later images land in the current directory.
    return cut_at(path_basename(last_opened), ".");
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
    // The earliest failure is the one reported, since later steps set error only while it is 0.
    // The stream is closed even after a failed flush.
    if (std::fflush(file) != 0 && error == 0) error = errno;
    if (std::fclose(file) != 0 && error == 0) error = errno;
    if (error == 0) return;
    std::fflush(stdout);
    std::fprintf(stderr, "\nCould not write %s: %s", name.c_str(), std::strerror(error));
    report_error(ERR_WRITE);
}
