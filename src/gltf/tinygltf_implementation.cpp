// tinygltf's code, compiled once. The converter reads and writes no images, so the library's
// image coders are left out (see TINYGLTF_NO_STB_IMAGE in CMakeLists.txt).
#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>
