// The one translation unit that holds stb_image_write's code; the others include its
// declarations only. Only the PNG encoder is used, on data in memory: no file functions.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>
