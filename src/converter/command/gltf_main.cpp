// vorn-terrain-gltf: converts pictures (icons, cursors, PNG) and vorn-terrain's Wavefront
// terrain to binary glTF 2.0.
#include "gltf_command_line.h"
#include "html_page.h"
#include "input_conversion.h"
#include "live_preview.h"
#include "memory_release.h"
#include "meshopt_streams.h"

#include <cstdio>

namespace {

constexpr const char* PROGRAM = "vorn-terrain-gltf";

// Says on stderr that `option` is not in this build, `why`, as a wrong command line does.
int unavailable(const char* option, const char* why)
{
    std::fprintf(stderr,
                 "%s: option '%s' is not available: %s\nTry '%s --help' for more information.\n",
                 PROGRAM, option, why, PROGRAM);
    // Status 2 means the command line cannot be carried out, as for a parse error below; 1 is kept
    // for a conversion or an output that failed.
    return 2;
}

// What `command` says of how each input is converted.
ConversionSettings conversion_settings(const GltfCommand& command)
{
    // The values are matched to the fields by position alone. Swapping two neighbours of the same
    // type, such as quantize and compress, would still compile, so this list must follow the order
    // of the fields in ConversionSettings.
    return {{command.simplify, command.max_error},
            {command.quantize, command.compress},
            command.picture,
            command.full,
            command.output,
            command.html,
            PROGRAM};
}

}  // namespace

int main(int argc, char** argv)
{
    release_large_blocks();
    const GltfCommand command = parse_gltf_command(argc, argv);
    // The checks come before --help and --version, so a wrong command line, or an option this
    // build lacks, ends with status 2 even when help was asked for as well.
    if (!command.error.empty()) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", PROGRAM,
                     command.error.c_str(), PROGRAM);
        return 2;
    }
    if (command.html && !have_viewer())
        return unavailable("--html",
                           "this build has no viewer (it needs Node.js and npm when it is built)");
    if (command.watch && !have_live_preview())
        return unavailable("--watch", live_preview_missing());
    if (command.compress && !have_compression())
        return unavailable("--compress", "this build has no meshoptimizer "
                                         "(libmeshoptimizer-dev when it is built)");
    if (command.help) {
        std::fputs(gltf_help_text(have_viewer(), have_live_preview(), have_compression()).c_str(),
                   stdout);
        // stdout is buffered, so a full disk or similar failure may only show at the flush;
        // checking it here turns lost output into status 1.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (command.version) {
        std::printf("%s %s\n", PROGRAM, VORN_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    const ConversionSettings settings = conversion_settings(command);
    // The preview takes over the whole run and its result is the exit status; the loop below
    // serves only a single pass.
    if (command.watch)
        return run_live_preview({command.inputs, settings, command.port, PROGRAM, argv});
    int status = 0;
    for (const std::string& input : command.inputs) {
        Problem problem;
        // A failed input does not stop the others: with three inputs of which the second fails,
        // the third is still converted and the status is 1. The null argument is where the live
        // preview's child passes a list to collect the outputs.
        if (!convert_input(input, settings, nullptr, &problem)) {
            std::fprintf(stderr, "%s: %s\n", PROGRAM, problem_text(problem).c_str());
            status = 1;
        }
    }
    return status;
}
