#include "live_preview.h"

#include "conversion_child.h"
#include "file_follower.h"
#include "live_board.h"
#include "live_bundle.h"
#include "live_server.h"
#include "output_names.h"
#include "save_notifier.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// How often the inputs are looked at, at the least, and while one of them is settling.
constexpr std::chrono::milliseconds POLL_INTERVAL{20};
constexpr std::chrono::milliseconds SETTLING_POLL_INTERVAL{2};

volatile std::sig_atomic_t stop_requested = 0;

extern "C" void request_stop(int)
{
    stop_requested = 1;
}

// Makes SIGINT and SIGTERM end the loop of run_live_preview rather than the process.
void catch_stop_signals()
{
    struct sigaction action {};
    action.sa_handler = request_stop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// The live page: its script, from this server, does everything.
std::string live_page()
{
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>vorn-terrain-gltf live preview (loading)</title>\n</head>\n<body>\n"
           "<script src=\"/live.js\"></script>\n</body>\n</html>\n";
}

// The whole content of the file at `path` in `bytes`; false when it cannot be read.
bool read_whole_file(const std::string& path, std::string* bytes)
{
    // Read in one piece at its size: byte by byte, a few megabytes take many milliseconds.
    std::ifstream stream(path, std::ios::binary | std::ios::ate);
    if (!stream) return false;
    const std::streamoff size = stream.tellg();
    if (size < 0 || !stream.seekg(0)) return false;
    bytes->resize(size_t(size));
    stream.read(bytes->data(), std::streamsize(size));
    return stream.gcount() == std::streamsize(size);
}

// One input as the loop follows it.
struct FollowedInput {
    FollowedFiles files;
    std::string material_file;  // as last found, "" before
    size_t terrains = 1;        // how many terrains of the board are its own
};

// The files to follow for `input`: the input itself, and its material file once known.
std::vector<std::string> paths_of(const std::string& input, const FollowedInput& followed)
{
    std::vector<std::string> paths{input};
    if (!followed.material_file.empty()) paths.push_back(followed.material_file);
    return paths;
}

// Reads back every .glb of `outputs` into `terrains`; false with `problem` set when one
// cannot be read.
bool read_outputs(const std::vector<ConvertedOutput>& outputs, std::vector<LiveOutput>* terrains,
                  Problem* problem)
{
    for (const ConvertedOutput& output : outputs) {
        terrains->push_back({output.name, ""});
        if (!read_whole_file(output.glb, &terrains->back().glb))
            return fail(problem, output.glb, 0, "cannot read the file just written back");
    }
    return true;
}

// Converts `input` as `settings` say in a child process (material file `material_file` as
// found before), into `result`; false when a stop was requested first, the child then ended
// and nothing of it left behind.
bool convert_in_child(const LiveSettings& settings, const std::string& input,
                      const std::string& material_file, ChildResult* result)
{
    ConversionChild child;
    if (!start_conversion_child(&child, input, settings.conversion, material_file,
                                &result->problem))
        return true;
    while (!stop_requested)
        if (wait_for_conversion_child(&child, input, POLL_INTERVAL, result)) return true;
    end_conversion_child(&child, input, settings.conversion);
    return false;
}

// Converts input `k` as a run without --watch would, and posts its new terrains, or its
// message (printed on stderr too) on each of its terrains, on `board`; the folders of its
// files go to `notifier`. False when a stop was requested before it ended (nothing posted).
bool convert_and_post(const LiveSettings& settings, size_t k, std::vector<FollowedInput>* inputs,
                      LiveBoard* board, SaveNotifier* notifier)
{
    FollowedInput* const followed = &(*inputs)[k];
    size_t first = 0;
    for (size_t other = 0; other < k; ++other) first += (*inputs)[other].terrains;
    const std::string& input = settings.inputs[k];
    ChildResult result;
    if (!convert_in_child(settings, input, followed->material_file, &result)) return false;
    followed->material_file = result.material_file;
    std::vector<LiveOutput> terrains;
    const bool converted =
        result.converted && read_outputs(result.outputs, &terrains, &result.problem);
    if (converted) {
        post_terrains(board, first, followed->terrains, std::move(terrains));
        followed->terrains = result.outputs.size();
    } else {
        const std::string message =
            std::string(settings.program) + ": " + problem_text(result.problem);
        std::fprintf(stderr, "%s\n", message.c_str());
        for (size_t t = first; t < first + followed->terrains; ++t)
            post_message(board, t, message);
    }
    const std::vector<std::string> paths = paths_of(input, *followed);
    if (paths != followed->files.paths) {
        follow_files(&followed->files, paths);
        watch_folders(notifier, paths);
    }
    return true;
}

}  // namespace

bool have_live_preview()
{
    return live_bundle_size > 0;
}

const char* live_preview_missing()
{
    return have_live_preview()
               ? nullptr
               : "this build has no live page (it needs Node.js and npm when it is built)";
}

int run_live_preview(const LiveSettings& settings)
{
    catch_stop_signals();
    LiveBoard board;
    SaveNotifier notifier;
    std::vector<FollowedInput> followed(settings.inputs.size());
    for (size_t k = 0; k < settings.inputs.size(); ++k) {
        // A geometry file's terrain is named as its .glb; a picture's, until its first good
        // conversion says which images it holds, as the picture.
        const std::string& input = settings.inputs[k];
        std::string name = settings.conversion.output.empty() ? glb_name_for(input)
                                                              : settings.conversion.output;
        if (is_picture_name(input)) name = input;
        board.terrains.push_back(
            LiveTerrain{std::filesystem::path(name).filename().string(), nullptr, 0, ""});
        follow_files(&followed[k].files, {input});
        watch_folders(&notifier, {input});
        if (!convert_and_post(settings, k, &followed, &board, &notifier)) break;
    }
    if (stop_requested) {
        close_notifier(&notifier);
        return 0;
    }
    std::string error;
    const LiveServerHandle server = start_live_server(
        &board, live_page(),
        std::string(reinterpret_cast<const char*>(live_bundle), live_bundle_size),
        settings.port, &error);
    if (!server) {
        std::fprintf(stderr, "%s: %s\n", settings.program, error.c_str());
        return 1;
    }
    std::printf("Live preview at http://127.0.0.1:%d/ (Ctrl-C stops it)\n",
                live_server_port(*server));
    std::fflush(stdout);
    bool settling = false;  // an input has changed and is not yet due
    while (!stop_requested) {
        const std::vector<std::string> saved =
            wait_for_saves(&notifier, settling ? SETTLING_POLL_INTERVAL : POLL_INTERVAL);
        const auto now = std::chrono::steady_clock::now();
        for (size_t k = 0; k < followed.size() && !stop_requested; ++k) {
            note_saves(&followed[k].files, saved);
            if (poll_files(&followed[k].files, now))
                convert_and_post(settings, k, &followed, &board, &notifier);
        }
        settling = false;
        for (const FollowedInput& input : followed) settling = settling || input.files.changed;
    }
    close_notifier(&notifier);
    return 0;
}
