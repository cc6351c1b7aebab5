// The converter's inputs: the files of other writers of the format, the material file's two
// places, bad input of every kind, and the command line.
#include "glb_file.h"
#include "gltf_model.h"
#include "gltf_output.h"
#include "hand_terrain.h"
#include "html_page.h"
#include "meshopt_streams.h"
#include "icon_builder.h"
#include "picture_terrain.h"
#include "stream_layout.h"
#include "terrain_surface.h"
#include "tool_run.h"
#include "whole_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

// The tool's files for a 2 x 2 icon of four opaque pixels: one room of four vertices and two
// triangles. Lines of t_0.obj: 3 mtllib, 4 usemtl, 5 o, 6-9 v, 10-13 vt, 14-15 f; of t_0.mtl:
// 3 newmtl, 4-7 Kd.
struct TerrainText {
    std::string geometry, material;
};

const TerrainText& small_terrain()
{
    static const TerrainText text = [] {
        const TempDir dir;
        write_file(dir / "t.ico",
                   icon_file(1, {icon_bitmap(2, 2,
                                             {bgra(0, 0, 255, 255), bgra(0, 255, 0, 128),
                                              bgra(255, 0, 0, 127), bgra(255, 255, 255, 1)})}));
        const ToolRun run = run_tool(dir.path, {"t.ico"});
        if (run.status != 0) ADD_FAILURE() << "the tool failed: " << run.err;
        return TerrainText{read_file(dir / "t_0.obj"), read_file(dir / "t_0.mtl")};
    }();
    return text;
}

// Writes small_terrain() into `dir` as t_0.obj and t_0.mtl.
void write_small_terrain(const TempDir& dir)
{
    const TerrainText& text = small_terrain();
    write_file(dir / "t_0.obj", Bytes(text.geometry.begin(), text.geometry.end()));
    write_file(dir / "t_0.mtl", Bytes(text.material.begin(), text.material.end()));
}

const std::string TRY_HELP = "Try 'vorn-terrain-gltf --help' for more information.\n";

// `text` with its first `from` replaced by `to`. Precondition: `text` holds `from`.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at == std::string::npos)
        ADD_FAILURE() << "no " << from;
    else
        text.replace(at, from.size(), to);
    return text;
}

// Every "\n" as "\r\n", as the Windows build writes its geometry files.
std::string with_crlf(const std::string& text)
{
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// `geometry` with every texture coordinate of 0 written as a nan, in turn "nan", "-nan", "NaN"
// and "-NAN". Precondition: `geometry` has such a coordinate.
std::string nan_for_zero_texcoords(const std::string& geometry)
{
    const char* const spellings[] = {"nan", "-nan", "NaN", "-NAN"};
    std::istringstream lines(geometry);
    std::string out, line;
    size_t count = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("vt ", 0) == 0) {
            std::istringstream fields(line.substr(3));
            line = "vt";
            for (std::string field; fields >> field;) {
                line += ' ';
                line += field == "0.000000" ? spellings[count++ % 4] : field.c_str();
            }
        }
        out += line + "\n";
    }
    if (count < 4) ADD_FAILURE() << "only " << count << " texture coordinates of 0";
    return out;
}

// The bytes of base64 `text` (the standard alphabet, padded); "?" for a character outside it.
std::string from_base64(const std::string& text)
{
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        if (c == '=') break;
        const size_t value = alphabet.find(c);
        if (value == std::string::npos) return "?";
        bits = bits << 6 | uint32_t(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes += char(bits >> count & 0xff);
        }
    }
    return bytes;
}

// The tool's files of a 12 x 12 icon cut by `rooms` (three rooms per side unless asked), in
// `dir`: land_0.obj, land_0.mtl.
void write_tool_output(const TempDir& dir, const std::string& rooms = "/R3")
{
    std::vector<uint32_t> pixels;
    for (int k = 0; k < 144; ++k)
        pixels.push_back(
            bgra(uint8_t(k), uint8_t(255 - k), uint8_t(3 * k), uint8_t(k % 13 == 0 ? 0 : k)));
    write_file(dir / "land.ico", icon_file(1, {icon_bitmap(12, 12, pixels)}));
    const ToolRun run = run_tool(dir.path, {rooms, "land.ico"});
    ASSERT_EQ(run.status, 0) << run.err;
}

struct BadInput {
    const char* what;
    std::string geometry;  // t_0.obj's text; "-" makes t_0.obj a folder instead
    std::string material;  // t_0.mtl's text; beside both, an empty folder sub/
    std::string message;   // the whole of standard error
    Names arguments = {"t_0.obj"};
};

