// vorn-terrain-gltf: converts vorn-terrain's Wavefront terrain to binary glTF 2.0.
#include "gltf_command_line.h"
#include "html_page.h"
#include "live_preview.h"
#include "memory_release.h"
#include "terrain_conversion.h"

#include <cstdio>

namespace {

constexpr const char* PROGRAM = "vorn-terrain-gltf";

// Says on stderr that `option` is not in this build, `why`, as a wrong command line does.
int unavailable(const char* option, const char* why)
{
    std::fprintf(stderr,
                 "%s: option '%s' is not available: %s\nTry '%s --help' for more information.\n",
                 PROGRAM, option, why, PROGRAM);
    return 2;
}

// The inputs of `command` and the files each is converted to.
std::vector<LiveInput> live_inputs(const GltfCommand& command)
{
    std::vector<LiveInput> inputs;
    for (const std::string& input : command.inputs) {
        const std::string output = command.output.empty() ? glb_name_for(input) : command.output;
        inputs.push_back({input, output, command.html ? html_name_for(output) : ""});
    }
    return inputs;
}

}  // namespace

int main(int argc, char** argv)
{
    release_large_blocks();
    const GltfCommand command = parse_gltf_command(argc, argv);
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
    if (command.help) {
        std::fputs(gltf_help_text(have_viewer(), have_live_preview()).c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (command.version) {
        std::printf("%s %s\n", PROGRAM, VORN_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    const SurfaceOptions options{command.simplify, command.max_error};
    const std::vector<LiveInput> inputs = live_inputs(command);
    if (command.watch) return run_live_preview({inputs, options, command.port, PROGRAM});
    int status = 0;
    for (const LiveInput& input : inputs) {
        Problem problem;
        if (!convert_terrain_file_caught(input.input, input.glb, input.page, options, &problem)) {
            std::fprintf(stderr, "%s: %s\n", PROGRAM, problem_text(problem).c_str());
            status = 1;
        }
    }
    return status;
}
