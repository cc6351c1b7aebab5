// stb_image's code, compiled once for the tests, which decode the converter's PNG textures.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>