TEST(GltfInput, BadInputIsNamedWithFileAndLineAndLeavesNothing)
{
    const std::string& obj_text = small_terrain().geometry;
    const std::string& mtl_text = small_terrain().material;
    const std::string P = "vorn-terrain-gltf: ";
    const BadInput cases[] = {
        {"missing file",
         obj_text,
         mtl_text,
         P + "gone.obj: No such file or directory\n",
         {"gone.obj"}},
        {"unreadable file", "-", mtl_text, P + "t_0.obj: Is a directory\n"},
        {"missing material file", replaced(obj_text, "mtllib t_0.mtl", "mtllib gone.mtl"), mtl_text,
         P + "t_0.obj:3: the material file \"gone.mtl\" is neither in the current directory nor "
             "beside t_0.obj\n"},
        {"truncated line", obj_text.substr(0, obj_text.size() - 8), mtl_text,
         P + "t_0.obj:15: the line is cut short: it has no line end\n"},
        // Cut at a line's end between the square's two faces, as a full disk may leave it.
        {"cut inside the faces", obj_text.substr(0, obj_text.rfind("\nf ") + 1), mtl_text,
         P + "t_0.obj:15: the faces of room_1 stop short of those its heights need: t_0.obj is "
             "cut short\n"},
        {"truncated material line", obj_text, mtl_text.substr(0, mtl_text.size() - 3),
         P + "t_0.mtl:7: the line is cut short: it has no line end\n"},
        {"too few numbers",
         replaced(obj_text, "v 0.000000 1.000000 -16.000000", "v 0.000000 1.000000"), mtl_text,
         P + "t_0.obj:7: the v line has 2 numbers, not 3\n"},
        {"too many numbers", replaced(obj_text, "vt 0.000000 0.000000", "vt 0.000000 0.000000 0"),
         mtl_text, P + "t_0.obj:10: the vt line has more than 2 numbers\n"},
        {"not a number", replaced(obj_text, "v -16.000000 0.000000", "v -16.000000 O.000000"),
         mtl_text, P + "t_0.obj:8: \"O.000000\" is not a number\n"},
        {"number with a tail", replaced(obj_text, "-126.000000", "-126.0x"), mtl_text,
         P + "t_0.obj:9: \"-126.0x\" is not a number\n"},
        {"number out of range", replaced(obj_text, "v -16.000000 128.000000", "v -16.000000 1e99"),
         mtl_text, P + "t_0.obj:6: \"1e99\" is out of range\n"},
        // A nan is read as 0 in a texture coordinate only; an infinity nowhere.
        {"nan position", replaced(obj_text, "v -16.000000 128.000000", "v -16.000000 nan"),
         mtl_text, P + "t_0.obj:6: \"nan\" is not a finite number\n"},
        {"-NaN position", replaced(obj_text, "v -16.000000 128.000000", "v -NaN 128.000000"),
         mtl_text, P + "t_0.obj:6: \"-NaN\" is not a finite number\n"},
        {"nan colour", obj_text, replaced(mtl_text, "Kd 1.000000 1.000000", "Kd 1.000000 NAN"),
         P + "t_0.mtl:7: \"NAN\" is not a finite number\n"},
        {"inf texture coordinate",
         replaced(obj_text, "vt 0.000000 128.000000", "vt 0.000000 inf"), mtl_text,
         P + "t_0.obj:12: \"inf\" is not a finite number\n"},
        {"-Infinity texture coordinate",
         replaced(obj_text, "vt 0.000000 128.000000", "vt -Infinity 128.000000"), mtl_text,
         P + "t_0.obj:12: \"-Infinity\" is not a finite number\n"},
        {"inf position", replaced(obj_text, "v -16.000000 128.000000", "v -16.000000 -inf"),
         mtl_text, P + "t_0.obj:6: \"-inf\" is not a finite number\n"},
        {"nan with a payload", replaced(obj_text, "vt 0.000000 128.000000", "vt 0.000000 nan(1)"),
         mtl_text, P + "t_0.obj:12: \"nan(1)\" is not a finite number\n"},
        {"nan with a plus", replaced(obj_text, "vt 0.000000 128.000000", "vt 0.000000 +nan"),
         mtl_text, P + "t_0.obj:12: \"+nan\" is not a number\n"},
        {"colour out of range", obj_text,
         replaced(mtl_text, "Kd 1.000000 1.000000", "Kd 1.000000 1.5"),
         P + "t_0.mtl:7: a colour value outside 0 to 1: 1.500000\n"},
        {"index outside its room", replaced(obj_text, "f -4/-4 -2/-2", "f -5/-5 -2/-2"), mtl_text,
         P + "t_0.obj:15: the face corner \"-5/-5\" lies outside room_1, which has 4 vertices\n"},
        {"index out of range", replaced(obj_text, "f -4/-4", "f -99999999999999999999/-4"),
         mtl_text, P + "t_0.obj:15: the index in \"-99999999999999999999/-4\" is out of range\n"},
        {"absolute index", replaced(obj_text, "f -4/-4", "f 1/1"), mtl_text,
         P + "t_0.obj:15: the index in \"1/1\" is not relative: every index counts back from the "
             "room's last vertex (-1)\n"},
        // 0 would be one past the room's last vertex.
        {"index 0", replaced(obj_text, "f -4/-4", "f 0/0"), mtl_text,
         P + "t_0.obj:15: the index in \"0/0\" is not relative: every index counts back from the "
             "room's last vertex (-1)\n"},
        {"index -0", replaced(obj_text, "f -4/-4", "f -0/-0"), mtl_text,
         P + "t_0.obj:15: the index in \"-0/-0\" is not relative: every index counts back from the "
             "room's last vertex (-1)\n"},
        {"two indices differ", replaced(obj_text, "f -4/-4", "f -4/-3"), mtl_text,
         P + "t_0.obj:15: the face corner \"-4/-3\" names different vertex and texture coordinate "
             "numbers\n"},
        {"garbled corner", replaced(obj_text, "f -4/-4", "f -4"), mtl_text,
         P + "t_0.obj:15: \"-4\" is not a face corner (-N/-N)\n"},
        {"four corners", replaced(obj_text, "-2/-2 -1/-1\n", "-2/-2 -1/-1 -3/-3\n"), mtl_text,
         P + "t_0.obj:15: the face has more than 3 corners\n"},
        {"two corners", replaced(obj_text, "-2/-2 -1/-1\n", "-2/-2\n"), mtl_text,
         P + "t_0.obj:15: the face has 2 corners, not 3\n"},
        {"fewer Kd lines than vertices", obj_text,
         replaced(mtl_text, "Kd 1.000000 1.000000 1.000000\n", ""),
         P + "t_0.mtl:3: \"local1\" has 3 Kd lines, fewer than the 4 vertices of room_1\n"},
        {"more Kd lines than vertices", obj_text, mtl_text + "Kd 0.000000 0.000000 0.000000\n",
         P + "t_0.mtl:3: \"local1\" has 5 Kd lines, more than the 4 vertices of room_1\n"},
        {"fewer vt lines than v lines", replaced(obj_text, "vt 0.000000 0.000000\n", ""), mtl_text,
         P + "t_0.obj:13: room_1 has 4 v lines but 3 vt lines before this face\n"},
        {"no such material", replaced(obj_text, "usemtl local1", "usemtl local2"), mtl_text,
         P + "t_0.obj:4: no material \"local2\" in t_0.mtl\n"},
        {"room without its o line", replaced(obj_text, "o room_1\n", ""), mtl_text,
         P + "t_0.obj:5: usemtl \"local1\" is not followed by an o line\n"},
        {"room misnamed", replaced(obj_text, "o room_1", "o hill"), mtl_text,
         P + "t_0.obj:5: \"hill\" is not a room name (room_N)\n"},
        {"vertex before the first room", replaced(obj_text, "usemtl", "v 0 0 0\nusemtl"), mtl_text,
         P + "t_0.obj:4: a v line before the first room\n"},
        {"junk", "\177ELF\002\001\001" + std::string(3, '\0') + " more\n", mtl_text,
         P + "t_0.obj:1: \"?ELF??????\" does not begin a line of a terrain file\n"},
        {"text of another kind", "<html>\n<body>\n", mtl_text,
         P + "t_0.obj:1: \"<html>\" does not begin a line of a terrain file\n"},
        {"junk material file", obj_text, "newmtl local1\nKa 1 1 1\n",
         P + "t_0.mtl:2: \"Ka\" does not begin a line of a terrain material file\n"},
        {"empty geometry file", "", mtl_text,
         P + "t_0.obj:1: no mtllib line before the end of the file: it is cut short or not a "
             "terrain file\n"},
        {"geometry file of comment lines", obj_text.substr(0, obj_text.find("mtllib")), mtl_text,
         P + "t_0.obj:3: no mtllib line before the end of the file: it is cut short or not a "
             "terrain file\n"},
        {"geometry file cut before its room", obj_text.substr(0, obj_text.find("usemtl")),
         mtl_text,
         P + "t_0.mtl:3: no room of t_0.obj uses the material \"local1\": t_0.obj is cut short "
             "or lacks that room\n"},
        {"output is the input",
         obj_text,
         mtl_text,
         P + "t_0.obj: the output ./t_0.obj would replace the input\n",
         {"-o", "./t_0.obj", "t_0.obj"}},
        {"output is the material file",
         obj_text,
         mtl_text,
         P + "t_0.mtl: the output ./t_0.mtl would replace the material file of t_0.obj\n",
         {"-o", "./t_0.mtl", "t_0.obj"}},
        {"output in no folder",
         obj_text,
         mtl_text,
         P + "t_0.mtl/t.glb: cannot create a temporary file beside it: Not a directory\n",
         {"-o", "t_0.mtl/t.glb", "t_0.obj"}},
        {"output is a folder",
         obj_text,
         mtl_text,
         P + "sub: cannot put the file in place: Is a directory\n",
         {"-o", "sub", "t_0.obj"}},
    };
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir dir;
        if (c.geometry == "-")
            fs::create_directory(dir / "t_0.obj");
        else
            write_file(dir / "t_0.obj", Bytes(c.geometry.begin(), c.geometry.end()));
        write_file(dir / "t_0.mtl", Bytes(c.material.begin(), c.material.end()));
        fs::create_directory(dir / "sub");
        const Names before = list_files(dir.path);
        const ToolRun run = run_converter(dir.path, c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(list_files(dir.path), before);  // no .glb, no temporary file
    }
}

