// The binary buffer of a model of one plain full grid room, left unfilled when the model is
// built and made as it is written, block by block through one small block: a small picture's
// few megabytes of buffer are then never held at all, and on a system that maps fresh memory
// slowly (a virtual machine: about 0.6 ms a MiB) their first touch took longer than making
// them. The bytes are those that build_model would have put in the buffer.
#pragma once

#include "terrain.h"
#include "vertex_normals.h"
#include "vertex_numbers.h"

#include <tiny_gltf.h>

#include <cstdint>
#include <functional>
#include <vector>

// Which stream of the room a part of the buffer holds.
enum class UnfilledStream { POSITION, NORMAL, COLOR, TEXCOORD, INDICES };

// One part of the buffer: its stream, where it begins and how long it is.
struct UnfilledPart {
    UnfilledStream stream;
    uint64_t offset;
    uint64_t length;
};

// The buffer of `length` bytes, its parts in increasing order of offset (zeros pad the gaps
// between them), and what they are made from: the room `room` of `terrain`, its vertices
// numbered by `numbers`, its normals from `normals` (row by row when `by_rows`), its indices of
// glTF component type `index_type`. `in_use` is false until build_model leaves the buffer to
// this record. Precondition of its use: terrain, room and normals outlive it unchanged.
struct UnfilledBinary {
    bool in_use = false;
    uint64_t length = 0;
    std::vector<UnfilledPart> parts;
    const Terrain* terrain = nullptr;
    const TerrainRoom* room = nullptr;
    const TerrainNormals* normals = nullptr;
    VertexNumbers numbers;
    bool by_rows = false;
    int index_type = 0;
};

// Calls put(bytes, count) with the buffer's bytes of `binary`, in order, a block at a time;
// stops, returning false, when put does.
bool put_unfilled_binary(const UnfilledBinary& binary,
                         const std::function<bool(const unsigned char*, size_t)>& put);

// Fills buffer 0 of `model` with the bytes of `binary`, as build_model would have, for a stage
// that wants them in memory; does nothing unless binary->in_use, which it then sets false.
// Precondition: `binary` is the record build_model left for `model`.
void fill_unfilled_binary(tinygltf::Model* model, UnfilledBinary* binary);
