#include "glb_file.h"

#include "whole_files.h"

#include <sstream>

bool glb_bytes(const tinygltf::Model& model, std::string* bytes)
{
    std::ostringstream stream(std::ios::binary);
    tinygltf::TinyGLTF gltf;
    if (!gltf.WriteGltfSceneToStream(&model, stream, false, true)) return false;
    *bytes = std::move(stream).str();
    return true;
}

bool write_glb_file(const tinygltf::Model& model, const std::string& path, Problem* problem)
{
    // Straight into the file: a copy of the whole .glb in memory would raise the peak by its size.
    const auto write = [&model](std::ostream& stream) {
        tinygltf::TinyGLTF gltf;
        return gltf.WriteGltfSceneToStream(&model, stream, false, true);
    };
    return write_files_whole({{path, write}}, problem);
}
