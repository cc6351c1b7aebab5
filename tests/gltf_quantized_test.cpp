// The converter's --quantize output against its plain output of the same terrain, in full and
// simplified: every position, read back from its whole steps and transformed by its node as a
// reader does (in float arithmetic and in double), is the plain file's float bit for bit;
// normals and tangents, taken through the node's scale as a reader takes them, are within a
// byte's rounding grown by that scale; the texel centres come back through
// KHR_texture_transform; the triangles are the same. A geometry file whose positions are no
// whole steps of one grid keeps float positions and says so on standard error. A --compress
// file, decoded with meshoptimizer's decoder, holds the --quantize file's vertices and
// triangles, reordered, a full mesh's normals through the octahedral filter.
#include "gltf_output.h"
#include "icon_builder.h"
#include "meshopt_streams.h"
#include "png_file.h"
#include "tool_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#ifdef VORN_HAVE_MESHOPTIMIZER
#include "meshopt_library.h"

#include <meshoptimizer.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// `width` x `height` (at least 11 x 5) pixels of varied heights, and a transparent hole.
std::vector<uint32_t> bumpy_pixels(int width = 14, int height = 10)
{
    std::vector<uint32_t> pixels;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const bool hole = column >= 9 && column < 11 && row >= 3 && row < 5;
            pixels.push_back(bgra(uint8_t(17 * column), uint8_t(23 * row), uint8_t(column * row),
                                  hole ? 0 : uint8_t(1 + (column * 37 + row * 91) % 254)));
        }
    return pixels;
}

