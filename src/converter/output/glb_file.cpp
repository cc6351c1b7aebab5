#include "glb_file.h"

#include "html_page.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A name beside `path` that no file has yet: "PATH.XXXXXXXX.tmp".
std::string temporary_name(const std::string& path)
{
    static std::mt19937 random{std::random_device{}()};
    static const char digits[] = "0123456789abcdef";
    for (;;) {
        std::string name = path + ".";
        for (int k = 0; k < 8; ++k) name += digits[random() % 16];
        name += ".tmp";
        std::error_code error;
        if (!fs::exists(name, error) && !error) return name;
        if (error) return name;  // the open below reports what is wrong with the directory
    }
}

// The .glb file of `model` in `bytes`; false when tinygltf cannot write it.
bool glb_bytes(const tinygltf::Model& model, std::string* bytes)
{
    std::ostringstream stream(std::ios::binary);
    tinygltf::TinyGLTF gltf;
    if (!gltf.WriteGltfSceneToStream(&model, stream, false, true)) return false;
    *bytes = std::move(stream).str();
    return true;
}

struct OutputFile {
    std::string path;                         // as the user named it
    std::function<bool(std::ostream&)> write;  // writes the whole content; false on failure
};

// Writes `bytes` to `stream`; false when the stream failed.
bool write_bytes(std::ostream& stream, const std::string& bytes)
{
    stream.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(stream);
}

// Removes the files named in `paths`, as far as they exist.
void remove_files(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        std::error_code ignored;
        fs::remove(path, ignored);
    }
}

// Writes each of `files` to a temporary file beside it, then, once all are whole, renames them
// in order. On failure no temporary file is left.
bool write_files_whole(const std::vector<OutputFile>& files, Problem* problem)
{
    std::vector<std::string> temporaries;
    for (const OutputFile& file : files) {
        const std::string temporary = temporary_name(file.path);
        std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
        if (!stream) {
            const int error = errno;
            remove_files(temporaries);
            return fail(problem, file.path, 0,
                        std::string("cannot create a temporary file beside it: ") +
                            std::strerror(error));
        }
        temporaries.push_back(temporary);
        const bool written = file.write(stream);
        stream.close();
        if (!written || stream.fail()) {
            remove_files(temporaries);
            return fail(problem, file.path, 0, "cannot write the file (is the disk full?)");
        }
    }
    for (size_t k = 0; k < files.size(); ++k) {
        std::error_code error;
        fs::rename(temporaries[k], files[k].path, error);
        if (error) {
            remove_files({temporaries.begin() + std::ptrdiff_t(k), temporaries.end()});
            return fail(problem, files[k].path, 0,
                        "cannot put the file in place: " + error.message());
        }
    }
    return true;
}

// The name of `path` without its folders, as the page shows it.
std::string file_name_of(const std::string& path)
{
    return fs::path(path).filename().string();
}

}  // namespace

bool write_glb_file(const tinygltf::Model& model, const std::string& path, Problem* problem)
{
    // Straight into the file: a copy of the whole .glb in memory would raise the peak by its size.
    const auto write = [&model](std::ostream& stream) {
        tinygltf::TinyGLTF gltf;
        return gltf.WriteGltfSceneToStream(&model, stream, false, true);
    };
    return write_files_whole({{path, write}}, problem);
}

bool write_glb_file_and_page(const tinygltf::Model& model, const std::string& glb_path,
                             const std::string& html_path, Problem* problem)
{
    // The page carries the .glb's bytes, so they are made in memory once, for both files.
    std::string glb;
    if (!glb_bytes(model, &glb))
        return fail(problem, glb_path, 0, "cannot write the file (is the disk full?)");
    const std::string page = html_page(glb, file_name_of(glb_path));
    return write_files_whole(
        {{glb_path, [&glb](std::ostream& stream) { return write_bytes(stream, glb); }},
         {html_path, [&page](std::ostream& stream) { return write_bytes(stream, page); }}},
        problem);
}
