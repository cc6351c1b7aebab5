#include "glb_file.h"

#include "meshopt_streams.h"
#include "whole_files.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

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
        if (value.Has("filter")) extension["filter"] = value.Get("filter").Get<std::string>();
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

// Sets `json` to the JSON chunk's text, without its padding, of the .glb of `model`, as
// tinygltf writes it, without tinygltf's copy of buffer 0: the buffer's bytes are lent out
// while tinygltf writes the rest, and the length it then gives the buffer, 0, is set to
// `length`, theirs. False when tinygltf cannot write the model. Precondition: `model` has a
// buffer 0 and no other buffer.
bool glb_json(tinygltf::Model* model, uint64_t length, std::string* json)
{
    std::vector<unsigned char> bytes;
    bytes.swap(model->buffers[0].data);
    std::ostringstream stream(std::ios::binary);
    tinygltf::TinyGLTF gltf;
    const bool written = gltf.WriteGltfSceneToStream(model, stream, false, true);
    bytes.swap(model->buffers[0].data);
    if (!written) return false;
    const std::string glb = std::move(stream).str();
    if (glb.size() < 20 || u32_at(glb, 12) > glb.size() - 20) return false;
    *json = glb.substr(20, u32_at(glb, 12));
    while (!json->empty() && json->back() == ' ') json->pop_back();
    // The members of an object are written in the order of their names, and a quote within a
    // string is escaped: this is the top-level "buffers", and the length of buffer 0.
    const std::string empty = "\"buffers\":[{\"byteLength\":0";
    const size_t at = json->find(empty);
    if (at == std::string::npos) return false;
    json->replace(at + empty.size() - 1, 1, std::to_string(length));
    return true;
}

// Calls put(bytes, count) with the bytes of the .glb file of the JSON text `json` and a binary
// chunk of `binary_size` bytes, part by part: the header, the JSON chunk padded with spaces
// and, when there are bytes, the binary chunk, whose bytes put_binary() puts, padded with
// zeros, each padded to a multiple of 4 bytes. False when the file would be longer than its
// 32-bit length can say, or put_binary() returns false.
template <typename Put, typename PutBinary>
bool put_glb(const std::string& json, uint64_t binary_size, Put put, PutBinary put_binary)
{
    const uint64_t json_padded = (json.size() + 3) & ~uint64_t(3);
    const uint64_t binary_padded = (binary_size + 3) & ~uint64_t(3);
    const uint64_t total = 12 + 8 + json_padded + (binary_size == 0 ? 0 : 8 + binary_padded);
    if (total > UINT32_MAX) return false;
    const std::string spaces(size_t(json_padded - json.size()), ' ');
    const std::string zeros(size_t(binary_padded - binary_size), '\0');
    const std::string head = "glTF" + u32_bytes(2) + u32_bytes(uint32_t(total)) +
                             u32_bytes(uint32_t(json_padded)) + "JSON";
    put(head.data(), head.size());
    put(json.data(), json.size());
    put(spaces.data(), spaces.size());
    if (binary_size == 0) return true;
    const std::string binary_head = u32_bytes(uint32_t(binary_padded)) + std::string("BIN\0", 4);
    put(binary_head.data(), binary_head.size());
    if (!put_binary()) return false;
    put(zeros.data(), zeros.size());
    return true;
}

// put_glb of the JSON text `json` and the binary chunk `binary`.
template <typename Put>
bool put_glb(const std::string& json, const std::vector<unsigned char>& binary, Put put)
{
    return put_glb(json, binary.size(), put, [&put, &binary] {
        put(reinterpret_cast<const char*>(binary.data()), binary.size());
        return true;
    });
}

// True when the .glb of `model` is written by put_glb: it has one buffer, not compressed.
bool one_plain_buffer(const tinygltf::Model& model)
{
    return model.buffers.size() == 1 && fallback_length(model) == 0;
}

// The .glb file of `model` in `bytes` as tinygltf writes it, its buffer made the fallback
// buffer of a compressed model; false when tinygltf cannot write it.
bool tinygltf_glb_bytes(const tinygltf::Model& model, std::string* bytes)
{
    std::ostringstream stream(std::ios::binary);
    tinygltf::TinyGLTF gltf;
    if (!gltf.WriteGltfSceneToStream(&model, stream, false, true)) return false;
    *bytes = std::move(stream).str();
    const uint64_t fallback = fallback_length(model);
    return fallback == 0 || make_fallback_buffer(model, bytes, fallback);
}

}  // namespace

bool glb_bytes(tinygltf::Model* model, std::string* bytes)
{
    if (!one_plain_buffer(*model)) return tinygltf_glb_bytes(*model, bytes);
    std::string json;
    if (!glb_json(model, model->buffers[0].data.size(), &json)) return false;
    bytes->clear();
    bytes->reserve(json.size() + model->buffers[0].data.size() + 36);
    return put_glb(json, model->buffers[0].data,
                   [bytes](const char* part, size_t count) { bytes->append(part, count); });
}

bool write_glb_file(tinygltf::Model* model, const std::string& path, Problem* problem,
                    const UnfilledBinary* unfilled)
{
    // Straight into the file: a copy of the whole .glb in memory would raise the peak by its
    // size. A compressed model's is small, and its JSON needs the fallback buffer set.
    const auto write = [model, unfilled](std::ostream& stream) {
        if (!one_plain_buffer(*model)) {
            std::string bytes;
            if (!tinygltf_glb_bytes(*model, &bytes)) return false;
            return write_bytes(stream, bytes);
        }
        const auto put = [&stream](const char* part, size_t count) {
            stream.write(part, std::streamsize(count));
        };
        std::string json;
        if (unfilled && unfilled->in_use) {
            if (!glb_json(model, unfilled->length, &json)) return false;
            return put_glb(json, unfilled->length, put, [&stream, unfilled] {
                       return put_unfilled_binary(
                           *unfilled, [&stream](const unsigned char* bytes, size_t count) {
                               stream.write(reinterpret_cast<const char*>(bytes),
                                            std::streamsize(count));
                               return bool(stream);
                           });
                   }) &&
                   bool(stream);
        }
        if (!glb_json(model, model->buffers[0].data.size(), &json)) return false;
        return put_glb(json, model->buffers[0].data, put) && bool(stream);
    };
    // The binary chunk's bytes, the most of the file: its JSON is made as it is written.
    const uint64_t binary = unfilled && unfilled->in_use ? unfilled->length
                            : one_plain_buffer(*model)   ? model->buffers[0].data.size()
                                                         : 0;
    return write_files_whole({{path, write, binary}}, problem);
}
