// The layout of a model's vertex and index streams in its buffer: the elements of one kind of
// stream over all rooms (one attribute, or the indices, of one element size and component
// type) lie one after another in one buffer view, which the rooms' accessors read at their
// byte offsets, so that a room costs no buffer view of its own.
#pragma once

#include <tiny_gltf.h>

#include <cstddef>
#include <vector>

// The bytes of one element of `accessor`.
size_t element_size(const tinygltf::Accessor& accessor);

// The bytes from one element of `accessor` to the next: its view's stride, else its size.
size_t element_stride(const tinygltf::Model& model, const tinygltf::Accessor& accessor);

// Where the elements of `accessor` begin in `bytes`, the bytes of its view's buffer.
unsigned char* accessor_elements(const tinygltf::Model& model, const tinygltf::Accessor& accessor,
                                 std::vector<unsigned char>* bytes);

// The accessors of one kind of stream over all rooms, in room order, and their elements' size.
struct Stream {
    bool indices = false;
    size_t stride = 0;
    std::vector<int> accessors;
    bool normals = false;  // NORMAL as normalized signed bytes, 4 an element
};

// The streams of `model`'s primitives, in the order in which their first accessors were made;
// an accessor that two attributes read is in the stream of the first.
std::vector<Stream> group_streams(const tinygltf::Model& model);

// The bytes of `stream` as one buffer view: its accessors' elements one after another, or,
// when every element is the same, the longest accessor's alone, which all of them read. Sets
// each accessor's byteOffset in the view (its bufferView is set by the caller). `bytes` is
// buffer 0 as build_model made it.
std::vector<unsigned char> join_stream(tinygltf::Model* model, const Stream& stream,
                                       std::vector<unsigned char>* bytes);

// Lays out the streams of `model`, whose accessors each have a buffer view of their own in
// buffer 0, as one buffer view a stream, after the views that are no stream (the pictures),
// which keep their bytes and their order. A vertex stream's view has the elements' size as
// its byteStride, which glTF requires of a view that several accessors read. Returns false,
// the model then of no use, when the buffer would outgrow a .glb file. Precondition: every
// accessor is read by a primitive.
bool join_streams(tinygltf::Model* model);