// The bits of a float, -0 taken as 0: both are one place.
uint32_t bits_of(float value)
{
    value += 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// Converts land_0.obj in `dir` with `options`, to `output`, and reads it back.
tinygltf::Model converted(const TempDir& dir, Names options, const std::string& output,
                          std::string* err = nullptr)
{
    options.insert(options.end(), {"-o", output, "land_0.obj"});
    const ToolRun run = run_converter(dir.path, options);
    EXPECT_EQ(run.status, 0) << run.err;
    if (err)
        *err = run.err;
    else
        EXPECT_EQ(run.err, "");
    ReadGlb glb = read_glb(dir / output);
    EXPECT_TRUE(glb.ok) << glb.error;
    EXPECT_EQ(glb.warning, "");
    return std::move(glb.model);
}

// The attribute `name` of the first primitive of `mesh`, as stored.
std::vector<double> attribute(const tinygltf::Model& model, const tinygltf::Mesh& mesh,
                              const char* name)
{
    return accessor_components(model, mesh.primitives.at(0).attributes.at(name));
}

// Checks the quantized model `q` against the plain one `p`, room by room.
void expect_same_terrain(const tinygltf::Model& p, const tinygltf::Model& q, bool simplified)
{
    EXPECT_NE(std::find(q.extensionsRequired.begin(), q.extensionsRequired.end(),
                        "KHR_mesh_quantization"),
              q.extensionsRequired.end());
    ASSERT_EQ(q.meshes.size(), p.meshes.size());
    for (size_t m = 0; m < p.meshes.size(); ++m) {
        SCOPED_TRACE(p.meshes[m].name);
        const tinygltf::Node& node = q.nodes.at(m);
        ASSERT_EQ(node.scale.size(), 3u);
        ASSERT_EQ(node.translation.size(), 3u);
        const std::vector<double> plain = attribute(p, p.meshes[m], "POSITION");
        const std::vector<double> steps = attribute(q, q.meshes[m], "POSITION");
        ASSERT_EQ(steps.size(), plain.size());
        int wrong = 0;
        for (size_t k = 0; k < plain.size(); ++k) {
            const float scale = float(node.scale[k % 3]), shift = float(node.translation[k % 3]);
            const float in_float = float(scale * float(steps[k])) + shift;
            const float in_double = float(node.scale[k % 3] * steps[k] + node.translation[k % 3]);
            wrong += steps[k] != std::floor(steps[k]) || bits_of(in_float) != bits_of(float(plain[k])) ||
                     bits_of(in_double) != bits_of(float(plain[k]));
        }
        EXPECT_EQ(wrong, 0) << "of " << plain.size() / 3 << " positions";

        const tinygltf::Primitive& primitive = q.meshes[m].primitives.at(0);
        EXPECT_EQ(accessor_indices(q, primitive.indices),
                  accessor_indices(p, p.meshes[m].primitives.at(0).indices));
        // A reader takes a normal through the inverse transpose of the node's scale and a
        // tangent through the scale, then to unit length: the stored bytes' rounding grows by
        // at most the ratio of the largest step to the least, and twice that by the norming.
        const double ratio = *std::max_element(node.scale.begin(), node.scale.end()) /
                             *std::min_element(node.scale.begin(), node.scale.end());
        for (const char* name : {"NORMAL", "TANGENT"}) {
            if (!primitive.attributes.count(name)) continue;
            EXPECT_TRUE(q.accessors.at(size_t(primitive.attributes.at(name))).normalized);
            const std::vector<double> unit = attribute(p, p.meshes[m], name);
            const std::vector<double> bytes = attribute(q, q.meshes[m], name);
            ASSERT_EQ(bytes.size(), unit.size());
            const size_t width = std::string(name) == "NORMAL" ? 3 : 4;
            double worst = 0;
            for (size_t k = 0; k < unit.size(); k += width) {
                double read[3], length = 0;
                for (size_t axis = 0; axis < 3; ++axis) {
                    const double stored = std::max(bytes[k + axis] / 127, -1.0);
                    read[axis] = width == 3 ? stored / node.scale[axis] : stored * node.scale[axis];
                    length += read[axis] * read[axis];
                }
                for (size_t axis = 0; axis < 3; ++axis)
                    worst = std::max(worst, std::fabs(read[axis] / std::sqrt(length) - unit[k + axis]));
                if (width == 4) worst = std::max(worst, std::fabs(bytes[k + 3] / 127 - unit[k + 3]));
            }
            EXPECT_LE(worst, 2 * ratio * std::sqrt(3.0) * 0.5 / 127 + 1e-6) << name;
        }
        if (!simplified) continue;
        // The texel centres: sample places through the material's texture transform.
        const tinygltf::Material& material = q.materials.at(size_t(primitive.material));
        for (const tinygltf::ExtensionMap* extensions :
             {&material.pbrMetallicRoughness.baseColorTexture.extensions,
              &material.normalTexture.extensions}) {
            ASSERT_EQ(extensions->count("KHR_texture_transform"), 1u);
            const tinygltf::Value& transform = extensions->at("KHR_texture_transform");
            const std::vector<double> centres = attribute(p, p.meshes[m], "TEXCOORD_0");
            const std::vector<double> places = attribute(q, q.meshes[m], "TEXCOORD_0");
            ASSERT_EQ(places.size(), centres.size());
            double worst = 0;
            for (size_t k = 0; k < centres.size(); ++k) {
                const double offset = transform.Get("offset").Get(int(k % 2)).GetNumberAsDouble();
                const double scale = transform.Get("scale").Get(int(k % 2)).GetNumberAsDouble();
                worst = std::max(worst, std::fabs(offset + scale * places[k] - centres[k]));
            }
            EXPECT_LE(worst, 1e-6);
        }
    }
}

TEST(GltfQuantized, PositionsReadBackBitForBitAndTheRestWithinItsBytes)
{
    // The tool's texture coordinates are whole steps of 8 and 16 on a picture of 17 x 9
    // samples, in one room, where the textures read them through their transform; of
    // 14 x 10 they lie on no line of floats, and the textures read the sample places.
    struct Picture {
        int width, height;
        bool on_line;
    };
    for (const Picture picture : {Picture{14, 10, false}, Picture{17, 9, true}})
    for (const Names& options : {Names{}, Names{"/S-8", "/C"}, Names{"/S1", "/R3"},
                                 Names{"/S0.25", "/R2"}}) {
        SCOPED_TRACE(testing::PrintToString(options) + " " + std::to_string(picture.width));
        const TempDir dir;
        write_file(dir / "land.ico",
                   icon_file(1, {icon_bitmap(picture.width, picture.height,
                                             bumpy_pixels(picture.width, picture.height))}));
        Names arguments = options;
        arguments.push_back("land.ico");
        const ToolRun tool = run_tool(dir.path, arguments);
        ASSERT_EQ(tool.status, 0) << tool.err;
        for (const bool simplified : {false, true}) {
            SCOPED_TRACE(simplified ? "simplified" : "full");
            const Names error = simplified ? Names{"--max-error=1"} : Names{};
            Names quantize = error;
            quantize.push_back("--quantize");
            const tinygltf::Model plain = converted(dir, error, "plain.glb");
            const tinygltf::Model quantized = converted(dir, quantize, "quantized.glb");
            expect_same_terrain(plain, quantized, simplified);
            if (!simplified || (picture.on_line && quantized.meshes.size() > 1)) continue;
            for (const tinygltf::Mesh& mesh : quantized.meshes) {
                const auto& attributes = mesh.primitives.at(0).attributes;
                EXPECT_EQ(attributes.at("TEXCOORD_0") == attributes.at("TEXCOORD_1"),
                          picture.on_line)
                    << mesh.name;
            }
        }
    }
}

TEST(GltfQuantized, EachStreamOfAllRoomsIsOneBufferViewThatTheRoomsReadAtTheirOffsets)
{
    const TempDir dir;
    write_file(dir / "land.ico", icon_file(1, {icon_bitmap(14, 10, bumpy_pixels())}));
    ASSERT_EQ(run_tool(dir.path, {"/R3", "land.ico"}).status, 0);
    for (const Names& options : {Names{}, Names{"--quantize"}, Names{"--max-error=1"},
                                 Names{"--max-error=1", "--quantize"}}) {
        SCOPED_TRACE(testing::PrintToString(options));
        const tinygltf::Model model = converted(dir, options, "land.glb");
        ASSERT_EQ(model.meshes.size(), 9u);
        // The view of each stream: an attribute, or the indices, of one component type.
        std::map<std::pair<std::string, int>, int> views;
        std::set<int> read;
        for (const tinygltf::Mesh& mesh : model.meshes) {
            const tinygltf::Primitive& primitive = mesh.primitives.at(0);
            std::map<std::string, int> streams = primitive.attributes;
            streams[""] = primitive.indices;
            for (const auto& [name, number] : streams) {
                SCOPED_TRACE(mesh.name + " " + name);
                const tinygltf::Accessor& accessor = model.accessors.at(size_t(number));
                const auto [at, fresh] =
                    views.emplace(std::pair(name, accessor.componentType), accessor.bufferView);
                EXPECT_EQ(at->second, accessor.bufferView);
                read.insert(accessor.bufferView);
                const tinygltf::BufferView& view = model.bufferViews.at(size_t(accessor.bufferView));
                const size_t component =
                    size_t(tinygltf::GetComponentSizeInBytes(uint32_t(accessor.componentType)));
                const size_t size =
                    component * size_t(tinygltf::GetNumComponentsInType(uint32_t(accessor.type)));
                // glTF requires a stride on a vertex view that several accessors read, none
                // on an index view, and every offset a multiple of the component's size.
                EXPECT_EQ(view.byteStride, name.empty() ? 0 : (size + 3) / 4 * 4);
                EXPECT_EQ(view.target, name.empty() ? TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER
                                                     : TINYGLTF_TARGET_ARRAY_BUFFER);
                EXPECT_EQ(accessor.byteOffset % component, 0u);
                EXPECT_EQ((view.byteOffset + accessor.byteOffset) % component, 0u);
                const size_t stride = view.byteStride != 0 ? view.byteStride : size;
                EXPECT_LE(accessor.byteOffset + stride * (accessor.count - 1) + size,
                          view.byteLength);
            }
        }
        // No view but the streams' and the pictures'.
        EXPECT_EQ(model.bufferViews.size(), read.size() + model.images.size());
    }
}

TEST(GltfQuantized, PositionsOffTheGridStayFloatsAndSaySo)
{
    const TempDir dir;
    write_file(dir / "land.ico", icon_file(1, {icon_bitmap(14, 10, bumpy_pixels())}));
    ASSERT_EQ(run_tool(dir.path, {"land.ico"}).status, 0);
    // A hand's edit: the first vertex moved by 0.3 along x.
    std::string text;
    {
        std::ifstream in(dir / "land_0.obj", std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const size_t line = text.find("\nv ") + 3;
    const size_t end = text.find(' ', line);
    const double x = std::stod(text.substr(line, end - line));
    text.replace(line, end - line, std::to_string(x + 0.3));
    std::ofstream(dir / "land_0.obj", std::ios::binary) << text;

    const tinygltf::Model plain = converted(dir, {}, "plain.glb");
    std::string err;
    const tinygltf::Model quantized = converted(dir, {"--quantize"}, "quantized.glb", &err);
    EXPECT_NE(err.find("vorn-terrain-gltf: land_0.obj: the positions stay floats: the x "
                       "coordinate"),
              std::string::npos)
        << err;
    ASSERT_EQ(quantized.meshes.size(), plain.meshes.size());
    for (size_t m = 0; m < plain.meshes.size(); ++m) {
        const int accessor = quantized.meshes[m].primitives.at(0).attributes.at("POSITION");
        EXPECT_EQ(quantized.accessors.at(size_t(accessor)).componentType,
                  TINYGLTF_COMPONENT_TYPE_FLOAT);
        EXPECT_EQ(attribute(quantized, quantized.meshes[m], "POSITION"),
                  attribute(plain, plain.meshes[m], "POSITION"));
        EXPECT_TRUE(quantized.nodes.at(m).scale.empty());
    }
}

#ifdef VORN_HAVE_MESHOPTIMIZER
// The .glb at `path` with its buffer 1, the fallback buffer of EXT_meshopt_compression, given
// that many zero bytes as a data URI, written to `to`: tinygltf's reader takes a buffer
// without a URI for the binary chunk, whichever it is.
void give_fallback_bytes(const std::string& path, const std::string& to)
{
    std::string glb;
    {
        std::ifstream in(path, std::ios::binary);
        glb.assign(std::istreambuf_iterator<char>(in), {});
    }
    uint32_t json_length;
    std::memcpy(&json_length, glb.data() + 12, 4);
    nlohmann::json json = nlohmann::json::parse(glb.substr(20, json_length));
    const size_t length = json["buffers"][1]["byteLength"].get<size_t>();
    std::string uri = "data:application/octet-stream;base64,";
    for (size_t k = 0; k < length / 3; ++k) uri += "AAAA";
    uri += length % 3 == 1 ? "AA==" : length % 3 == 2 ? "AAA=" : "";
    json["buffers"][1] = {{"byteLength", length}, {"uri", uri}};
    std::string text = json.dump();
    text.resize((text.size() + 3) & ~size_t(3), ' ');
    const std::string rest = glb.substr(20 + json_length);
    const uint32_t total = uint32_t(20 + text.size() + rest.size()), size = uint32_t(text.size());
    std::string out = glb.substr(0, 8);
    out.append(reinterpret_cast<const char*>(&total), 4);
    out.append(reinterpret_cast<const char*>(&size), 4);
    out += glb.substr(16, 4) + text + rest;
    std::ofstream(to, std::ios::binary) << out;
}

// The triangles of `primitive`, each as the values of every attribute at its three corners,
// started at its least corner (winding kept), in sorted order: what a reader draws, whatever
// the order of the triangles and the numbering of the vertices.
std::vector<std::vector<double>> drawn_triangles(const tinygltf::Model& model,
                                                 const tinygltf::Primitive& primitive)
{
    std::vector<std::vector<double>> values;  // per attribute, in name order
    std::vector<size_t> widths;
    for (const auto& [name, accessor] : primitive.attributes) {
        values.push_back(accessor_components(model, accessor));
        widths.push_back(size_t(tinygltf::GetNumComponentsInType(
            uint32_t(model.accessors.at(size_t(accessor)).type))));
    }
    const auto corner = [&](uint32_t vertex) {
        std::vector<double> all;
        for (size_t a = 0; a < values.size(); ++a)
            all.insert(all.end(), values[a].begin() + long(vertex * widths[a]),
                       values[a].begin() + long((vertex + 1) * widths[a]));
        return all;
    };
    const std::vector<uint32_t> indices = accessor_indices(model, primitive.indices);
    std::vector<std::vector<double>> triangles;
    for (size_t k = 0; k + 2 < indices.size(); k += 3) {
        std::vector<double> c[3] = {corner(indices[k]), corner(indices[k + 1]),
                                    corner(indices[k + 2])};
        const size_t first = std::min_element(c, c + 3) - c;
        std::vector<double> triangle;
        for (size_t j = 0; j < 3; ++j)
            triangle.insert(triangle.end(), c[(first + j) % 3].begin(), c[(first + j) % 3].end());
        triangles.push_back(triangle);
    }
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

// Decodes every buffer view of `model` that EXT_meshopt_compression encodes into its place
// in the fallback buffer, through its filter; false with `what` set when one does not decode.
bool decode_compressed(tinygltf::Model* model, std::string* what)
{
    for (size_t k = 0; k < model->bufferViews.size(); ++k) {
        const tinygltf::BufferView& view = model->bufferViews[k];
        const auto found = view.extensions.find("EXT_meshopt_compression");
        if (found == view.extensions.end()) continue;
        const tinygltf::Value& e = found->second;
        const auto number = [&](const char* field) { return size_t(e.Get(field).GetNumberAsInt()); };
        const std::vector<unsigned char>& from = model->buffers.at(number("buffer")).data;
        const unsigned char* const source = from.data() + number("byteOffset");
        unsigned char* const target = model->buffers.at(size_t(view.buffer)).data.data() + view.byteOffset;
        const size_t count = number("count"), stride = number("byteStride");
        if (count * stride != view.byteLength) {
            *what = "view " + std::to_string(k) + ": count times stride is not its length";
            return false;
        }
        const std::string mode = e.Get("mode").Get<std::string>();
        const int status =
            mode == "ATTRIBUTES"
                ? meshopt_decodeVertexBuffer(target, count, stride, source, number("byteLength"))
                : mode == "TRIANGLES" ? meshopt_decodeIndexBuffer(target, count, stride, source,
                                                                  number("byteLength"))
                                      : -100;
        if (status != 0) {
            *what = "view " + std::to_string(k) + " (" + mode + ") decodes with status " +
                    std::to_string(status);
            return false;
        }
        const std::string filter = e.Has("filter") ? e.Get("filter").Get<std::string>() : "NONE";
        if (filter == "OCTAHEDRAL" && (stride == 4 || stride == 8)) {
            meshopt_decodeFilterOct(target, count, stride);
        } else if (filter != "NONE") {
            *what = "view " + std::to_string(k) + " has filter " + filter;
            return false;
        }
    }
    return true;
}
#endif

TEST(GltfQuantized, ACompressedFileDecodesToTheQuantizedOne)
{
#ifndef VORN_HAVE_MESHOPTIMIZER
    GTEST_SKIP() << "this build has no meshoptimizer, and so no --compress";
#else
    for (const int width : {14, 17})
    for (const Names& options : {Names{}, Names{"/S-8", "/C", "/R2"}}) {
        SCOPED_TRACE(testing::PrintToString(options) + " " + std::to_string(width));
        const TempDir dir;
        write_file(dir / "land.ico",
                   icon_file(1, {icon_bitmap(width, 9, bumpy_pixels(width, 9))}));
        Names arguments = options;
        arguments.push_back("land.ico");
        ASSERT_EQ(run_tool(dir.path, arguments).status, 0);
        for (const bool simplified : {false, true}) {
            SCOPED_TRACE(simplified ? "simplified" : "full");
            const Names error = simplified ? Names{"--max-error=1"} : Names{};
            Names quantize = error, compress = error;
            quantize.push_back("--quantize");
            compress.push_back("--compress");
            const tinygltf::Model quantized = converted(dir, quantize, "quantized.glb");
            compress.insert(compress.end(), {"-o", "compressed.glb", "land_0.obj"});
            const ToolRun run = run_converter(dir.path, compress);
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "");
            give_fallback_bytes(dir / "compressed.glb", dir / "readable.glb");
            ReadGlb glb = read_glb(dir / "readable.glb");
            ASSERT_TRUE(glb.ok) << glb.error;
            tinygltf::Model& compressed = glb.model;
            EXPECT_NE(std::find(compressed.extensionsRequired.begin(),
                                compressed.extensionsRequired.end(), "EXT_meshopt_compression"),
                      compressed.extensionsRequired.end());
            std::string what;
            ASSERT_TRUE(decode_compressed(&compressed, &what)) << what;
            ASSERT_EQ(compressed.meshes.size(), quantized.meshes.size());
            for (size_t m = 0; m < quantized.meshes.size(); ++m) {
                SCOPED_TRACE(quantized.meshes[m].name);
                const tinygltf::Primitive& q = quantized.meshes[m].primitives.at(0);
                const tinygltf::Primitive& c = compressed.meshes[m].primitives.at(0);
                // Reordered for the codecs: the same triangles of the same vertices.
                ASSERT_EQ(c.attributes.size(), q.attributes.size());
                for (const auto& [name, accessor] : q.attributes) {
                    ASSERT_EQ(c.attributes.count(name), 1u) << name;
                    EXPECT_EQ(compressed.accessors.at(size_t(c.attributes.at(name))).count,
                              quantized.accessors.at(size_t(accessor)).count)
                        << name;
                }
                EXPECT_EQ(drawn_triangles(compressed, c), drawn_triangles(quantized, q));
                // A full mesh's normals are all results of the octahedral filter, which then
                // stores them.
                const tinygltf::Value& normals =
                    compressed.bufferViews
                        .at(size_t(compressed.accessors.at(size_t(c.attributes.at("NORMAL")))
                                       .bufferView))
                        .extensions.at("EXT_meshopt_compression");
                EXPECT_EQ(normals.Has("filter") ? normals.Get("filter").Get<std::string>() : "",
                          simplified ? "" : "OCTAHEDRAL");
                EXPECT_EQ(compressed.nodes.at(m).scale, quantized.nodes.at(m).scale);
                EXPECT_EQ(compressed.nodes.at(m).translation, quantized.nodes.at(m).translation);
            }
        }
    }
#endif
}

// The library --compress loads gives all its functions; one that cannot be loaded is named in
// the reason, with the loader's own, and gives none.
TEST(GltfQuantized, TheCompressionLibraryLoadsOrSaysWhyNot)
{
#ifndef VORN_HAVE_MESHOPTIMIZER
    GTEST_SKIP() << "this build has no meshoptimizer, and so no --compress";
#else
    std::string why;
    const MeshoptLibrary* const loaded = meshopt_library(&why);
    ASSERT_NE(loaded, nullptr) << why;
    EXPECT_EQ(loaded->encodeVertexBuffer, &meshopt_encodeVertexBuffer);
    EXPECT_EQ(loaded->encodeIndexVersion, &meshopt_encodeIndexVersion);
    EXPECT_EQ(loaded->optimizeVertexFetchRemap,
              static_cast<OptimizeVertexFetchRemap>(&meshopt_optimizeVertexFetchRemap));

    MeshoptLibrary missing;
    const char* const name = "libvorn-no-such-codec.so.1";
    EXPECT_FALSE(load_meshopt_library(name, &missing, &why));
    EXPECT_EQ(why, std::string("cannot load ") + name + ", which --compress needs: " + name +
                       ": cannot open shared object file: No such file or directory");
    EXPECT_EQ(missing.encodeVertexBuffer, nullptr);
#endif
}

// A terrain without a triangle has no buffer to quantize or compress: a valid empty scene.
TEST(GltfQuantized, ATerrainWithoutATriangleStillConverts)
{
    const TempDir dir;
    write_file(dir / "clear.png", png_stream(2, 1, 8, 6, {1, 2, 3, 0, 4, 5, 6, 0}));
    for (const char* option : {"--quantize", "--compress"}) {
        SCOPED_TRACE(option);
        if (std::string(option) == "--compress" && !have_compression()) continue;
        const ToolRun run = run_converter(dir.path, {option, "clear.png"});
        ASSERT_EQ(run.status, 0) << run.err;
        const ReadGlb glb = read_glb(dir / "clear.glb");
        ASSERT_TRUE(glb.ok) << glb.error;
        EXPECT_TRUE(glb.model.meshes.empty());
    }
}

}  // namespace
