/*
 * Writes a model as binary glTF to a temporary file beside the target and renames it into place
 * once writing has succeeded. A failed write or rename removes the temporary file and fills in the
 * problem, so an existing target keeps its content until the rename.
 */
#include "glb_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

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

}  // namespace

bool write_glb_file(const tinygltf::Model& model, const std::string& path, Problem* problem)
{
    const std::string temporary = temporary_name(path);
    std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
    if (!stream)
        return fail(problem, path, 0,
                    std::string("cannot create a temporary file beside it: ") +
                        std::strerror(errno));
    tinygltf::TinyGLTF gltf;
    // The two flags turn pretty printing off and the binary form on.
    const bool written = gltf.WriteGltfSceneToStream(&model, stream, false, true);
    stream.close();
    std::error_code error;
    // Checked after close, because closing writes out the last buffered bytes and can itself fail.
    if (!written || stream.fail()) {
        fs::remove(temporary, error);
        return fail(problem, path, 0, "cannot write the file (is the disk full?)");
    }
    fs::rename(temporary, path, error);
    if (error) {
        // A separate code, so that the removal does not overwrite the reason used in the message.
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return fail(problem, path, 0, "cannot put the file in place: " + error.message());
    }
    return true;
}
