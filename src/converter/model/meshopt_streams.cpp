#include "meshopt_streams.h"

#include "gltf_buffer.h"
#include "octahedral_normals.h"
#include "stream_layout.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#ifdef VORN_HAVE_MESHOPTIMIZER
#include "meshopt_library.h"
#endif

uint64_t fallback_length(const tinygltf::Model& model)
{
    uint64_t end = 0;
    for (const tinygltf::BufferView& view : model.bufferViews)
        if (view.buffer == 1) end = std::max(end, uint64_t(view.byteOffset + view.byteLength));
    return end;
}

#ifdef VORN_HAVE_MESHOPTIMIZER

namespace {

constexpr const char* EXTENSION = "EXT_meshopt_compression";

// The `count` indices of `size` bytes (2 or 4) each at `at`, as numbers.
std::vector<unsigned int> index_numbers(const unsigned char* at, size_t count, size_t size)
{
    std::vector<unsigned int> numbers(count);
    for (size_t k = 0; k < count; ++k) {
        if (size == 2) {
            uint16_t value;
            std::memcpy(&value, at + 2 * k, 2);
            numbers[k] = value;
        } else {
            std::memcpy(&numbers[k], at + 4 * k, 4);
        }
    }
    return numbers;
}

// The triangles of `indices` (three corners each, below `vertex_count`) in the order of a walk
// from each triangle to one that shares an edge with it or with one of the few before it, the
// one that comes first in a sweep by least corner; where none does, on to the first in the
// sweep not yet taken. On a grid in row order the walk runs along the rows, and each
// triangle shares an edge and all but one corner with the triangles just before it.
std::vector<unsigned int> walk_triangles(const std::vector<unsigned int>& indices,
                                         size_t vertex_count)
{
    const size_t count = indices.size() / 3;
    // The triangles at each vertex, as offsets into `around`.
    std::vector<uint32_t> first(vertex_count + 1, 0), around(indices.size());
    for (const unsigned int corner : indices) ++first[corner + 1];
    for (size_t v = 0; v < vertex_count; ++v) first[v + 1] += first[v];
    {
        std::vector<uint32_t> filled(first.begin(), first.end() - 1);
        for (size_t k = 0; k < indices.size(); ++k) around[filled[indices[k]]++] = uint32_t(k / 3);
    }
    // The sweep: the triangles by least corner, in their order where that is one (a counting
    // sort over the vertices).
    std::vector<uint32_t> sweep(count), rank(count), start(vertex_count + 1, 0);
    const auto least = [&](size_t t) {
        return std::min({indices[3 * t], indices[3 * t + 1], indices[3 * t + 2]});
    };
    for (size_t t = 0; t < count; ++t) ++start[least(t) + 1];
    for (size_t v = 0; v < vertex_count; ++v) start[v + 1] += start[v];
    for (uint32_t t = 0; t < count; ++t) sweep[start[least(t)]++] = t;
    for (uint32_t k = 0; k < count; ++k) rank[sweep[k]] = k;
    // The triangle across each edge (corner e to corner e + 1) of each triangle, or `count`.
    const uint32_t none = uint32_t(count);
    std::vector<uint32_t> across(indices.size(), none);
    for (size_t t = 0; t < count; ++t)
        for (int e = 0; e < 3; ++e) {
            const unsigned a = indices[3 * t + size_t(e)], b = indices[3 * t + size_t(e + 1) % 3];
            for (uint32_t k = first[a]; k < first[a + 1]; ++k) {
                const uint32_t u = around[k];
                const unsigned* const c = &indices[3 * size_t(u)];
                if (u != t && (c[0] == b || c[1] == b || c[2] == b)) {
                    across[3 * t + size_t(e)] = u;
                    break;
                }
            }
        }
    std::vector<uint8_t> taken(count, 0);
    constexpr size_t RECENT = 8;
    uint32_t recent[RECENT];
    size_t recent_count = 0, next_in_sweep = 0;
    std::vector<unsigned int> walked;
    walked.reserve(indices.size());
    for (size_t step = 0; step < count; ++step) {
        uint32_t best = none;
        for (size_t r = 0; r < std::min(recent_count, RECENT); ++r)
            for (int e = 0; e < 3; ++e) {
                const uint32_t u = across[3 * size_t(recent[r]) + size_t(e)];
                if (u != none && !taken[u] && (best == none || rank[u] < rank[best])) best = u;
            }
        if (best == none) {
            while (taken[sweep[next_in_sweep]]) ++next_in_sweep;
            best = sweep[next_in_sweep];
        }
        taken[best] = 1;
        recent[recent_count++ % RECENT] = best;
        walked.insert(walked.end(), &indices[3 * size_t(best)], &indices[3 * size_t(best) + 3]);
    }
    return walked;
}

// Puts the triangles of `primitive` in the order that keeps the most of them sharing an edge
// and a vertex with the triangles just before (what the index codec stores in a byte each)
// and numbers its vertices in the order the triangles first use them (what keeps the vertex
// codec's deltas small and the index codec's new vertices the next number). The bytes in
// `bytes` change; the triangles and each vertex's values do not.
// Precondition: an accessor that other primitives read too holds one value (a flat frame), which
// the reordering leaves as it is; indices of 2 or 4 bytes.
void reorder_for_codecs(const MeshoptLibrary& meshopt, const tinygltf::Model& model,
                        const tinygltf::Primitive& primitive, std::vector<unsigned char>* bytes)
{
    const tinygltf::Accessor& index_accessor = model.accessors[size_t(primitive.indices)];
    const size_t vertex_count =
        model.accessors[size_t(primitive.attributes.at("POSITION"))].count;
    std::vector<unsigned int> indices = index_numbers(accessor_elements(model, index_accessor, bytes),
                                                      index_accessor.count,
                                                      element_size(index_accessor));
    indices = walk_triangles(indices, vertex_count);
    std::vector<unsigned int> remap(vertex_count);
    meshopt.optimizeVertexFetchRemap(remap.data(), indices.data(), indices.size(), vertex_count);
    meshopt.remapIndexBuffer(indices.data(), indices.data(), indices.size(), remap.data());
    std::vector<int> done;  // two attributes may read one accessor
    for (const auto& [name, number] : primitive.attributes) {
        if (std::find(done.begin(), done.end(), number) != done.end()) continue;
        done.push_back(number);
        const tinygltf::Accessor& accessor = model.accessors[size_t(number)];
        meshopt.remapVertexBuffer(accessor_elements(model, accessor, bytes),
                                  accessor_elements(model, accessor, bytes), vertex_count,
                                  element_stride(model, accessor), remap.data());
    }
    unsigned char* const to = accessor_elements(model, index_accessor, bytes);
    for (size_t k = 0; k < indices.size(); ++k) {
        if (element_size(index_accessor) == 2) {
            const uint16_t value = uint16_t(indices[k]);
            std::memcpy(to + 2 * k, &value, 2);
        } else {
            std::memcpy(to + 4 * k, &indices[k], 4);
        }
    }
}

// True when the elements of `stride` bytes in `joined` are all the same.
bool one_element(const std::vector<unsigned char>& joined, size_t stride)
{
    for (size_t k = stride; k < joined.size(); k += stride)
        if (std::memcmp(&joined[k], joined.data(), stride) != 0) return false;
    return true;
}

// The octahedral filter's input for the normals `joined` (4 bytes each, the fourth kept), when
// every one of them is a result of the filter; else empty.
std::vector<unsigned char> octahedral_input(const std::vector<unsigned char>& joined)
{
    std::vector<unsigned char> input(joined);
    OctahedralResults results;
    for (size_t k = 0; k < joined.size(); k += 4) {
        int8_t normal[3], source[3];
        std::memcpy(normal, &joined[k], 3);
        if (!octahedral_source(&results, normal, source)) return {};
        std::memcpy(&input[k], source, 3);
    }
    return input;
}

// `joined` encoded with the codec of its stream: the index codec for indices, else the vertex
// codec, on normals through the octahedral filter when `filtered` (which is then the filter's
// input).
std::vector<unsigned char> encode_stream(const MeshoptLibrary& meshopt, const Stream& stream,
                                         const std::vector<unsigned char>& joined,
                                         const std::vector<unsigned char>& filtered)
{
    const size_t count = joined.size() / stream.stride;
    std::vector<unsigned char> encoded;
    const std::vector<unsigned char>& values = filtered.empty() ? joined : filtered;
    if (stream.indices) {
        const std::vector<unsigned int> numbers = index_numbers(joined.data(), count, stream.stride);
        const unsigned int largest =
            numbers.empty() ? 0 : *std::max_element(numbers.begin(), numbers.end());
        encoded.resize(meshopt.encodeIndexBufferBound(count, size_t(largest) + 1));
        encoded.resize(
            meshopt.encodeIndexBuffer(encoded.data(), encoded.size(), numbers.data(), count));
    } else {
        encoded.resize(meshopt.encodeVertexBufferBound(count, stream.stride));
        encoded.resize(meshopt.encodeVertexBuffer(encoded.data(), encoded.size(), values.data(),
                                                  count, stream.stride));
    }
    return encoded;
}

}  // namespace

