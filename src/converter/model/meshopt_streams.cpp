#include "meshopt_streams.h"

#include "gltf_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#ifdef VORN_HAVE_MESHOPTIMIZER
#include <meshoptimizer.h>
#endif

namespace {

constexpr const char* EXTENSION = "EXT_meshopt_compression";

// The size of one element of the vertex stream `view`: its stride, else that of the one
// accessor on it. Precondition: build_model's streams, one accessor a view.
size_t element_size(const tinygltf::Model& model, int view)
{
    const tinygltf::BufferView& part = model.bufferViews[size_t(view)];
    if (part.byteStride != 0) return part.byteStride;
    for (const tinygltf::Accessor& accessor : model.accessors)
        if (accessor.bufferView == view)
            return size_t(tinygltf::GetComponentSizeInBytes(uint32_t(accessor.componentType)) *
                          tinygltf::GetNumComponentsInType(uint32_t(accessor.type)));
    return 0;
}

}  // namespace

uint64_t fallback_length(const tinygltf::Model& model)
{
    uint64_t end = 0;
    for (const tinygltf::BufferView& view : model.bufferViews)
        if (view.buffer == 1) end = std::max(end, uint64_t(view.byteOffset + view.byteLength));
    return end;
}

#ifdef VORN_HAVE_MESHOPTIMIZER

bool have_compression() { return true; }

bool compress_streams(tinygltf::Model* model)
{
    using Value = tinygltf::Value;
    // The codecs' first versions, which every decoder of the extension reads.
    meshopt_encodeVertexVersion(0);
    meshopt_encodeIndexVersion(1);
    const std::vector<unsigned char> old = std::move(model->buffers[0].data);
    model->buffers[0].data.clear();
    uint64_t fallback = 0;
    std::vector<unsigned char> encoded;
    for (size_t k = 0; k < model->bufferViews.size(); ++k) {
        tinygltf::BufferView& view = model->bufferViews[k];
        const unsigned char* const bytes = old.data() + view.byteOffset;
        const bool vertices = view.target == TINYGLTF_TARGET_ARRAY_BUFFER;
        const bool indices = view.target == TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER;
        const size_t size = vertices ? element_size(*model, int(k)) : 0;
        size_t stride = size, count = 0;
        if (vertices) {
            count = view.byteLength / size;
            encoded.resize(meshopt_encodeVertexBufferBound(count, size));
            encoded.resize(meshopt_encodeVertexBuffer(encoded.data(), encoded.size(), bytes,
                                                      count, size));
        } else if (indices) {
            // The index type: the one accessor on the view says it.
            for (const tinygltf::Accessor& accessor : model->accessors)
                if (accessor.bufferView == int(k))
                    stride = size_t(
                        tinygltf::GetComponentSizeInBytes(uint32_t(accessor.componentType)));
            count = view.byteLength / stride;
            std::vector<unsigned int> numbers(count);
            uint32_t largest = 0;
            for (size_t c = 0; c < count; ++c) {
                uint32_t number = 0;
                if (stride == 2) {
                    uint16_t value;
                    std::memcpy(&value, bytes + 2 * c, 2);
                    number = value;
                } else {
                    std::memcpy(&number, bytes + 4 * c, 4);
                }
                numbers[c] = number;
                largest = std::max(largest, number);
            }
            encoded.resize(meshopt_encodeIndexBufferBound(count, size_t(largest) + 1));
            encoded.resize(
                meshopt_encodeIndexBuffer(encoded.data(), encoded.size(), numbers.data(), count));
        }
        // The extension's numbers are JSON integers, which tinygltf holds in an int.
        if (old.size() > uint64_t(INT32_MAX) || fallback > uint64_t(INT32_MAX) - view.byteLength)
            return false;
        int part = 0;
        const std::vector<unsigned char>& kept =
            vertices || indices ? encoded : std::vector<unsigned char>(bytes, bytes + view.byteLength);
        unsigned char* const to = append_part(model, kept.size(), 0, &part);
        if (!to) return false;
        std::memcpy(to, kept.data(), kept.size());
        // append_part added a view for the copy: its place is all this one needs of it.
        const size_t offset = model->bufferViews.back().byteOffset;
        model->bufferViews.pop_back();
        tinygltf::BufferView& same = model->bufferViews[k];
        if (!(vertices || indices)) {
            same.byteOffset = offset;
            continue;
        }
        Value::Object compression{{"buffer", Value(0)},
                                  {"byteOffset", Value(int(offset))},
                                  {"byteLength", Value(int(kept.size()))},
                                  {"byteStride", Value(int(stride))},
                                  {"count", Value(int(count))},
                                  {"mode", Value(std::string(vertices ? "ATTRIBUTES" : "TRIANGLES"))}};
        same.extensions[EXTENSION] = Value(compression);
        same.buffer = 1;
        fallback = (fallback + 3) & ~uint64_t(3);
        same.byteOffset = size_t(fallback);
        fallback += same.byteLength;
    }
    model->buffers.resize(2);
    model->extensionsUsed.push_back(EXTENSION);
    model->extensionsRequired.push_back(EXTENSION);
    return true;
}

#else

bool have_compression() { return false; }

bool compress_streams(tinygltf::Model*) { return false; }

#endif
