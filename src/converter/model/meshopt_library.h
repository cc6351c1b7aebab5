// meshoptimizer's shared library, loaded when --compress is asked for rather than linked: a
// program linked to it needs the shared C++ runtime too, and every run, --compress or not,
// would pay for loading both.
#pragma once

#include <meshoptimizer.h>

#include <cstddef>
#include <string>

// The types of the three functions that the header overloads with templates for other index
// types, which decltype cannot tell apart; meshopt_library.cpp checks each against the
// header's own declaration.
using OptimizeVertexFetchRemap = size_t (*)(unsigned int*, const unsigned int*, size_t, size_t);
using RemapIndexBuffer = void (*)(unsigned int*, const unsigned int*, size_t,
                                  const unsigned int*);
using EncodeIndexBuffer = size_t (*)(unsigned char*, size_t, const unsigned int*, size_t);

// The functions of meshoptimizer that --compress calls, typed as its header declares them.
struct MeshoptLibrary {
    OptimizeVertexFetchRemap optimizeVertexFetchRemap = nullptr;
    RemapIndexBuffer remapIndexBuffer = nullptr;
    decltype(&meshopt_remapVertexBuffer) remapVertexBuffer = nullptr;
    decltype(&meshopt_encodeIndexBufferBound) encodeIndexBufferBound = nullptr;
    EncodeIndexBuffer encodeIndexBuffer = nullptr;
    decltype(&meshopt_encodeVertexBufferBound) encodeVertexBufferBound = nullptr;
    decltype(&meshopt_encodeVertexBuffer) encodeVertexBuffer = nullptr;
    decltype(&meshopt_encodeVertexVersion) encodeVertexVersion = nullptr;
    decltype(&meshopt_encodeIndexVersion) encodeIndexVersion = nullptr;
};

// Loads the shared library `name` (a file name the dynamic loader looks up, or a path) and
// fills `library` with its functions; the library stays loaded. False with `why` set, naming
// the library and the loader's reason, when it cannot be loaded or lacks one of them.
// Precondition: `library` and `why` are valid.
bool load_meshopt_library(const char* name, MeshoptLibrary* library, std::string* why);

// The functions of the meshoptimizer this build was made with (its SONAME), loaded the first
// time they are asked for; null with `why` set when they cannot be. Safe from any thread.
// Precondition: `why` is valid.
const MeshoptLibrary* meshopt_library(std::string* why);
