// The whole run: options, input, listing, then the output files of every viable image.
#include "command_line.h"
#include "error_codes.h"
#include "icon_reader.h"
#include "image_listing.h"
#include "output_files.h"
#include "path_names.h"
#include "platform.h"
#include "prompt.h"

#include <cstdlib>
#include <string>

namespace {

// After an image with a typed name, later images are named after the last name that opened:
// its final component up to its first ".", so they land in the current directory.
std::string rebased_name(const std::string& output_name)
{
    return cut_at(path_basename(output_name), ".");
}

}  // namespace

int main(int argc, char** argv)
{
    use_binary_console_output();
    const CommandLine line = parse_command_line(argc, argv);

    std::string base_name = line.input_name;
    FILE* input = open_input(line.has_input_name, &base_name);
    base_name = cut_at(base_name, ".ico");

    const IconHeader header = read_icon_header(input);
    auto* entries = static_cast<ImageEntry*>(std::calloc(size_t(header.count), sizeof(ImageEntry)));
    if (header.count > 0 && !entries) report_error(ERR_ALLOC);

    std::printf("\nDetermining file types...");
    read_image_entries(input, entries, header.count, header.type);
    print_listing(stdout, entries, header.count);
    std::printf("\n\nBeginning extraction...");

    OutputMode mode = line.mode;
    for (int i = 0; i < header.count; ++i) {
        if (!entries[i].viable) continue;
        ImageOutputs outputs{input, &entries[i], i, &base_name, {}};
        if (mode & MODE_N64_SOURCE)
            write_source_outputs(&outputs, &mode);
        else if (mode & MODE_WAVEFRONT)
            write_wavefront_outputs(&outputs, line.options, &mode);
        else
            write_display_list_outputs(&outputs, &mode);

        if (mode & NAME_TYPED) {
            base_name = rebased_name(outputs.output_name);
            mode &= ~NAME_TYPED;
        }
    }

    std::free(entries);
    std::fclose(input);
    return 0;
}