bool have_compression() { return true; }

bool load_compression(std::string* why) { return meshopt_library(why) != nullptr; }

bool compress_streams(tinygltf::Model* model)
{
    using Value = tinygltf::Value;
    std::string unused;  // loaded already: see the precondition
    const MeshoptLibrary& meshopt = *meshopt_library(&unused);
    // The codecs' first versions, which every decoder of the extension reads.
    meshopt.encodeVertexVersion(0);
    meshopt.encodeIndexVersion(1);
    // A terrain without a triangle has no buffer: nothing to compress.
    if (model->buffers.empty()) return true;
    std::vector<unsigned char> old = std::move(model->buffers[0].data);
    const std::vector<tinygltf::BufferView> old_views = std::move(model->bufferViews);
    model->buffers[0].data.clear();
    model->bufferViews = old_views;  // read through while the streams are gathered
    // The extension's numbers are JSON integers, which tinygltf holds in an int.
    if (old.size() > uint64_t(INT32_MAX)) return false;
    for (const tinygltf::Mesh& mesh : model->meshes)
        for (const tinygltf::Primitive& primitive : mesh.primitives)
            reorder_for_codecs(meshopt, *model, primitive, &old);
    const std::vector<Stream> streams = group_streams(*model);
    std::vector<std::vector<unsigned char>> joined;
    for (const Stream& stream : streams) joined.push_back(join_stream(model, stream, &old));

    // The views that are no stream (the pictures) keep their bytes, in their order.
    model->bufferViews.clear();
    std::vector<int> moved(old_views.size(), -1);
    for (size_t k = 0; k < old_views.size(); ++k) {
        const tinygltf::BufferView& view = old_views[k];
        if (view.target != 0) continue;
        moved[k] = append_bytes(model, old.data() + view.byteOffset, view.byteLength, 0);
        if (moved[k] < 0) return false;
    }
    for (tinygltf::Image& image : model->images)
        if (image.bufferView >= 0) image.bufferView = moved[size_t(image.bufferView)];

    uint64_t fallback = 0;
    for (size_t s = 0; s < streams.size(); ++s) {
        const Stream& stream = streams[s];
        // Normals that vary (a full mesh's) through the filter; one normal stored once as it is.
        const std::vector<unsigned char> filtered =
            stream.normals && !one_element(joined[s], stream.stride) ? octahedral_input(joined[s])
                                                                     : std::vector<unsigned char>();
        const std::vector<unsigned char> encoded = encode_stream(meshopt, stream, joined[s], filtered);
        const int target = stream.indices ? TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER
                                          : TINYGLTF_TARGET_ARRAY_BUFFER;
        const int view = append_bytes(model, encoded.data(), encoded.size(), target);
        if (view < 0 || fallback > uint64_t(INT32_MAX) - joined[s].size()) return false;
        tinygltf::BufferView& part = model->bufferViews[size_t(view)];
        Value::Object compression{
            {"buffer", Value(0)},
            {"byteOffset", Value(int(part.byteOffset))},
            {"byteLength", Value(int(encoded.size()))},
            {"byteStride", Value(int(stream.stride))},
            {"count", Value(int(joined[s].size() / stream.stride))},
            {"mode", Value(std::string(stream.indices ? "TRIANGLES" : "ATTRIBUTES"))}};
        if (!filtered.empty()) compression["filter"] = Value(std::string("OCTAHEDRAL"));
        part.extensions[EXTENSION] = Value(compression);
        part.buffer = 1;
        part.byteOffset = size_t(fallback);
        part.byteLength = joined[s].size();
        if (!stream.indices) part.byteStride = stream.stride;
        fallback = (fallback + joined[s].size() + 3) & ~uint64_t(3);
        for (const int number : stream.accessors) model->accessors[size_t(number)].bufferView = view;
    }
    model->buffers.resize(2);
    model->extensionsUsed.push_back(EXTENSION);
    model->extensionsRequired.push_back(EXTENSION);
    return true;
}

#else

bool have_compression() { return false; }

bool load_compression(std::string* why)
{
    *why = "this build has no meshoptimizer";
    return false;
}

bool compress_streams(tinygltf::Model*) { return false; }

#endif
