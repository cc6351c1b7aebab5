#include "meshopt_library.h"

#include <dlfcn.h>

#include <type_traits>

// The cast picks the header's function of that type, or fails to compile when there is none;
// unevaluated, it does not link the library.
static_assert(std::is_same_v<decltype(static_cast<OptimizeVertexFetchRemap>(
                                 &meshopt_optimizeVertexFetchRemap)),
                             OptimizeVertexFetchRemap>);
static_assert(std::is_same_v<decltype(static_cast<RemapIndexBuffer>(&meshopt_remapIndexBuffer)),
                             RemapIndexBuffer>);
static_assert(std::is_same_v<decltype(static_cast<EncodeIndexBuffer>(&meshopt_encodeIndexBuffer)),
                             EncodeIndexBuffer>);

namespace {

// Sets `*function` to the function `symbol` of the loaded library `handle`; false with `why`
// set when it has none of that name.
// Precondition: `handle` from dlopen; `name` the library's name, for the message.
template <typename Function>
bool find_function(void* handle, const char* name, const char* symbol, Function* function,
                   std::string* why)
{
    dlerror();  // clears an earlier error, so that this lookup's is the one read
    void* const address = dlsym(handle, symbol);
    const char* const error = dlerror();
    if (error || !address) {
        *why = std::string("cannot find ") + symbol + " in " + name + ": " +
               (error ? error : "it is null");
        return false;
    }
    *function = reinterpret_cast<Function>(address);
    return true;
}

// The library loaded once for the process, or why it was not.
struct LoadedLibrary {
    MeshoptLibrary library;
    bool loaded = false;
    std::string why;
};

}  // namespace

bool load_meshopt_library(const char* name, MeshoptLibrary* library, std::string* why)
{
    void* const handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* const error = dlerror();
        *why = std::string("cannot load ") + name + ", which --compress needs: " +
               (error ? error : "no reason given");
        return false;
    }
    MeshoptLibrary found;
    const bool complete =
        find_function(handle, name, "meshopt_optimizeVertexFetchRemap",
                      &found.optimizeVertexFetchRemap, why) &&
        find_function(handle, name, "meshopt_remapIndexBuffer", &found.remapIndexBuffer, why) &&
        find_function(handle, name, "meshopt_remapVertexBuffer", &found.remapVertexBuffer, why) &&
        find_function(handle, name, "meshopt_encodeIndexBufferBound",
                      &found.encodeIndexBufferBound, why) &&
        find_function(handle, name, "meshopt_encodeIndexBuffer", &found.encodeIndexBuffer, why) &&
        find_function(handle, name, "meshopt_encodeVertexBufferBound",
                      &found.encodeVertexBufferBound, why) &&
        find_function(handle, name, "meshopt_encodeVertexBuffer", &found.encodeVertexBuffer,
                      why) &&
        find_function(handle, name, "meshopt_encodeVertexVersion", &found.encodeVertexVersion,
                      why) &&
        find_function(handle, name, "meshopt_encodeIndexVersion", &found.encodeIndexVersion,
                      why);
    if (!complete) {
        dlclose(handle);
        return false;
    }
    *library = found;
    return true;
}

const MeshoptLibrary* meshopt_library(std::string* why)
{
    static const LoadedLibrary loaded = [] {
        LoadedLibrary result;
        result.loaded = load_meshopt_library(VORN_MESHOPTIMIZER_SONAME, &result.library,
                                             &result.why);
        return result;
    }();
    if (!loaded.loaded) {
        *why = loaded.why;
        return nullptr;
    }
    return &loaded.library;
}
