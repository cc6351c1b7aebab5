/*
 * Gathers the accessors of a glTF model into streams by attribute name, stride and component type,
 * then packs each stream's elements end to end. Grouping comes first and reads strides from the
 * buffer views as they stand. Joining then copies elements out through each accessor's current
 * view and byte offset, and only afterwards rewrites these to point into the packed bytes. One
 * path packs a single stream into a vector for the caller; the other rebuilds the whole model into
 * buffer 0, freeing source buffers as it goes. Vertex streams whose elements are all identical
 * shrink to one shared run.
 */
#include "stream_layout.h"

#include "gltf_buffer.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

size_t element_size(const tinygltf::Accessor& accessor)
{
    return size_t(tinygltf::GetComponentSizeInBytes(uint32_t(accessor.componentType)) *
                  tinygltf::GetNumComponentsInType(uint32_t(accessor.type)));
}

size_t element_stride(const tinygltf::Model& model, const tinygltf::Accessor& accessor)
{
    const size_t stride = model.bufferViews[size_t(accessor.bufferView)].byteStride;
    // In glTF a byteStride of 0 means tightly packed elements. Three signed bytes padded to 4 have
    // a size of 3 but a stride of 4, so code that steps through elements needs this value and not
    // the size.
    return stride != 0 ? stride : element_size(accessor);
}

unsigned char* accessor_elements(const tinygltf::Model& model, const tinygltf::Accessor& accessor,
                                 std::vector<unsigned char>* bytes)
{
    // The result points into `bytes` itself, so it holds only until that vector is resized or
    // swapped away.
    return bytes->data() + model.bufferViews[size_t(accessor.bufferView)].byteOffset +
           accessor.byteOffset;
}

namespace {

// Where the elements of `accessor` begin in `buffers`, the bytes of the model's buffers.
unsigned char* elements_in(const tinygltf::Model& model, const tinygltf::Accessor& accessor,
                           std::vector<tinygltf::Buffer>* buffers)
{
    const tinygltf::BufferView& view = model.bufferViews[size_t(accessor.bufferView)];
    return (*buffers)[size_t(view.buffer)].data.data() + view.byteOffset + accessor.byteOffset;
}

}  // namespace

std::vector<Stream> group_streams(const tinygltf::Model& model)
{
    std::vector<Stream> streams;
    std::map<std::string, size_t> found;
    std::vector<bool> grouped(model.accessors.size(), false);  // two attributes may read one
    const auto add = [&](const std::string& name, int number, bool indices) {
        if (grouped[size_t(number)]) return;
        grouped[size_t(number)] = true;
        const tinygltf::Accessor& accessor = model.accessors[size_t(number)];
        const size_t size = element_stride(model, accessor);
        // Floats of three components under POSITION give "POSITION 12 5126". Rooms with 16-bit and
        // with 32-bit indices get different keys, as one view's elements must share a stride.
        const std::string key = name + " " + std::to_string(size) + " " +
                                std::to_string(accessor.componentType);
        // An existing key keeps its stream's number and a new one gets the number of the stream
        // pushed next, so `at->second` is right in both cases.
        const auto [at, fresh] = found.emplace(key, streams.size());
        if (fresh)
            streams.push_back(Stream{indices, size, {},
                                     name == "NORMAL" && size == 4 &&
                                         accessor.componentType == TINYGLTF_COMPONENT_TYPE_BYTE});
        streams[at->second].accessors.push_back(number);
    };
    for (const tinygltf::Mesh& mesh : model.meshes)
        for (const tinygltf::Primitive& primitive : mesh.primitives) {
            for (const auto& [name, number] : primitive.attributes) add(name, number, false);
            // Every primitive must have indices: the -1 of one without them would be taken as an
            // accessor number. The empty name keeps indices apart from the named attributes.
            add("", primitive.indices, true);
        }
    // In the order the accessors were made, as a model of one room has them (see new_part in
    // gltf_model.cpp).
    std::stable_sort(streams.begin(), streams.end(), [](const Stream& a, const Stream& b) {
        return a.accessors[0] < b.accessors[0];
    });
    return streams;
}

