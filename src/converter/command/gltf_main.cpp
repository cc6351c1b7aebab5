// vorn-terrain-gltf: converts vorn-terrain's Wavefront terrain to binary glTF 2.0.
#include "glb_file.h"
#include "gltf_command_line.h"
#include "gltf_model.h"
#include "html_page.h"
#include "memory_release.h"
#include "page_file.h"
#include "problem.h"
#include "terrain_reader.h"
#include "terrain_surface.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>

namespace {

constexpr const char* PROGRAM = "vorn-terrain-gltf";

// True when `a` and `b` name one existing file.
bool same_file(const std::string& a, const std::string& b)
{
    std::error_code error;  // set when either file does not exist: then they are not one
    return std::filesystem::equivalent(a, b, error);
}

// Converts `input` to `output`, and to the page `page` unless it is ""; false with `problem`
// set when it cannot. The pipeline: read, simplify, build, write.
bool convert(const std::string& input, const std::string& output, const std::string& page,
             const SurfaceOptions& options, Problem* problem)
{
    for (const std::string& written : {output, page})
        if (!written.empty() && same_file(input, written))
            return fail(problem, input, 0, "the output " + written + " would replace the input");
    tinygltf::Model model;
    {
        // The parsed terrain goes before the file is written, which copies the buffer once more.
        Terrain terrain;
        if (!read_terrain(input, &terrain, problem)) return false;
        for (const std::string& written : {output, page})
            if (!written.empty() && same_file(terrain.material_file, written))
                return fail(problem, terrain.material_file, 0,
                            "the output " + written + " would replace the material file of " +
                                input);
        TerrainSurface surface;
        if (!make_surface(terrain, options, input, &surface, problem)) return false;
        if (!build_model(terrain, surface, input, &model, problem)) return false;
    }
    if (page.empty()) return write_glb_file(model, output, problem);
    return write_glb_file_and_page(model, output, page, problem);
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
    if (command.html && !have_viewer()) {
        std::fprintf(stderr,
                     "%s: option '--html' is not available: this build has no viewer (it needs "
                     "Node.js and npm when it is built)\nTry '%s --help' for more information.\n",
                     PROGRAM, PROGRAM);
        return 2;
    }
    if (command.help) {
        std::fputs(gltf_help_text(have_viewer()).c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (command.version) {
        std::printf("%s %s\n", PROGRAM, VORN_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    const SurfaceOptions options{command.simplify, command.max_error};
    int status = 0;
    for (const std::string& input : command.inputs) {
        Problem problem;
        bool converted = false;
        try {
            const std::string output =
                command.output.empty() ? glb_name_for(input) : command.output;
            converted = convert(input, output, command.html ? html_name_for(output) : "",
                                options, &problem);
        } catch (const std::bad_alloc&) {
            problem = Problem{input, 0, "not enough memory"};
        } catch (const std::exception& error) {
            problem = Problem{input, 0, error.what()};
        }
        if (!converted) {
            std::fprintf(stderr, "%s: %s\n", PROGRAM, problem_text(problem).c_str());
            status = 1;
        }
    }
    return status;
}
