#include "input_conversion.h"

#include "glb_file.h"
#include "gltf_model.h"
#include "output_names.h"
#include "page_file.h"
#include "picture_reader.h"
#include "terrain_conversion.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>

namespace {

// The largest side of a picture that is converted without --max-error unless --full is given.
constexpr uint32_t LARGEST_PLAIN_SIDE = 1024;

// True when `a` and `b` name one existing file.
bool same_file(const std::string& a, const std::string& b)
{
    std::error_code error;  // set when either file does not exist: then they are not one
    return std::filesystem::equivalent(a, b, error);
}

// The file name of `path`, without its folders.
std::string file_name_of(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

// Writes `model` to `output`, and to the page `page` unless it is "".
bool write_model(tinygltf::Model* model, const std::string& output,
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

// Converts `picture` of the file `input` to `output`, and to the page `page` unless it is "";
// its pixels are let go once the terrain holds them.
// The pipeline: read (done), simplify, build, write.
bool convert_picture(Picture* picture, const std::string& input,
                     const ConversionSettings& settings, const std::string& output,
                     const std::string& page, Problem* problem)
{
    for (const std::string& written : {output, page})
        if (!written.empty() && same_file(input, written))
            return fail(problem, input, 0, "the output " + written + " would replace the input");
    tinygltf::Model model;
    PictureFrame frame;
    {
        Terrain terrain;
        // The record holds what the stages need: the pixels go before they run, a third of
        // the peak of a large picture.
        picture_terrain_taking_pixels(picture, settings.picture, &terrain, &frame);
        TerrainSurface surface;
        if (!make_surface(terrain, settings.surface, input, &surface, problem)) return false;
        std::string note;
        UnfilledBinary unfilled;
        const bool built = build_stored_model(terrain, surface, input, settings.streams, &model,
                                              problem, &note, page.empty() ? &unfilled : nullptr);
        if (!note.empty()) std::fprintf(stderr, "%s: %s\n", settings.program, note.c_str());
        if (!built) return false;
        // With the tool's axes the file is the one the tool's geometry file gives, byte for
        // byte.
        if (!settings.picture.tool_axes) model.scenes[0].extras = frame_value(frame);
        // A plain full room's buffer is made from the terrain as the file is written.
        if (unfilled.in_use) return write_glb_file(&model, output, problem, &unfilled);
    }
    return write_model(&model, output, page, problem);
}

// The images of `file` that can become terrain; the reasons of the others, joined by "; ", in
// `reasons`.
std::vector<Picture*> usable_pictures(PictureFile* file, std::string* reasons)
{
    std::vector<Picture*> usable;
    for (Picture& picture : file->pictures) {
        if (picture.unusable.empty())
            usable.push_back(&picture);
        else
            *reasons += (reasons->empty() ? "" : "; ") + picture.unusable;
    }
    return usable;
}

// Converts every image of the picture file `input` that can become terrain, each to its own
// .glb (and page), naming the others on standard error; false with `problem` set when none
// can, or when one cannot be converted or written. Nothing is written when the file fails as
// a whole.
bool convert_picture_file(const std::string& input, const ConversionSettings& settings,
                          std::vector<ConvertedOutput>* outputs, Problem* problem)
{
    PictureFile file;
    if (!read_picture_file(input, &file, problem)) return false;
    std::string reasons;
    const std::vector<Picture*> usable = usable_pictures(&file, &reasons);
    if (usable.empty())
        return fail(problem, input, 0, "no image can become terrain: " + reasons);
    for (const Picture& picture : file.pictures)
        if (!picture.unusable.empty())
            std::fprintf(stderr, "%s: %s: %s; skipped\n", settings.program, input.c_str(),
                         picture.unusable.c_str());
    if (!settings.output.empty() && usable.size() > 1)
        return fail(problem, input, 0,
                    "-o names one output file, but " + std::to_string(usable.size()) +
                        " of its images can become terrain");
    for (const Picture* picture : usable) {
        const uint32_t side = std::max(picture->width, picture->height);
        if (!settings.surface.simplify && !settings.full && side > LARGEST_PLAIN_SIDE)
            return fail(problem, input, 0,
                        (file.icon ? "image " + std::to_string(picture->index) + " "
                                   : std::string("the picture ")) +
                            "is " + std::to_string(picture->width) + " x " +
                            std::to_string(picture->height) +
                            " pixels: unsimplified, over 1024 on a side, it makes a very large "
                            "file; give --max-error=E to simplify it, or --full");
    }
    for (Picture* picture : usable) {
        const std::string output = settings.output.empty()
                                       ? picture_glb_name(input, file.icon, picture->index)
                                       : settings.output;
        const std::string page = settings.html ? html_name_for(output) : "";
        if (!convert_picture(picture, input, settings, output, page, problem)) return false;
        if (outputs)
            outputs->push_back({file.icon ? file_name_of(input) + ", image " +
                                                std::to_string(picture->index)
                                          : file_name_of(output),
                                output, page});
    }
    return true;
}

// Converts the geometry file `input` as convert_input does.
bool convert_geometry_file(const std::string& input, const ConversionSettings& settings,
                           std::vector<ConvertedOutput>* outputs, Problem* problem,
                           std::string* material_file)
{
    const std::string output = settings.output.empty() ? glb_name_for(input) : settings.output;
    const std::string page = settings.html ? html_name_for(output) : "";
    std::string note;
    const bool converted = convert_terrain_file(input, output, page, settings.surface, problem,
                                                material_file, settings.streams, &note);
    if (!note.empty()) std::fprintf(stderr, "%s: %s\n", settings.program, note.c_str());
    if (!converted) return false;
    if (outputs) outputs->push_back({file_name_of(output), output, page});
    return true;
}

}  // namespace

bool convert_input(const std::string& input, const ConversionSettings& settings,
                   std::vector<ConvertedOutput>* outputs, Problem* problem,
                   std::string* material_file)
{
    try {
        if (is_picture_name(input))
            return convert_picture_file(input, settings, outputs, problem);
        return convert_geometry_file(input, settings, outputs, problem, material_file);
    } catch (const std::bad_alloc&) {
        return fail(problem, input, 0, "not enough memory");
    } catch (const std::exception& error) {
        return fail(problem, input, 0, error.what());
    }
}