namespace {

// True when every element of every accessor of `stream` has the same bytes.
bool constant_stream(const tinygltf::Model& model, const Stream& stream,
                     std::vector<tinygltf::Buffer>* buffers)
{
    const unsigned char* first = nullptr;
    for (const int number : stream.accessors) {
        const tinygltf::Accessor& accessor = model.accessors[size_t(number)];
        const unsigned char* const at = elements_in(model, accessor, buffers);
        if (!first) first = at;
        // The comparison spans the whole stride, so padding bytes count too. The first difference
        // ends the search, which keeps the test cheap for most varied streams.
        for (size_t k = 0; k < accessor.count; ++k)
            if (std::memcmp(at + k * stream.stride, first, stream.stride) != 0) return false;
    }
    return true;
}

// join_stream of the elements in `buffers`, the bytes of the model's buffers.
std::vector<unsigned char> join_stream_in(tinygltf::Model* model, const Stream& stream,
                                          std::vector<tinygltf::Buffer>* buffers)
{
    std::vector<unsigned char> joined;
    if (!stream.indices && constant_stream(*model, stream, buffers)) {
        size_t longest = 0;
        for (const int number : stream.accessors)
            longest = std::max(longest, model->accessors[size_t(number)].count);
        const unsigned char* const first =
            elements_in(*model, model->accessors[size_t(stream.accessors[0])], buffers);
        // For rooms of 10, 40 and 25 equal elements of 4 bytes, this writes 40 * 4 = 160 bytes;
        // each accessor then reads its own count from offset 0.
        for (size_t k = 0; k < longest; ++k) joined.insert(joined.end(), first, first + stream.stride);
        for (const int number : stream.accessors) model->accessors[size_t(number)].byteOffset = 0;
        return joined;
    }
    for (const int number : stream.accessors) {
        tinygltf::Accessor& accessor = model->accessors[size_t(number)];
        // Found before byteOffset is overwritten below, because the address depends on the old
        // offset. With counts 10 and 40 and a stride of 12, the new offsets are 0 and 120.
        const unsigned char* const at = elements_in(*model, accessor, buffers);
        const size_t offset = joined.size();
        joined.insert(joined.end(), at, at + accessor.count * stream.stride);
        accessor.byteOffset = offset;
    }
    return joined;
}

}  // namespace

std::vector<unsigned char> join_stream(tinygltf::Model* model, const Stream& stream,
                                       std::vector<unsigned char>* bytes)
{
    // The caller's bytes are lent to a one-element buffer list by swapping, without a copy, and
    // swapped back after the join. Every view read here must therefore name buffer 0.
    std::vector<tinygltf::Buffer> buffers(1);
    buffers[0].data.swap(*bytes);
    std::vector<unsigned char> joined = join_stream_in(model, stream, &buffers);
    buffers[0].data.swap(*bytes);
    return joined;
}

