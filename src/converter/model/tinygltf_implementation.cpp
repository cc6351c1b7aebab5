// tinygltf's code, compiled once. The converter reads no images and encodes the textures it
// writes itself (room_texture.h), so the library's image coders are left out (see
// TINYGLTF_NO_STB_IMAGE in CMakeLists.txt).
#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>
