// The one binary buffer of a .glb file, built part by part: each part's place is taken from the
// buffer's size right before the part is appended, so that no earlier pass has to agree with it.
// While a model is built, each part is a buffer of its own (add_part), which join_streams (see
// stream_layout.h) then lays out in buffer 0.
#pragma once

#include <tiny_gltf.h>

#include <cstdint>

// Appends a part of `bytes` bytes to buffer 0 of `model` (made when missing), after padding the
// buffer to a multiple of 4 bytes, and a buffer view of it for `target` (0 for none). Sets
// `*view` to the view's index and returns where the part's bytes begin, for the caller to fill
// before its next append. Returns nullptr, and appends nothing, when the buffer would grow
// beyond what one .glb file can hold.
unsigned char* append_part(tinygltf::Model* model, uint64_t bytes, int target, int* view);

// Appends a part of `bytes` bytes to buffer 0 of `model` (made when missing) as append_part
// does, but its bytes to come elsewhere (see unfilled_binary.h): the buffer's bytes stay as they
// are, and `*length`, the length that the buffer has with its parts so far, grows instead of
// the buffer. False, appending nothing, when the buffer would grow beyond what one .glb file
// can hold.
bool append_unfilled_part(tinygltf::Model* model, uint64_t* length, uint64_t bytes, int target,
                          int* view);

// Appends a copy of the `size` bytes at `part` as append_part does; the view's index, or -1
// when the buffer is full.
int append_bytes(tinygltf::Model* model, const unsigned char* part, size_t size, int target);

// Adds a part of `bytes` bytes, zeros, as a buffer of its own in `model`, and a buffer view of
// all of it for `target` (0 for none). Sets `*view` to the view's index and returns where the
// part's bytes begin, for the caller to fill before its next add. Returns nullptr, and adds
// nothing, when the part alone would be larger than one .glb file can hold.
unsigned char* add_part(tinygltf::Model* model, uint64_t bytes, int target, int* view);

// Makes room in buffer 0 of `model` (made when missing, unless `bytes` is 0) for `bytes` bytes
// in all, so that appending parts up to that size moves none of them: a part moved is a copy
// of all before it, and pages of a new block to fault in. Room never filled costs address
// space alone.
void reserve_parts(tinygltf::Model* model, uint64_t bytes);

// Adds an accessor of `count` elements of `type` and `component_type` over all of view `view`;
// returns its index.
int add_accessor(tinygltf::Model* model, int view, int component_type, int type, uint64_t count);