bool join_streams(tinygltf::Model* model)
{
    if (model->bufferViews.empty()) return true;  // no triangle, no picture: nothing to lay out
    if (model->buffers.size() == 1) {
        // The parts of one room, laid out as they were made (new_part in gltf_model.cpp), or
        // of one part: each stream is its one part already, and wants only the stride.
        for (const Stream& stream : group_streams(*model))
            if (!stream.indices)
                for (const int number : stream.accessors)
                    model->bufferViews[size_t(model->accessors[size_t(number)].bufferView)]
                        .byteStride = stream.stride;
        return true;
    }
    // From here the old views' buffer numbers refer to `parts`, while views appended below refer
    // to the model's new buffer 0.
    std::vector<tinygltf::Buffer> parts = std::move(model->buffers);
    model->buffers.assign(1, tinygltf::Buffer{});
    uint64_t total = 0;
    // Each view's start is rounded up to a multiple of 4: views of 5 and 8 bytes need 8 + 8 = 16.
    for (const tinygltf::BufferView& view : model->bufferViews)
        total = ((total + 3) & ~uint64_t(3)) + view.byteLength;
    reserve_parts(model, total);
    // Each part's bytes go as soon as they are in buffer 0, so that the parts and the buffer
    // together hold little more than the buffer.
    const auto release = [&parts](const tinygltf::BufferView& view) {
        // Swapping with an empty vector gives the memory back, which clear() would not. The whole
        // buffer goes, so no other view still to be read may share it.
        std::vector<unsigned char>().swap(parts[size_t(view.buffer)].data);
    };
    // The new views go after the parts', which the accessors read through until their stream
    // is joined; then the parts' go.
    const size_t part_views = model->bufferViews.size();
    std::vector<int> moved(part_views, -1);
    for (size_t k = 0; k < part_views; ++k) {
        // A copy, not a reference: append_bytes adds to bufferViews, which may move its elements.
        const tinygltf::BufferView view = model->bufferViews[k];
        if (view.target != 0) continue;
        moved[k] = append_bytes(model, parts[size_t(view.buffer)].data.data() + view.byteOffset,
                                view.byteLength, 0);
        if (moved[k] < 0) return false;
        release(view);
    }
    // The grouping is made once, before the loop body changes any accessor, so all strides come
    // from the parts' views.
    for (const Stream& stream : group_streams(*model)) {
        const int target =
            stream.indices ? TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER : TINYGLTF_TARGET_ARRAY_BUFFER;
        int view = -1;
        if (!stream.indices && constant_stream(*model, stream, &parts)) {
            const std::vector<unsigned char> joined = join_stream_in(model, stream, &parts);
            view = append_bytes(model, joined.data(), joined.size(), target);
            // The accessors still name their old views here; bufferView changes only after both
            // branches, so that release finds the right part.
            for (const int number : stream.accessors)
                release(model->bufferViews[size_t(model->accessors[size_t(number)].bufferView)]);
        } else {
            // Straight into buffer 0, part by part: no copy of the whole stream on the side.
            uint64_t size = 0;
            for (const int number : stream.accessors)
                size += model->accessors[size_t(number)].count * stream.stride;
            unsigned char* const to = append_part(model, size, target, &view);
            if (!to) return false;
            size_t offset = 0;
            for (const int number : stream.accessors) {
                tinygltf::Accessor& accessor = model->accessors[size_t(number)];
                const size_t length = accessor.count * stream.stride;
                // An empty part may have a null data pointer, which memcpy must not be given even
                // for a length of 0.
                if (length != 0) std::memcpy(to + offset, elements_in(*model, accessor, &parts), length);
                release(model->bufferViews[size_t(accessor.bufferView)]);
                accessor.byteOffset = offset;
                offset += length;
            }
        }
        if (view < 0) return false;
        // Index views get no stride, as glTF allows byteStride only on vertex attribute data.
        if (!stream.indices) model->bufferViews[size_t(view)].byteStride = stream.stride;
        for (const int number : stream.accessors) model->accessors[size_t(number)].bufferView = view;
    }
    model->bufferViews.erase(model->bufferViews.begin(),
                             model->bufferViews.begin() + long(part_views));
    // With 7 part views, one of them a picture, the picture's new view 7 becomes 0 and the first
    // stream's view 8 becomes 1. An accessor that no stream had taken would end up with a wrong
    // number.
    for (tinygltf::Accessor& accessor : model->accessors) accessor.bufferView -= int(part_views);
    // Images without a buffer view hold -1 and are passed over; the others go through `moved`,
    // which has an entry only for views of target 0.
    for (tinygltf::Image& image : model->images)
        if (image.bufferView >= 0) image.bufferView = moved[size_t(image.bufferView)] - int(part_views);
    return true;
}
