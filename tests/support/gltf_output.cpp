/*
 * Runs the converter and takes apart the .glb files it writes. read_glb has tinygltf parse a file,
 * with decode_png called back for the images in it, and returns the model together with the
 * verdict and messages. The accessor functions then work on that model: each finds its data
 * through accessor_bytes and copies the numbers out, so the returned vectors do not depend on the
 * model's lifetime. They differ in how they step through the bytes, and two of them assume tightly
 * packed data.
 */
#include "gltf_output.h"

#include "tool_run.h"

#include <stb_image.h>

#include <cstring>

#ifndef VORN_TERRAIN_GLTF_EXE
#define VORN_TERRAIN_GLTF_EXE "vorn-terrain-gltf"
#endif

namespace {

// The bytes of accessor `index`: its view's bytes from the accessor's offset on.
const unsigned char* accessor_bytes(const tinygltf::Model& model, int index)
{
    // The at() calls throw std::out_of_range for a bad number; a negative one, such as the -1 of
    // an accessor without a view, turns into a huge size_t and throws too.
    const tinygltf::Accessor& accessor = model.accessors.at(size_t(index));
    const tinygltf::BufferView& view = model.bufferViews.at(size_t(accessor.bufferView));
    return model.buffers.at(size_t(view.buffer)).data.data() + view.byteOffset +
           accessor.byteOffset;
}

// tinygltf's image loader: decodes the PNG stream of `size` bytes at `bytes` into `image`, as
// many channels as it has, 8 bits each.
bool decode_png(tinygltf::Image* image, int, std::string* error, std::string*, int, int,
                const unsigned char* bytes, int size, void*)
{
    int width = 0, height = 0, channels = 0;
    // The final 0 asks stb_image to keep the stream's own channel count, which it reports in
    // `channels`.
    unsigned char* const pixels =
        stbi_load_from_memory(bytes, size, &width, &height, &channels, 0);
    if (!pixels) {
        *error += std::string("the image is no PNG stream: ") + stbi_failure_reason() + "\n";
        return false;
    }
    image->width = width;
    image->height = height;
    image->component = channels;
    image->bits = 8;
    image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    // The pixels are copied because stb_image owns its buffer, which is released just below.
    image->image.assign(pixels, pixels + size_t(width) * size_t(height) * size_t(channels));
    stbi_image_free(pixels);
    return true;
}

}  // namespace

ReadGlb read_glb(const std::string& path)
{
    ReadGlb read;
    tinygltf::TinyGLTF gltf;
    gltf.SetImageLoader(decode_png, nullptr);
    read.ok = gltf.LoadBinaryFromFile(&read.model, &read.error, &read.warning, path);
    return read;
}

std::vector<float> accessor_floats(const tinygltf::Model& model, int index)
{
    const tinygltf::Accessor& accessor = model.accessors.at(size_t(index));
    // Counts floats, not elements: 10 elements of three components make 30 floats, so 120 bytes
    // are copied.
    const size_t count =
        accessor.count * size_t(tinygltf::GetNumComponentsInType(uint32_t(accessor.type)));
    std::vector<float> values(count);
    std::memcpy(values.data(), accessor_bytes(model, index), count * sizeof(float));
    return values;
}

std::vector<double> accessor_components(const tinygltf::Model& model, int index)
{
    const tinygltf::Accessor& accessor = model.accessors.at(size_t(index));
    const size_t components = size_t(tinygltf::GetNumComponentsInType(uint32_t(accessor.type)));
    const size_t size = size_t(tinygltf::GetComponentSizeInBytes(uint32_t(accessor.componentType)));
    // ByteStride gives the view's own stride, or the packed element size when the view sets none.
    // With three unsigned shorts per element and a stride of 8, component 1 of element 2 starts at
    // byte 2 * 8 + 1 * 2 = 18.
    const size_t stride = size_t(accessor.ByteStride(model.bufferViews.at(size_t(accessor.bufferView))));
    const unsigned char* const bytes = accessor_bytes(model, index);
    std::vector<double> values;
    for (size_t k = 0; k < accessor.count; ++k)
        for (size_t c = 0; c < components; ++c) {
            const unsigned char* const at = bytes + k * stride + c * size;
            switch (accessor.componentType) {
            // The cast restores the sign that the unsigned buffer hides: byte 0xFF becomes -1, not
            // 255.
            case TINYGLTF_COMPONENT_TYPE_BYTE: values.push_back(int8_t(*at)); break;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: values.push_back(*at); break;
            case TINYGLTF_COMPONENT_TYPE_SHORT: {
                int16_t value;
                // Copied with memcpy, here and below, because `at` points into a byte buffer and
                // need not be aligned for the wider type.
                std::memcpy(&value, at, 2);
                values.push_back(value);
                break;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                uint16_t value;
                std::memcpy(&value, at, 2);
                values.push_back(value);
                break;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                uint32_t value;
                std::memcpy(&value, at, 4);
                values.push_back(value);
                break;
            }
            // Every component type without a case above is read as a 4-byte float.
            default: {
                float value;
                std::memcpy(&value, at, 4);
                values.push_back(value);
            }
            }
        }
    return values;
}

std::vector<uint32_t> accessor_indices(const tinygltf::Model& model, int index)
{
    const tinygltf::Accessor& accessor = model.accessors.at(size_t(index));
    const unsigned char* bytes = accessor_bytes(model, index);
    std::vector<uint32_t> values(accessor.count);
    for (size_t k = 0; k < accessor.count; ++k) {
        // The offsets k, 2k and 4k step by the index size alone; a stride set on the view is not
        // consulted.
        if (accessor.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) {
            values[k] = bytes[k];
        } else if (accessor.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
            uint16_t value;
            std::memcpy(&value, bytes + 2 * k, 2);
            values[k] = value;
        } else {
            std::memcpy(&values[k], bytes + 4 * k, 4);
        }
    }
    return values;
}

ToolRun run_converter(const std::string& directory, const std::vector<std::string>& arguments)
{
    std::vector<std::string> command{VORN_TERRAIN_GLTF_EXE};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return run_program(directory, command);
}
