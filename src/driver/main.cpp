// The whole run: options, input, listing, then the output files of every viable image.
#include "command_line.h"
#include "icon_reader.h"
#include "image_listing.h"
#include "image_outputs.h"
#include "input_file.h"
#include "output_files.h"
#include "platform.h"
#include "report_error.h"

#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    use_binary_console_output();
    const CommandLine line = parse_command_line(argc, argv);

    // A copy, because open_input overwrites the name with whatever is typed at the prompt.
    std::string input_name = line.input_name;
    FILE* input = open_input(line.has_input_name, &input_name);
    std::string base_name = base_name_of_input(input_name);

    const IconHeader header = read_icon_header(input);
    auto* entries = static_cast<ImageEntry*>(std::calloc(size_t(header.count), sizeof(ImageEntry)));
    // calloc may return null for zero entries, so a null pointer counts as a failure only when
    // there is something to hold.
    if (header.count > 0 && !entries) report_error(ERR_ALLOC);

    std::printf("\nDetermining file types...");
    read_image_entries(input, entries, header.count, header.type);
    print_listing(stdout, entries, header.count);
    std::printf("\n\nBeginning extraction...");

    OutputMode mode = line.mode;
    for (int i = 0; i < header.count; ++i) {
        // A skipped entry still uses up its index: with entries 0 and 2 viable, the files are
        // numbered _0 and _2.
        if (!entries[i].viable) continue;
        ImageOutputs outputs{input, &entries[i], i, &base_name, {}};
        // The source bit is tested first and wins if both bits are set; with neither, display
        // lists are written.
        if (mode & MODE_N64_SOURCE)
            write_source_outputs(&outputs, &mode);
        else if (mode & MODE_WAVEFRONT)
            write_wavefront_outputs(&outputs, line.options, &mode);
        else
            write_display_list_outputs(&outputs, &mode);

        // Typing "out/cave.obj" for image 0 makes its last name "out/cave.mtl", so image 1 becomes
        // "cave_1.obj".
        if (mode & NAME_TYPED) {
            base_name = rebased_name(outputs.output_name);
            mode &= ~NAME_TYPED;
        }
    }

    std::free(entries);
    std::fclose(input);
    return 0;
}