TEST(GltfInput, AFailedWriteIsReportedAndLeavesNothing)
{
    // Under a file size limit of 1 KiB, with the signal it raises ignored, the writes past it
    // fail with "File too large"; the .glb of 12 x 12 pixels is larger.
    const TempDir dir;
    ASSERT_NO_FATAL_FAILURE(write_tool_output(dir));
    const Names before = list_files(dir.path);
    const ToolRun run =
        run_program(dir.path, {"bash", "-c", "ulimit -f 1; trap '' XFSZ; exec \"$0\" \"$@\"",
                               VORN_TERRAIN_GLTF_EXE, "land_0.obj"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "vorn-terrain-gltf: land_0.glb: cannot write the file (is the disk full?)\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(list_files(dir.path), before);  // no .glb, no temporary file
}

// An output that is a device or a pipe (or a link to one) is written into, never renamed over:
// a plain file in /dev/null's place would take every later write to it, and a pipe's reader
// would get nothing.
TEST(GltfInput, AnOutputThatIsADeviceOrAPipeIsWrittenIntoNotReplaced)
{
#ifdef _WIN32
    GTEST_SKIP() << "no devices or named pipes as files here";
#else
    if (!fs::is_character_file("/dev/null")) GTEST_SKIP() << "no /dev/null here";
    const TempDir dir;
    fs::create_symlink("/dev/null", dir / "sink.glb");
    ASSERT_EQ(mkfifo((dir / "pipe.glb").c_str(), 0600), 0);
    // The reader, open before the write without waiting for a writer, takes what the pipe got.
    const int reader = open((dir / "pipe.glb").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const auto whole = [](std::ostream& stream) { return write_bytes(stream, "glTF"); };
    Problem problem;
    const bool written =
        write_files_whole({{dir / "sink.glb", whole}, {dir / "pipe.glb", whole}}, &problem);
    char bytes[16] = {};
    const ssize_t count = read(reader, bytes, sizeof bytes);
    close(reader);
    const std::string piped(bytes, size_t(std::max<ssize_t>(count, 0)));
    EXPECT_TRUE(written);
    EXPECT_EQ(piped, "glTF");
    EXPECT_TRUE(fs::is_symlink(dir / "sink.glb"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(fs::is_fifo(dir / "pipe.glb"));
    Names names;  // no temporary file left
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Names{"pipe.glb", "sink.glb"}));
#endif
}

// Memory can run out while a file is written (a plain room's buffer is made as it goes out):
// the exception goes on to the caller, which reports it, and neither the temporary file nor a
// partial output is left, the old output kept; a second file's failure takes the first's too.
TEST(GltfInput, AWriteThatThrowsLeavesNothing)
{
    const TempDir dir;
    write_file(dir / "old.glb", Bytes{1, 2, 3});
    const Names before = list_files(dir.path);
    const auto part_then_throw = [](std::ostream& stream) -> bool {
        stream.write("glTF", 4);
        throw std::bad_alloc();
    };
    const auto whole = [](std::ostream& stream) { return write_bytes(stream, "glTF"); };
    const std::vector<std::vector<OutputFile>> cases = {
        {{dir / "old.glb", part_then_throw}},
        {{dir / "new.glb", whole}, {dir / "new.html", part_then_throw}},
    };
    for (const std::vector<OutputFile>& files : cases) {
        Problem problem;
        EXPECT_THROW(write_files_whole(files, &problem), std::bad_alloc);
        EXPECT_EQ(list_files(dir.path), before);  // no temporary file, no new output
        EXPECT_EQ(read_file(dir / "old.glb"), std::string("\1\2\3"));
    }
}

TEST(GltfInput, FilesOfOtherWritersOfTheFormatConvertAlike)
{
    // CR LF line ends (the Windows build's geometry files) and other comment lines give the
    // same .glb byte for byte.
    const TempDir dir;
    write_tool_output(dir);
    ASSERT_EQ(run_converter(dir.path, {"land_0.obj"}).status, 0);
    const std::string expected = read_file(dir / "land_0.glb");
    ASSERT_FALSE(expected.empty());

    const std::string geometry = read_file(dir / "land_0.obj");
    const std::string material = read_file(dir / "land_0.mtl");
    const std::string credit = "# c/o vorn-terrain (see README.md in its repository)\n";
    struct Variant {
        const char* what;
        std::string geometry, material;
    };
    const Variant variants[] = {
        {"CR LF", with_crlf(geometry), with_crlf(material)},
        {"CR LF geometry only", with_crlf(geometry), material},
        {"other comments", replaced(geometry, credit, "# made by hand\n# on a Tuesday\n"),
         replaced(material, credit, "#another writer\n")},
        // An older writer printed -nan where vorn-terrain writes a texture coordinate of 0.
        {"nan texture coordinates", nan_for_zero_texcoords(geometry), material},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.what);
        write_file(dir / "other.obj", Bytes(v.geometry.begin(), v.geometry.end()));
        write_file(dir / "land_0.mtl", Bytes(v.material.begin(), v.material.end()));
        const ToolRun run = run_converter(dir.path, {"other.obj"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(read_file(dir / "other.glb") == expected);
    }
}

TEST(GltfInput, GeometryFileCutAtARoomIsRefused)
{
    // After a full disk the tool leaves a geometry file cut short; cut between rooms, every line
    // of it is sound, but the materials of the rooms lost are in the material file, unused. At
    // two rooms per side each room has 7 x 7 vertices: newmtl lines 3, 53, 103, 153.
    const TempDir dir;
    write_tool_output(dir, "/R2");
    const std::string geometry = read_file(dir / "land_0.obj");
    struct Cut {
        const char* before;
        const char* message;
    };
    const Cut cuts[] = {
        {"usemtl local2", "vorn-terrain-gltf: land_0.mtl:53: no room of cut.obj uses the material "
                          "\"local2\": cut.obj is cut short or lacks that room\n"},
        {"usemtl local3", "vorn-terrain-gltf: land_0.mtl:103: no room of cut.obj uses the material "
                          "\"local3\": cut.obj is cut short or lacks that room\n"},
        {"usemtl local4", "vorn-terrain-gltf: land_0.mtl:153: no room of cut.obj uses the material "
                          "\"local4\": cut.obj is cut short or lacks that room\n"},
    };
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.before);
        const std::string cut = geometry.substr(0, geometry.find(c.before));
        write_file(dir / "cut.obj", Bytes(cut.begin(), cut.end()));
        const ToolRun run = run_converter(dir.path, {"cut.obj"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.message);
        EXPECT_FALSE(fs::exists(dir / "cut.glb"));
    }
    // The whole file converts.
    const ToolRun whole = run_converter(dir.path, {"land_0.obj"});
    EXPECT_EQ(whole.status, 0) << whole.err;
}

// The first colour of the first mesh of the .glb at `path`, or -1 when there is none.
float first_red(const std::string& path)
{
    const ReadGlb glb = read_glb(path);
    if (!glb.ok || glb.model.meshes.empty()) return -1;
    return accessor_floats(glb.model,
                           glb.model.meshes[0].primitives[0].attributes.at("COLOR_0"))[0];
}

TEST(GltfInput, MaterialFileIsTakenAsWrittenThenBesideTheGeometryFile)
{
    const std::string& obj_text = small_terrain().geometry;
    const std::string& mtl_text = small_terrain().material;
    // The tool ran in top/ on maps/t.ico: the mtllib line says maps/t_0.mtl. Three material files
    // that differ in their first colour tell which one the converter read.
    const TempDir dir;
    fs::create_directories(dir / "top/maps/maps");
    fs::create_directories(dir / "elsewhere/maps");
    const std::string geometry = replaced(obj_text, "mtllib t_0.mtl", "mtllib maps/t_0.mtl");
    write_file(dir / "top/maps/t_0.obj", Bytes(geometry.begin(), geometry.end()));
    auto write_material = [&](const std::string& path, const char* red) {
        const std::string text =
            replaced(mtl_text, "Kd 1.000000 0.000000 0.000000", std::string("Kd ") + red + " 0 0");
        write_file(path, Bytes(text.begin(), text.end()));
    };
    write_material(dir / "top/maps/t_0.mtl", "0.04045");         // as written from top/
    write_material(dir / "top/maps/maps/t_0.mtl", "0.0129200");  // as written, beside t_0.obj
    write_material(dir / "elsewhere/maps/t_0.mtl", "1");         // never: not beside t_0.obj
    const float as_written = 0.04045f / 12.92f, beside = 0.01292f / 12.92f;

    ASSERT_EQ(run_converter(dir / "top", {"maps/t_0.obj", "-o", "../a.glb"}).status, 0);
    EXPECT_FLOAT_EQ(first_red(dir / "a.glb"), as_written);
    // From elsewhere/ the name as written is elsewhere/maps/t_0.mtl... which exists, so it wins.
    ASSERT_EQ(run_converter(dir / "elsewhere", {"../top/maps/t_0.obj", "-o", "../b.glb"}).status,
              0);
    EXPECT_FLOAT_EQ(first_red(dir / "b.glb"), 1.0f);
    // From a folder without maps/, the name is taken beside the geometry file.
    ASSERT_EQ(run_converter(dir.path, {"top/maps/t_0.obj", "-o", "c.glb"}).status, 0);
    EXPECT_FLOAT_EQ(first_red(dir / "c.glb"), beside);
    // And when even that is missing, the file beside it under its own name.
    fs::remove(dir / "top/maps/maps/t_0.mtl");
    ASSERT_EQ(run_converter(dir.path, {"top/maps/t_0.obj", "-o", "d.glb"}).status, 0);
    EXPECT_FLOAT_EQ(first_red(dir / "d.glb"), as_written);
}

TEST(GltfInput, EveryInputIsConvertedAfterOneFails)
{
    const std::string& obj_text = small_terrain().geometry;
    const std::string& mtl_text = small_terrain().material;
    const TempDir dir;
    fs::create_directory(dir / "maps");
    write_file(dir / "t_0.mtl", Bytes(mtl_text.begin(), mtl_text.end()));
    write_file(dir / "maps/t_0.mtl", Bytes(mtl_text.begin(), mtl_text.end()));
    write_file(dir / "a.obj", Bytes(obj_text.begin(), obj_text.end()));
    write_file(dir / "maps/B.OBJ", Bytes(obj_text.begin(), obj_text.end()));
    const std::string bad = replaced(obj_text, "v 0.000000 1.000000 -16.000000\n", "");
    write_file(dir / "bad.obj", Bytes(bad.begin(), bad.end()));
    write_file(dir / "-c", Bytes(obj_text.begin(), obj_text.end()));

    const ToolRun run = run_converter(dir.path, {"a.obj", "bad.obj", "maps/B.OBJ", "--", "-c"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "vorn-terrain-gltf: bad.obj:13: room_1 has 3 v lines but 4 vt lines "
              "before this face\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(list_files(dir.path), Names({"-c", "-c.glb", "a.glb", "a.obj", "bad.obj", "maps/",
                                           "maps/B.OBJ", "maps/B.glb", "maps/t_0.mtl", "t_0.mtl"}));
    EXPECT_EQ(read_file(dir / "a.glb"), read_file(dir / "maps/B.glb"));

    // A second run replaces the files it made.
    const ToolRun again = run_converter(dir.path, {"a.obj", "--output=maps/B.glb"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(read_file(dir / "a.glb"), read_file(dir / "maps/B.glb"));
}

TEST(GltfInput, OutputOptionNamesTheFile)
{
    for (const Names& arguments :
         {Names{"-o", "out.glb", "t_0.obj"}, Names{"t_0.obj", "-oout.glb"},
          Names{"--output", "out.glb", "t_0.obj"}, Names{"--out=out.glb", "t_0.obj"}}) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const TempDir dir;
        write_small_terrain(dir);
        const ToolRun run = run_converter(dir.path, arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(list_files(dir.path), Names({"out.glb", "t_0.mtl", "t_0.obj"}));
        EXPECT_TRUE(read_glb(dir / "out.glb").ok);
    }
}

TEST(GltfInput, MaxErrorTakesAnyFiniteNumberFromZeroUp)
{
    for (const Names& arguments :
         {Names{"--max-error=1", "t_0.obj"}, Names{"t_0.obj", "--max-error", "0.25"},
          Names{"--max=0", "t_0.obj"}, Names{"--max-error=-0", "t_0.obj"},
          Names{"--max-error=1e-3", "t_0.obj"}, Names{"--max-error=300", "t_0.obj"},
          Names{"--max-error=2", "--max-error=0.5", "t_0.obj"}}) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const TempDir dir;
        write_small_terrain(dir);
        const ToolRun run = run_converter(dir.path, arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const ReadGlb glb = read_glb(dir / "t_0.glb");
        EXPECT_TRUE(glb.ok) << glb.error;
        EXPECT_EQ(glb.model.images.size(), 2u);  // simplified: the room's colours and normals
    }
}

TEST(GltfInput, ARoomThatIsNoGridIsRefusedOnlyWhenSimplified)
{
    // t_0.obj's vertices, lines 6 to 9: (-16, 128, -16), (0, 1, -16), (-16, 0, 0), (0, -126, 0).
    const std::string& obj_text = small_terrain().geometry;
    struct Case {
        std::string geometry, what;
    };
    const Case cases[] = {
        {replaced(obj_text, "v -16.000000 0.000000 0.000000", "v -15.000000 0.000000 0.000000"),
         "its vertex 3 lies off the grid of its first vertices"},
        {replaced(obj_text, "v 0.000000 1.000000 -16.000000", "v 16.000000 1.000000 -16.000000"),
         "its rows lie 16.000000 apart, its columns 32.000000"},
        {replaced(obj_text, "v -16.000000 0.000000 0.000000", "v -16.000000 0.000000 -16.000000"),
         "its 4 vertices make no whole rows of 3"},
        {replaced(replaced(obj_text, "v -16.000000 0.000000 0.000000",
                           "v 16.000000 0.000000 -16.000000"),
                  "v 0.000000 -126.000000 0.000000", "v 32.000000 -126.000000 -16.000000"),
         "its vertices make 1 rows of 4, too few for a square"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir dir;
        write_small_terrain(dir);
        write_file(dir / "t_0.obj", Bytes(c.geometry.begin(), c.geometry.end()));
        const ToolRun refused = run_converter(dir.path, {"--max-error=0.5", "t_0.obj"});
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.err,
                  "vorn-terrain-gltf: t_0.obj:5: room_1 cannot be simplified: " + c.what + "\n");
        EXPECT_EQ(list_files(dir.path), Names({"t_0.mtl", "t_0.obj"}));
        const ToolRun full = run_converter(dir.path, {"t_0.obj"});
        EXPECT_EQ(full.status, 0) << full.err;
        EXPECT_TRUE(read_glb(dir / "t_0.glb").ok);
    }
}

TEST(GltfInput, HtmlOptionWritesThePageNamedAfterTheGlb)
{
    // The page's content is tried in a browser (tests/browser); here only its name and that it
    // carries the .glb.
    const std::string& obj_text = small_terrain().geometry;
    const std::string& mtl_text = small_terrain().material;
    if (!have_viewer()) {
        // Built without Node.js and npm: --html is a mistake of the command line, and nothing
        // is written.
        const TempDir dir;
        write_small_terrain(dir);
        const ToolRun run = run_converter(dir.path, {"--html", "t_0.obj"});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "vorn-terrain-gltf: option '--html' is not available: this build has "
                           "no viewer (it needs Node.js and npm when it is built)\n" +
                               TRY_HELP);
        EXPECT_EQ(list_files(dir.path), Names({"t_0.mtl", "t_0.obj"}));
        return;
    }
    struct Case {
        Names arguments;
        Names files;        // after the run: the .glb, the page, then the inputs
        std::string shown;  // the .glb's name as the page's HTML writes it
    };
    const Case cases[] = {
        {{"--html", "t_0.obj"}, {"t_0.glb", "t_0.html", "t_0.mtl", "t_0.obj"}, "t_0.glb"},
        {{"t_0.obj", "--htm", "-o", "out.GLB"},
         {"out.GLB", "out.html", "t_0.mtl", "t_0.obj"},
         "out.GLB"},
        {{"--html", "--output=out", "t_0.obj"}, {"out", "out.html", "t_0.mtl", "t_0.obj"}, "out"},
        {{"--html", "-o", "<a&'b\">.glb", "t_0.obj"},
         {"<a&'b\">.glb", "<a&'b\">.html", "t_0.mtl", "t_0.obj"},
         "&lt;a&amp;&#39;b&quot;&gt;.glb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const TempDir dir;
        write_file(dir / "t_0.obj", Bytes(obj_text.begin(), obj_text.end()));
        write_file(dir / "t_0.mtl", Bytes(mtl_text.begin(), mtl_text.end()));
        const ToolRun run = run_converter(dir.path, c.arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out + run.err, "");
        EXPECT_EQ(list_files(dir.path), c.files);
        const std::string glb = read_file(dir / c.files[0]);
        const std::string page = read_file(dir / c.files[1]);
        EXPECT_TRUE(read_glb(dir / c.files[0]).ok);
        EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
        EXPECT_NE(page.find("<title>" + c.shown + " (loading)</title>"), std::string::npos);
        const std::string start = "data-name=\"" + c.shown + "\">";
        const size_t from = page.find(start) + start.size();
        const size_t to = page.find("</script>", from);
        ASSERT_NE(to, std::string::npos);
        EXPECT_EQ(from_base64(page.substr(from, to - from)), glb);
    }
}

// A picture's terrain is the same whether the picture stays whole or its array becomes the
// terrain's colours (one room as drawn, its pixels taken in waves beyond 65536 of them, some waves in
// several bands).
TEST(GltfInput, APictureTakenIntoItsTerrainGivesTheSameTerrain)
{
    struct Case {
        const char* name;
        uint32_t width, height;
        PictureOptions options;
        int32_t origin_x = 0, origin_y = 0;
    };
    PictureOptions clockwise_scaled;
    clockwise_scaled.clockwise = true;
    clockwise_scaled.scale = 0.75;
    clockwise_scaled.texture_s = 3;
    PictureOptions rooms;
    rooms.rooms = 3;
    PictureOptions tool;
    tool.tool_axes = true;
    tool.rooms = 2;
    const Case cases[] = {
        {"one room, in waves", 1024, 701, {}, 512, 350},
        {"clockwise, scaled, a hotspot", 257, 300, clockwise_scaled, 3, 299},
        {"one pixel", 1, 1, {}},
        {"three rooms", 40, 31, rooms, 20, 15},
        {"the tool's axes", 40, 31, tool, 20, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture picture;
        picture.width = c.width;
        picture.height = c.height;
        picture.origin_x = c.origin_x;
        picture.origin_y = c.origin_y;
        for (size_t k = 0; k < size_t(c.width) * c.height; ++k)
            picture.rgba.insert(picture.rgba.end(),
                                {uint8_t(k * 31), uint8_t(k >> 8), uint8_t(k * 7 + 1),
                                 k % 13 == 0 ? uint8_t(0) : uint8_t(k * 5)});
        Terrain kept, taken;
        PictureFrame kept_frame, taken_frame;
        picture_terrain(picture, c.options, &kept, &kept_frame);
        picture_terrain_taking_pixels(&picture, c.options, &taken, &taken_frame);
        EXPECT_TRUE(picture.rgba.empty());
        EXPECT_EQ(taken.heights, kept.heights);
        EXPECT_EQ(taken.colour_bytes, kept.colour_bytes);
        EXPECT_EQ(taken.squares, kept.squares);
        EXPECT_EQ(taken.column_x, kept.column_x);
        EXPECT_EQ(taken.column_s, kept.column_s);
        EXPECT_EQ(taken.row_z, kept.row_z);
        EXPECT_EQ(taken.row_t, kept.row_t);
        EXPECT_EQ(taken.vertex_count, kept.vertex_count);
        EXPECT_EQ(taken.clockwise, kept.clockwise);
        ASSERT_EQ(taken.rooms.size(), kept.rooms.size());
        for (size_t r = 0; r < kept.rooms.size(); ++r) {
            const TerrainRoom &a = taken.rooms[r], &b = kept.rooms[r];
            EXPECT_EQ(a.name, b.name);
            EXPECT_EQ(std::vector<uint64_t>({a.line, a.first_vertex, a.vertex_count,
                                             a.first_colour, a.corner_count, a.columns, a.rows,
                                             a.first_sample, a.first_column, a.first_row,
                                             a.first_square}),
                      std::vector<uint64_t>({b.line, b.first_vertex, b.vertex_count,
                                             b.first_colour, b.corner_count, b.columns, b.rows,
                                             b.first_sample, b.first_column, b.first_row,
                                             b.first_square}));
        }
        EXPECT_EQ(std::vector<double>({double(taken_frame.width), double(taken_frame.height),
                                       taken_frame.origin_x, taken_frame.origin_y,
                                       taken_frame.step_x, taken_frame.step_z}),
                  std::vector<double>({double(kept_frame.width), double(kept_frame.height),
                                       kept_frame.origin_x, kept_frame.origin_y,
                                       kept_frame.step_x, kept_frame.step_z}));
    }
}

// The .glb is written from the model's buffer where it lies, beside the JSON tinygltf writes
// without it: the bytes must be those tinygltf writes of the whole model, in the file and in
// memory (for the page), and the model whole again afterwards. A binary chunk whose length is
// no multiple of 4 (its padding), a model without a buffer and a simplified one are among them.
// A plain full room's buffer left unfilled, made as the file is written or filled in later,
// must hold the same bytes: with one clear pixel in eleven, clockwise, in blocks, in rows longer
// than a block, and with a square of four triangles, the halves of both diagonals, as a
// geometry file may give them.
TEST(GltfInput, TheGlbIsWhatTinygltfWritesOfTheModel)
{
    struct Case {
        const char* name;
        uint32_t width, height;
        std::vector<uint8_t> alpha;  // per pixel, top row first
        SurfaceOptions surface;
        bool clockwise;
        bool both_diagonals = false;  // the first square's four halves triangles
    };
    std::vector<uint8_t> scattered(260 * 260);
    for (size_t k = 0; k < scattered.size(); ++k)
        scattered[k] = k * 7919 % 11 == 0 ? 0 : uint8_t(1 + k % 250);
    std::vector<uint8_t> long_rows(scattered.begin(), scattered.begin() + 60000);
    const Case cases[] = {
        {"one corner clear, byte indices", 3, 2, {9, 40, 0, 200, 255, 1}, {}, false},
        {"all clear", 2, 2, {0, 0, 0, 0}, {}, false},
        {"simplified", 4, 3, {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, {true, 0.5}, false},
        {"scattered clear pixels, 4-byte indices", 260, 260, scattered, {}, true},
        {"halves of both diagonals", 3, 2, {9, 40, 50, 200, 255, 1}, {}, false, true},
        // More of a row's values and squares than the written block holds.
        {"rows longer than a block", 30000, 2, long_rows, {}, false},
    };
    bool padded = false;  // a binary chunk padded
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture picture;
        picture.width = c.width;
        picture.height = c.height;
        for (size_t k = 0; k < c.alpha.size(); ++k)
            picture.rgba.insert(picture.rgba.end(),
                                {uint8_t(17 * k), uint8_t(255 - 3 * k), uint8_t(k), c.alpha[k]});
        Terrain terrain;
        PictureFrame frame;
        PictureOptions options;
        options.clockwise = c.clockwise;
        picture_terrain(picture, options, &terrain, &frame);
        if (c.both_diagonals) {
            terrain.squares[0] = 0xF;
            std::vector<uint32_t> corners;
            room_triangles(terrain, terrain.rooms[0], &corners);
            terrain.rooms[0].corner_count = corners.size();
        }
        TerrainSurface surface;
        Problem problem;
        ASSERT_TRUE(make_surface(terrain, c.surface, "p.png", &surface, &problem)) << problem.what;
        tinygltf::Model model;
        ASSERT_TRUE(build_model(terrain, surface, "p.png", &model, &problem)) << problem.what;
        padded = padded || (!model.buffers.empty() && model.buffers[0].data.size() % 4 != 0);
        std::ostringstream stream(std::ios::binary);
        tinygltf::TinyGLTF gltf;
        ASSERT_TRUE(gltf.WriteGltfSceneToStream(&model, stream, false, true));
        const std::string expected = stream.str();
        const tinygltf::Model before = model;

        std::string bytes;
        ASSERT_TRUE(glb_bytes(&model, &bytes));
        EXPECT_TRUE(bytes == expected);
        EXPECT_TRUE(model == before);
        const TempDir dir;
        ASSERT_TRUE(write_glb_file(&model, dir / "p.glb", &problem)) << problem.what;
        EXPECT_TRUE(read_file(dir / "p.glb") == expected);
        EXPECT_TRUE(model == before);

        tinygltf::Model left;
        UnfilledBinary unfilled;
        ASSERT_TRUE(build_model(terrain, surface, "p.png", &left, &problem, {}, &unfilled));
        EXPECT_EQ(unfilled.in_use, !c.surface.simplify && !model.bufferViews.empty());
        ASSERT_TRUE(write_glb_file(&left, dir / "u.glb", &problem, &unfilled)) << problem.what;
        EXPECT_TRUE(read_file(dir / "u.glb") == expected);
        fill_unfilled_binary(&left, &unfilled);
        EXPECT_FALSE(unfilled.in_use);
        EXPECT_TRUE(left == before);
    }
    EXPECT_TRUE(padded);
}

// A simplified terrain's model is the same bytes whether its surface made the textures beside
// the simplifier or the model's stage made them after it; and a model of one room, laid out in
// buffer 0 as its parts are made, is the one join_streams lays out of the same parts each in a
// buffer of its own.
TEST(GltfInput, AModelIsTheSameWhereverItsTexturesAndItsLayoutAreMade)
{
    struct Case {
        const char* name;
        int rooms;               // per side of a 23 x 17 picture; 0 for a hand-made room
        SurfaceOptions surface;
        ModelOptions model;
        bool beside;             // the surface makes the textures
    };
    const Case cases[] = {
        {"one room", 1, {true, 1}, {}, true},
        {"3 x 3 rooms, one without triangles", 3, {true, 1}, {}, true},
        {"one room, quantized", 1, {true, 2}, {true, false, false, {}}, true},
        {"one room in full", 1, {}, {}, false},
        {"a hand-made room that is no grid room", 0, {true, 0.25}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terrain terrain;
        if (c.rooms > 0) {
            // Plateaus, a slope, pixels that differ, and a transparent corner.
            Picture picture;
            picture.width = 23;
            picture.height = 17;
            for (uint32_t y = 0; y < picture.height; ++y)
                for (uint32_t x = 0; x < picture.width; ++x) {
                    const uint8_t height = x < 8 && y < 6   ? 0
                                           : x > 15         ? uint8_t(200)
                                           : y > 10         ? uint8_t(40 + 9 * x)
                                                            : uint8_t(1 + (x * 37 + y * 11) % 90);
                    picture.rgba.insert(picture.rgba.end(), {uint8_t(11 * x), uint8_t(7 * y),
                                                             uint8_t(x * y), height});
                }
            PictureOptions options;
            options.rooms = c.rooms;
            PictureFrame frame;
            picture_terrain(picture, options, &terrain, &frame);
        } else {
            HandRoom room;
            room.columns = 5, room.rows = 4;
            room.squares = {"#/#/", "/#/#", "##//"};
            Problem problem;
            ASSERT_TRUE(hand_terrain({room}, [](double x, double z) { return x * x - z; },
                                     &terrain, &problem))
                << problem.what;
        }
        Problem problem;
        TerrainSurface surface;
        ASSERT_TRUE(make_surface(terrain, c.surface, "p.png", &surface, &problem)) << problem.what;
        EXPECT_EQ(surface.textured, c.beside);
        tinygltf::Model model;
        ASSERT_TRUE(build_model(terrain, surface, "p.png", &model, &problem, c.model))
            << problem.what;
        std::string bytes;
        ASSERT_TRUE(glb_bytes(&model, &bytes));

        if (c.surface.simplify) {
            TerrainSurface after = surface;
            after.textured = false;
            after.textures = AtlasTextures{};
            tinygltf::Model made_after;
            ASSERT_TRUE(build_model(terrain, after, "p.png", &made_after, &problem, c.model));
            std::string after_bytes;
            ASSERT_TRUE(glb_bytes(&made_after, &after_bytes));
            EXPECT_TRUE(after_bytes == bytes);
        }
        if (c.rooms > 1 || c.model.quantize) continue;  // their parts are no longer apart
        ASSERT_EQ(model.buffers.size(), 1u);
        tinygltf::Model parts = model;
        parts.buffers.assign(model.bufferViews.size(), tinygltf::Buffer{});
        for (size_t k = 0; k < model.bufferViews.size(); ++k) {
            tinygltf::BufferView& view = parts.bufferViews[k];
            const auto from = model.buffers[0].data.begin() + std::ptrdiff_t(view.byteOffset);
            parts.buffers[k].data.assign(from, from + std::ptrdiff_t(view.byteLength));
            view.buffer = int(k);
            view.byteOffset = 0;
            view.byteStride = 0;
        }
        ASSERT_TRUE(join_streams(&parts));
        std::string joined;
        ASSERT_TRUE(glb_bytes(&parts, &joined));
        EXPECT_TRUE(joined == bytes);
    }
}

TEST(GltfInput, PageCarriesEveryByteOfTheGlbInBase64)
{
    // Each length modulo 3 ends the text its own way; bytes with the high bit set included.
    const struct {
        std::string bytes, text;
    } cases[] = {{"", ""},
                 {"a", "YQ=="},
                 {"ab", "YWI="},
                 {"abc", "YWJj"},
                 {std::string("\xff\xfe\x00\x80", 4), "//4AgA=="},
                 {std::string(1, '\0') + "glTF", "AGdsVEY="}};
    if (!have_viewer()) GTEST_SKIP() << "this build has no viewer (Node.js and npm were missing)";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string page = html_page(c.bytes, "n.glb");
        EXPECT_NE(page.find("data-name=\"n.glb\">" + c.text + "</script>"), std::string::npos);
    }
}

TEST(GltfInput, CommandLineErrorsEndWithStatusTwo)
{
    struct Case {
        Names arguments;
        std::string error;
    };
    const Case cases[] = {
        {{}, "no input file"},
        {{"-o", "x.glb", "t_0.obj", "t_0.obj"}, "-o takes a single input file, not 2"},
        {{"t_0.obj", "-o"}, "option requires an argument -- 'o'"},
        {{"t_0.obj", "--output"}, "option '--output' requires an argument"},
        {{"-o", "a.glb", "-o", "b.glb", "t_0.obj"}, "only one output file can be given"},
        {{"-o", "", "t_0.obj"}, "the output file name is empty"},
        {{"-x", "t_0.obj"}, "invalid option -- 'x'"},
        {{"--verbose", "t_0.obj"}, "unrecognized option '--verbose'"},
        {{"--help=all"}, "option '--help' doesn't allow an argument"},
        {{"t_0.obj", "--max-error"}, "option '--max-error' requires an argument"},
        {{"--max-error=-1", "t_0.obj"}, "invalid --max-error value '-1'"},
        {{"--max-error", "-0.5", "t_0.obj"}, "invalid --max-error value '-0.5'"},
        {{"--max-error=", "t_0.obj"}, "invalid --max-error value ''"},
        {{"--max-error=one", "t_0.obj"}, "invalid --max-error value 'one'"},
        {{"--max-error=1x", "t_0.obj"}, "invalid --max-error value '1x'"},
        {{"--max-error= 1", "t_0.obj"}, "invalid --max-error value ' 1'"},
        {{"--max-error=nan", "t_0.obj"}, "invalid --max-error value 'nan'"},
        {{"--max-error=inf", "t_0.obj"}, "invalid --max-error value 'inf'"},
        {{"--max-error=-inf", "t_0.obj"}, "invalid --max-error value '-inf'"},
        {{"--max-error=1e999", "t_0.obj"}, "invalid --max-error value '1e999'"},
        {{"--max-error", "t_0.obj"}, "invalid --max-error value 't_0.obj'"},
        {{"--html=yes", "t_0.obj"}, "option '--html' doesn't allow an argument"},
        {{"--h", "t_0.obj"}, "option '--h' is ambiguous; possibilities: '--help' '--html'"},
        {{"--scale=0", "t.ico"}, "invalid --scale value '0'"},
        {{"--scale=automatic", "t.ico"}, "invalid --scale value 'automatic'"},
        // Beyond these a position is no longer finite, or the pixels' places fall together.
        {{"--scale=1e300", "t.ico"},
         "invalid --scale value '1e300': its size can be 0.000001 to 2147483648"},
        {{"--scale=-0.0000001", "t.ico"},
         "invalid --scale value '-0.0000001': its size can be 0.000001 to 2147483648"},
        {{"--scale"}, "option '--scale' requires an argument"},
        {{"--rooms=0", "t.ico"}, "invalid --rooms value '0'"},
        {{"--rooms=101", "t.ico"}, "invalid --rooms value '101'"},
        {{"--rooms=2.5", "t.ico"}, "invalid --rooms value '2.5'"},
        {{"--texture-s=129", "t.ico"}, "invalid --texture-s value '129'"},
        {{"--texture-t", "-128.5", "t.ico"}, "invalid --texture-t value '-128.5'"},
        {{"--clockwise=yes", "t.ico"}, "option '--clockwise' doesn't allow an argument"},
        {{"--t=1", "t.ico"},
         "option '--t' is ambiguous; possibilities: '--texture-s' '--texture-t' '--tool-axes'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const TempDir dir;
        write_small_terrain(dir);
        const ToolRun run = run_converter(dir.path, c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "vorn-terrain-gltf: " + c.error + "\n" + TRY_HELP);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(list_files(dir.path), Names({"t_0.mtl", "t_0.obj"}));
    }
}

TEST(GltfInput, HelpAndVersion)
{
    const TempDir dir;
    const ToolRun version = run_converter(dir.path, {"--version", "t_0.obj"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "vorn-terrain-gltf 1.0.0\n");
    const ToolRun help = run_converter(dir.path, {"--he"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    const std::string full_help =
        "Usage: vorn-terrain-gltf [OPTION]... FILE...\n"
        "Convert pictures to terrain in binary glTF 2.0: icons and cursors (.ico, .cur)\n"
        "and PNG pictures (.png), each pixel's alpha its height and its colour the\n"
        "terrain's, and the Wavefront terrain that vorn-terrain wrote (FILE.obj and the\n"
        ".mtl file its mtllib line names). Image K of NAME.ico gives NAME_K.glb beside\n"
        "it, NAME.png gives NAME.glb, and FILE.obj gives FILE.glb.\n"
        "\n"
        "  -o, --output=FILE  write FILE instead (a single input of one image only)\n"
        "      --max-error=E  simplify every room: at each pixel the surface stays within\n"
        "                     E height units (E >= 0) of the full mesh; rooms still meet\n"
        "                     edge to edge, and the colours go into a texture\n"
        "      --html         also write a page that shows the terrain in a web\n"
        "                     browser, named as the .glb with .html for .glb\n"
        "      --watch        keep running: convert each FILE again whenever it (or\n"
        "                     its material file) is saved, and serve a live page of\n"
        "                     them on this computer alone, at the URL printed on start;\n"
        "                     open pages show each new terrain as it is converted;\n"
        "                     Ctrl-C stops it\n"
        "      --port=N       with --watch, serve on port N of 127.0.0.1 (default 8642;\n"
        "                     0: any free port)\n"
        "      --quantize     store positions as exact whole steps of the terrain's\n"
        "                     grid, normals and tangents in bytes (glTF's\n"
        "                     KHR_mesh_quantization, which not every reader opens)\n"
        "      --compress     as --quantize, and compress the vertices and triangles\n"
        "                     (glTF's EXT_meshopt_compression, which fewer readers\n"
        "                     open)\n"
        "      --help         display this help and exit\n"
        "      --version      output version information and exit\n"
        "\n"
        "Pictures:\n"
        "      --scale=S      the spacing of the pixels, a number (fractions too;\n"
        "                     negative turns the terrain half round) or auto, the\n"
        "                     default: 512 / the picture's larger side (16 with\n"
        "                     --tool-axes)\n"
        "      --rooms=R      cut the picture into R x R rooms, 1 to 100 (default 1)\n"
        "      --clockwise    wind the triangles clockwise seen from above\n"
        "      --texture-s=X  each room's texture coordinate s runs from 0 to 16 X\n"
        "                     (X from -128 to 128, default 8)\n"
        "      --texture-t=Y  and t from 0 to 16 Y\n"
        "      --tool-axes    vorn-terrain's axes, origin and rooms: the same terrain\n"
        "                     as vorn-terrain and this program on its .obj file\n"
        "      --full         convert a picture over 1024 on a side unsimplified\n"
        "\n"
        "A picture is terrain as drawn, seen from above: its top row towards -z, its\n"
        "left column towards -x, y = alpha - 127; its centre, or a cursor's hotspot, at\n"
        "x = z = 0. Images without alpha (1- to 24-bit bitmaps, PNG pictures without\n"
        "transparency) are named and skipped. A picture over 1024 on a side needs\n"
        "--max-error or --full.\n"
        "\n"
        "The material file is looked for as its name is written (from the current\n"
        "directory), then beside FILE.obj. A room without triangles gets no node.\n"
        "\n"
        "Exit status: 0 when every input was converted, 1 when one or more were not,\n"
        "2 when the command line is wrong.\n";
    // A build without the viewer (no Node.js and npm at configure) leaves --html out.
    const std::string html_lines =
        "      --html         also write a page that shows the terrain in a web\n"
        "                     browser, named as the .glb with .html for .glb\n";
    // A build without cpp-httplib, or for Windows, leaves --watch and --port out; one without
    // meshoptimizer leaves --compress out.
    const std::string watch_lines = full_help.substr(
        full_help.find("      --watch"),
        full_help.find("      --quantize") - full_help.find("      --watch"));
    const std::string compress_lines =
        "      --compress     as --quantize, and compress the vertices and triangles\n"
        "                     (glTF's EXT_meshopt_compression, which fewer readers\n"
        "                     open)\n";
    std::string expected = have_viewer() ? full_help : replaced(full_help, html_lines, "");
    if (!VORN_LIVE_PREVIEW) expected = replaced(expected, watch_lines, "");
    if (!have_compression()) expected = replaced(expected, compress_lines, "");
    EXPECT_EQ(help.out, expected);
    EXPECT_EQ(list_files(dir.path), Names());

    // Standard output that cannot be written is a failure, as GNU programs report it.
    for (const char* option : {"--help", "--version"}) {
        const ToolRun full = run_program(
            dir.path, {"bash", "-c", "exec \"$0\" \"$@\" > /dev/full", VORN_TERRAIN_GLTF_EXE, option});
        EXPECT_EQ(full.status, 1) << option;
    }
}

// The converter has no server: for --watch it runs its live program, found beside it (as in
// the build folder) or where the install puts it. Copied alone, --watch says where it looked,
// and fails before it converts.
TEST(GltfInput, WatchWithoutTheLiveProgramSaysWhereItLooked)
{
    if (!VORN_LIVE_PREVIEW) GTEST_SKIP() << "this build has no live preview";
    const TempDir dir;
    write_small_terrain(dir);
    const std::string alone = dir / "bin/vorn-terrain-gltf";
    fs::create_directory(dir / "bin");
    fs::copy_file(VORN_TERRAIN_GLTF_EXE, alone);
    // A converter that served would run until stopped.
    const ToolRun run =
        run_program(dir.path, {"timeout", "60", alone, "--watch", "--port=0", "t_0.obj"});
    EXPECT_EQ(run.status, 1);
    const std::string said = "vorn-terrain-gltf: cannot start the live preview: " +
                             (dir / "bin/vorn-terrain-gltf-live or ") +
                             (dir / "libexec/vorn-terrain/vorn-terrain-gltf-live") +
                             ": No such file or directory\n";
    EXPECT_EQ(run.err, said);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(list_files(dir.path), Names({"bin/", "bin/vorn-terrain-gltf", "t_0.mtl", "t_0.obj"}));
}

// A live program, beside the converter or where the install puts it, runs only when no other
// user may have put it there: a copy of the converter in a shared folder, or in /tmp/x, would
// otherwise run whatever anyone left beside it or in /tmp/libexec. The planted program says it
// ran by its status.
TEST(GltfInput, WatchRunsALiveProgramOnlyWhenNoOtherUserMayChangeIt)
{
    if (!VORN_LIVE_PREVIEW) GTEST_SKIP() << "this build has no live preview";
    const struct {
        const char* planted;  // where the live program is put
        fs::perms bin;        // of the converter's folder
        fs::perms libexec;    // of the folder libexec
        fs::perms program;
        bool link;  // the planted program a symbolic link to one in the temporary folder
        int status;
    } cases[] = {
        {"libexec/vorn-terrain", fs::perms(0755), fs::perms(0755), fs::perms(0755), false, 7},
        {"libexec/vorn-terrain", fs::perms(0755), fs::perms(0777), fs::perms(0755), false, 1},
        {"libexec/vorn-terrain", fs::perms(0755), fs::perms(0775), fs::perms(0755), false, 1},
        {"libexec/vorn-terrain", fs::perms(0755), fs::perms(0755), fs::perms(0757), false, 1},
        {"libexec/vorn-terrain", fs::perms(0755), fs::perms(0755), fs::perms(0755), true, 1},
        {"bin", fs::perms(0755), fs::perms(0755), fs::perms(0755), false, 7},
        {"bin", fs::perms(01777), fs::perms(0755), fs::perms(0755), false, 1},
        {"bin", fs::perms(0755), fs::perms(0755), fs::perms(0755), true, 1},
    };
    for (const auto& c : cases) {
        const TempDir dir;
        write_small_terrain(dir);
        fs::create_directories(dir / "bin");
        fs::create_directories(dir / "libexec/vorn-terrain");
        const std::string alone = dir / "bin/vorn-terrain-gltf";
        const std::string planted = dir / (std::string(c.planted) + "/vorn-terrain-gltf-live");
        fs::copy_file(VORN_TERRAIN_GLTF_EXE, alone);
        const std::string script = "#!/bin/sh\nexit 7\n";
        const std::string made = c.link ? dir / "elsewhere" : planted;
        write_file(made, Bytes(script.begin(), script.end()));
        fs::permissions(made, c.program);
        if (c.link) fs::create_symlink(made, planted);
        fs::permissions(dir / "libexec", c.libexec);
        fs::permissions(dir / "bin", c.bin);
        const ToolRun run =
            run_program(dir.path, {"timeout", "60", alone, "--watch", "--port=0", "t_0.obj"});
        EXPECT_EQ(run.status, c.status) << c.planted << " " << run.err;
        if (c.status == 1) {
            EXPECT_EQ(run.err, "vorn-terrain-gltf: cannot start the live preview: " + planted +
                                   ": it, or a folder above it, is a symbolic link or may be "
                                   "changed by another user\n");
        }
    }
}

}  // namespace
