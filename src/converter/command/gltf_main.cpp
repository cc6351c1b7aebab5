// vorn-terrain-gltf: converts pictures (icons, cursors, PNG) and vorn-terrain's Wavefront
// terrain to binary glTF 2.0.
#include "glb_file.h"
#include "gltf_command_line.h"
#include "gltf_model.h"
#include "html_page.h"
#include "live_preview.h"
#include "memory_release.h"
#include "page_file.h"
#include "picture_reader.h"
#include "picture_terrain.h"
#include "terrain_conversion.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>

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

// True when `a` and `b` name one existing file.
bool same_file(const std::string& a, const std::string& b)
{
    std::error_code error;  // set when either file does not exist: then they are not one
    return std::filesystem::equivalent(a, b, error);
}

// The largest side of a picture that is converted without --max-error unless --full is given.
constexpr uint32_t LARGEST_PLAIN_SIDE = 1024;

// Writes `model` to `output`, and to the page `page` unless it is "".
bool write_model(const tinygltf::Model& model, const std::string& output,
                 const std::string& page, Problem* problem)
{
    if (page.empty()) return write_glb_file(model, output, problem);
    return write_glb_file_and_page(model, output, page, problem);
}

// The scene's record of where the picture's pixels lie, for programs that map positions back
// to pixels: "picture": {"width", "height", "origin": [ox, oy], "step": [sx, sz]}.
tinygltf::Value frame_value(const PictureFrame& frame)
{
    tinygltf::Value::Object picture;
    picture["width"] = tinygltf::Value(int(frame.width));
    picture["height"] = tinygltf::Value(int(frame.height));
    picture["origin"] = tinygltf::Value(tinygltf::Value::Array{tinygltf::Value(frame.origin_x),
                                                               tinygltf::Value(frame.origin_y)});
    picture["step"] = tinygltf::Value(
        tinygltf::Value::Array{tinygltf::Value(frame.step_x), tinygltf::Value(frame.step_z)});
    tinygltf::Value::Object extras;
    extras["picture"] = tinygltf::Value(picture);
    return tinygltf::Value(extras);
}

// Converts `picture` of the file `input` to `output`, and to the page `page` unless it is "".
// The pipeline: read (done), simplify, build, write.
bool convert_picture(const Picture& picture, const std::string& input, const GltfCommand& command,
                     const std::string& output, const std::string& page, Problem* problem)
{
    for (const std::string& written : {output, page})
        if (!written.empty() && same_file(input, written))
            return fail(problem, input, 0, "the output " + written + " would replace the input");
    const SurfaceOptions options{command.simplify, command.max_error};
    tinygltf::Model model;
    PictureFrame frame;
    {
        Terrain terrain;
        picture_terrain(picture, command.picture, &terrain, &frame);
        TerrainSurface surface;
        if (!make_surface(terrain, options, input, &surface, problem)) return false;
        if (!build_model(terrain, surface, input, &model, problem)) return false;
    }
    // With the tool's axes the file is the one the tool's geometry file gives, byte for byte.
    if (!command.picture.tool_axes) model.scenes[0].extras = frame_value(frame);
    return write_model(model, output, page, problem);
}

// Converts every image of the picture file `input` that can become terrain, each to its own
// .glb (and page), naming the others on standard error; false with `problem` set when none
// can, or when one cannot be converted or written. Nothing is written when the file fails as
// a whole.
bool convert_picture_file(const std::string& input, const GltfCommand& command,
                          Problem* problem)
{
    PictureFile file;
    if (!read_picture_file(input, &file, problem)) return false;
    std::vector<const Picture*> usable;
    std::string reasons;
    for (const Picture& picture : file.pictures) {
        if (picture.unusable.empty())
            usable.push_back(&picture);
        else
            reasons += (reasons.empty() ? "" : "; ") + picture.unusable;
    }
    if (usable.empty())
        return fail(problem, input, 0, "no image can become terrain: " + reasons);
    for (const Picture& picture : file.pictures)
        if (!picture.unusable.empty())
            std::fprintf(stderr, "%s: %s: %s; skipped\n", PROGRAM, input.c_str(),
                         picture.unusable.c_str());
    if (!command.output.empty() && usable.size() > 1)
        return fail(problem, input, 0,
                    "-o names one output file, but " + std::to_string(usable.size()) +
                        " of its images can become terrain");
    for (const Picture* picture : usable) {
        const uint32_t side = std::max(picture->width, picture->height);
        if (!command.simplify && !command.full && side > LARGEST_PLAIN_SIDE)
            return fail(problem, input, 0,
                        (file.icon ? "image " + std::to_string(picture->index) + " "
                                   : std::string("the picture ")) +
                            "is " + std::to_string(picture->width) + " x " +
                            std::to_string(picture->height) +
                            " pixels: unsimplified, over 1024 on a side, it makes a very large "
                            "file; give --max-error=E to simplify it, or --full");
    }
    for (const Picture* picture : usable) {
        const std::string output = command.output.empty()
                                       ? picture_glb_name(input, file.icon, picture->index)
                                       : command.output;
        if (!convert_picture(*picture, input, command, output,
                             command.html ? html_name_for(output) : "", problem))
            return false;
    }
    return true;
}

// As convert_picture_file, with running out of memory and every other exception turned into
// `problem` too.
bool convert_picture_file_caught(const std::string& input, const GltfCommand& command,
                                 Problem* problem)
{
    try {
        return convert_picture_file(input, command, problem);
    } catch (const std::bad_alloc&) {
        return fail(problem, input, 0, "not enough memory");
    } catch (const std::exception& error) {
        return fail(problem, input, 0, error.what());
    }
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
    if (command.watch) {
        for (const std::string& input : command.inputs)
            if (is_picture_name(input)) {
                std::fprintf(stderr,
                             "%s: --watch takes geometry files (.obj) only, not the picture "
                             "%s\nTry '%s --help' for more information.\n",
                             PROGRAM, input.c_str(), PROGRAM);
                return 2;
            }
        return run_live_preview({inputs, options, command.port, PROGRAM});
    }
    int status = 0;
    for (const LiveInput& input : inputs) {
        Problem problem;
        const bool converted =
            is_picture_name(input.input)
                ? convert_picture_file_caught(input.input, command, &problem)
                : convert_terrain_file_caught(input.input, input.glb, input.page, options,
                                              &problem);
        if (!converted) {
            std::fprintf(stderr, "%s: %s\n", PROGRAM, problem_text(problem).c_str());
            status = 1;
        }
    }
    return status;
}
