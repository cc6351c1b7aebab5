#include "glb_file.h"

#include "meshopt_streams.h"
#include "whole_files.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>
#include <sstream>

namespace {

uint32_t u32_at(const std::string& bytes, size_t offset)
{
    uint32_t value;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

std::string u32_bytes(uint32_t value)
{
    std::string bytes(4, '\0');
    std::memcpy(&bytes[0], &value, 4);
    return bytes;
}

// Makes buffer 1 of the .glb `glb` of `model` the fallback buffer of EXT_meshopt_compression,
// `length` bytes long and without bytes, and writes the extension of its buffer views:
// tinygltf writes every buffer but the first with its bytes, and neither buffers nor buffer
// views with extensions. Precondition: `glb` is tinygltf's .glb of `model`, which
// compress_streams compressed.
bool make_fallback_buffer(const tinygltf::Model& model, std::string* glb, uint64_t length)
{
    const char* const name = "EXT_meshopt_compression";
    const uint32_t json_length = u32_at(*glb, 12);
    nlohmann::json json = nlohmann::json::parse(glb->substr(20, json_length), nullptr, false);
    if (json.is_discarded() || !json["buffers"].is_array() || json["buffers"].size() != 2 ||
        json["bufferViews"].size() != model.bufferViews.size())
        return false;
    json["buffers"][1] = {{"byteLength", length}, {"extensions", {{name, {{"fallback", true}}}}}};
    for (size_t k = 0; k < model.bufferViews.size(); ++k) {
        const auto found = model.bufferViews[k].extensions.find(name);
        if (found == model.bufferViews[k].extensions.end()) continue;
        const tinygltf::Value& value = found->second;
        nlohmann::json extension = nlohmann::json::object();
        for (const char* field : {"buffer", "byteOffset", "byteLength", "byteStride", "count"})
            extension[field] = value.Get(field).GetNumberAsInt();
        extension["mode"] = value.Get("mode").Get<std::string>();
        json["bufferViews"][k]["extensions"] = {{name, extension}};
    }
    std::string text = json.dump();
    text.resize((text.size() + 3) & ~size_t(3), ' ');
    const std::string rest = glb->substr(20 + json_length);
    const uint64_t total = 20 + text.size() + rest.size();
    if (total > UINT32_MAX) return false;
    *glb = glb->substr(0, 8) + u32_bytes(uint32_t(total)) + u32_bytes(uint32_t(text.size())) +
           glb->substr(16, 4) + text + rest;
    return true;
}

}  // namespace

bool glb_bytes(const tinygltf::Model& model, std::string* bytes)
{
    std::ostringstream stream(std::ios::binary);
    tinygltf::TinyGLTF gltf;
    if (!gltf.WriteGltfSceneToStream(&model, stream, false, true)) return false;
    *bytes = std::move(stream).str();
    const uint64_t fallback = fallback_length(model);
    return fallback == 0 || make_fallback_buffer(model, bytes, fallback);
}

bool write_glb_file(const tinygltf::Model& model, const std::string& path, Problem* problem)
{
    // Straight into the file: a copy of the whole .glb in memory would raise the peak by its
    // size. A compressed model's is small, and its JSON needs the fallback buffer set.
    const auto write = [&model](std::ostream& stream) {
        if (fallback_length(model) != 0) {
            std::string bytes;
            if (!glb_bytes(model, &bytes)) return false;
            stream.write(bytes.data(), std::streamsize(bytes.size()));
            return bool(stream);
        }
        tinygltf::TinyGLTF gltf;
        return gltf.WriteGltfSceneToStream(&model, stream, false, true);
    };
    return write_files_whole({{path, write}}, problem);
}
