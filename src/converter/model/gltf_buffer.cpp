#include "gltf_buffer.h"

#include "page_faults.h"

#include <algorithm>
#include <cstring>

namespace {

// A .glb file states its whole length in 32 bits; the JSON part needs room beside the binary.
constexpr uint64_t LARGEST_BINARY = 0xFFFFFFFFull - (uint64_t(256) << 20);

// Appends a buffer view of `bytes` bytes of buffer 0 of `model` for `target`, after the
// buffer's first `length` bytes padded to a multiple of 4; sets `*view` to its index and
// returns its offset, or returns -1, appending nothing, when the buffer would be too long.
int64_t append_view(tinygltf::Model* model, uint64_t length, uint64_t bytes, int target,
                    int* view)
{
    // Every accessor's components are at most 4 bytes, so 4-byte alignment serves them all.
    const uint64_t offset = (length + 3) & ~uint64_t(3);
    if (offset + bytes > LARGEST_BINARY) return -1;
    tinygltf::BufferView part;
    part.buffer = 0;
    part.byteOffset = size_t(offset);
    part.byteLength = size_t(bytes);
    part.target = target;
    model->bufferViews.push_back(part);
    *view = int(model->bufferViews.size() - 1);
    return int64_t(offset);
}

}  // namespace

unsigned char* append_part(tinygltf::Model* model, uint64_t bytes, int target, int* view)
{
    if (model->buffers.empty()) model->buffers.resize(1);
    std::vector<unsigned char>& data = model->buffers[0].data;
    const int64_t offset = append_view(model, data.size(), bytes, target, view);
    if (offset < 0) return nullptr;
    data.resize(size_t(uint64_t(offset) + bytes));
    return data.data() + offset;
}

bool append_unfilled_part(tinygltf::Model* model, uint64_t* length, uint64_t bytes, int target,
                          int* view)
{
    if (model->buffers.empty()) model->buffers.resize(1);
    const int64_t offset = append_view(model, *length, bytes, target, view);
    if (offset < 0) return false;
    *length = uint64_t(offset) + bytes;
    return true;
}

int append_bytes(tinygltf::Model* model, const unsigned char* part, size_t size, int target)
{
    int view = 0;
    unsigned char* const to = append_part(model, size, target, &view);
    if (!to) return -1;
    if (size != 0) std::memcpy(to, part, size);
    return view;
}

unsigned char* add_part(tinygltf::Model* model, uint64_t bytes, int target, int* view)
{
    if (bytes > LARGEST_BINARY) return nullptr;
    model->buffers.emplace_back();
    model->buffers.back().data.resize(size_t(bytes));
    tinygltf::BufferView part;
    part.buffer = int(model->buffers.size() - 1);
    part.byteLength = size_t(bytes);
    part.target = target;
    model->bufferViews.push_back(part);
    *view = int(model->bufferViews.size() - 1);
    return model->buffers.back().data.data();
}

void reserve_parts(tinygltf::Model* model, uint64_t bytes)
{
    if (bytes == 0) return;  // a model without parts has no buffer
    if (model->buffers.empty()) model->buffers.resize(1);
    std::vector<unsigned char>& data = model->buffers[0].data;
    data.reserve(size_t(std::min(bytes, LARGEST_BINARY)));
    // The few megabytes of a small picture's full mesh are then a few page faults instead of
    // a thousand, a tenth of its conversion.
    advise_huge_pages(data.data(), data.capacity());
}

int add_accessor(tinygltf::Model* model, int view, int component_type, int type, uint64_t count)
{
    tinygltf::Accessor accessor;
    accessor.bufferView = view;
    accessor.componentType = component_type;
    accessor.type = type;
    accessor.count = size_t(count);
    model->accessors.push_back(accessor);
    return int(model->accessors.size() - 1);
}
