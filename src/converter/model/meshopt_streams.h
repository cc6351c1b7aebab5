// --compress: the model's vertex and index streams encoded under glTF's
// EXT_meshopt_compression, with meshoptimizer's codecs. The streams' uncompressed layout moves
// to a second buffer that holds no bytes (the extension's fallback buffer); the .glb's binary
// chunk holds the encoded streams and the parts left as they are (the pictures). Readers that
// lack the extension cannot read such a file, so the extension is required.
#pragma once

#include <tiny_gltf.h>

#include <string>

// True when this build has meshoptimizer, and so --compress.
bool have_compression();

// Loads meshoptimizer's shared library, which compress_streams calls (see meshopt_library.h);
// false with `why` set, naming the library and the loader's reason, when it cannot.
// Precondition: `why` is valid.
bool load_compression(std::string* why);

// Encodes every vertex stream (a buffer view of target ARRAY_BUFFER) of `model` in the
// extension's ATTRIBUTES mode and every index stream (ELEMENT_ARRAY_BUFFER) in its TRIANGLES
// mode, and rebuilds buffer 0. Returns false when the result would not fit in one .glb file.
// Precondition: load_compression() succeeded; `model` has the one buffer that build_model makes, its
// vertex streams' elements of at most 256 bytes, each a multiple of 4, and its indices of 2
// or 4 bytes, three a triangle.
bool compress_streams(tinygltf::Model* model);

// The byte length of the fallback buffer of a model that compress_streams compressed: the end
// of the last buffer view in it; 0 when the model has none.
uint64_t fallback_length(const tinygltf::Model& model);
