// The whole tool, run as a user runs it: a fresh directory, arguments and typed replies.
#include "icon_builder.h"
#include "tool_run.h"
#include "tool_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

// The alphas sit on both sides of 127 because a height is alpha minus 127: 255, 128, 127 and 1
// give 128, 1, 0 and -126 in the expected geometry. The four colours differ, so swapped pixels or
// channels would show in the material.
const std::vector<uint32_t> SMALL_HILL_PIXELS = {bgra(0, 0, 255, 255), bgra(0, 255, 0, 128),
                                                  bgra(255, 0, 0, 127), bgra(255, 255, 255, 1)};

// A 2 x 2 icon whose four pixels are all occupied; origin (1, 1).
BuiltImage small_hill() { return icon_bitmap(2, 2, SMALL_HILL_PIXELS); }

// One Kd line per pixel under a single material, in the order of SMALL_HILL_PIXELS. bgra takes
// blue first, so bgra(0, 0, 255, 255) is red and becomes "1 0 0". Alpha leaves no trace here.
const std::string SMALL_HILL_MATERIAL = MATERIAL_HEADER +
                                        "newmtl local1\n"
                                        "Kd 1.000000 0.000000 0.000000\n"
                                        "Kd 0.000000 1.000000 0.000000\n"
                                        "Kd 0.000000 0.000000 1.000000\n"
                                        "Kd 1.000000 1.000000 1.000000\n";

// The geometry expected for small_hill(); only the mtllib line varies. Samples stand 16 apart and
// the origin is subtracted, so column 0, row 0 lies at x = (0 - 1) * 16 = -16 and z = -16, and
// column 1, row 1 at (0, 0). Texture coordinates grow by 128 a sample.
std::string small_hill_geometry(const std::string& material_name)
{
    // Negative face indices count back from the newest vertex: -1 is the last one, (0, -126, 0),
    // and -4 the first. The two triangles share the diagonal from -4 to -1.
    return GEOMETRY_HEADER + "mtllib " + material_name + "\n" +
           "usemtl local1\n"
           "o room_1\n"
           "v -16.000000 128.000000 -16.000000\n"
           "v 0.000000 1.000000 -16.000000\n"
           "v -16.000000 0.000000 0.000000\n"
           "v 0.000000 -126.000000 0.000000\n"
           "vt 0.000000 0.000000\n"
           "vt 128.000000 0.000000\n"
           "vt 0.000000 128.000000\n"
           "vt 128.000000 128.000000\n"
           "f -1/-1 -3/-3 -4/-4\n"
           "f -4/-4 -2/-2 -1/-1\n";
}

// Viable, PNG (not viable), viable: pixel arrays at 0x5E and 0xAE, the PNG at 0x76.
Bytes three_images() { return icon_file(1, {small_hill(), png_image(16, 16), small_hill()}); }

// A bitmap is listed by its pixel array, 40 bytes past the start of its data. With three directory
// entries the first data starts at 6 + 3 * 16 = 0x36, so its pixels are at 0x5E. Then 16 bytes of
// pixels and 8 of mask lead to the PNG at 0x76, which is listed by its start. Offsets are
// hexadecimal, padded to eight places. The listing counts images from 1, the output names from 0.
const std::string THREE_IMAGES_LISTING = LISTING_START +
                                         "\n\tImage 1\toffset:       5E\twidth: 2\theight: 2"
                                         "\n\tImage 2\toffset:       76\t-Not Viable"
                                         "\n\tImage 3\toffset:       AE\twidth: 2\theight: 2" +
                                         EXTRACTION;

// Checks both files of one converted small_hill(). `mtllib` is passed apart from `material`
// because it is the text inside the geometry, which must spell the name as the tool formed it or
// the user typed it, directory included. The geometry's expected text goes through in_text_mode
// first; the material is compared as it stands.
void expect_small_hill(const TempDir& dir, const std::string& geometry, const std::string& material,
                       const std::string& mtllib)
{
    EXPECT_EQ(read_file(dir / geometry), in_text_mode(small_hill_geometry(mtllib))) << geometry;
    EXPECT_EQ(read_file(dir / material), SMALL_HILL_MATERIAL) << material;
}

// A PNG keeps its place in the numbering though it gives no files: the outputs are tree_0 and
// tree_2, with no tree_1.
TEST(Run, ListsEveryImageAndConvertsTheViableOnes)
{
    const TempDir dir;
    write_file(dir / "tree.ico", three_images());
    const ToolRun run = run_tool(dir.path, {"tree.ico"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, THREE_IMAGES_LISTING);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(list_files(dir.path),
              (Names{"tree.ico", "tree_0.mtl", "tree_0.obj", "tree_2.mtl", "tree_2.obj"}));
    expect_small_hill(dir, "tree_0.obj", "tree_0.mtl", "tree_0.mtl");
    expect_small_hill(dir, "tree_2.obj", "tree_2.mtl", "tree_2.mtl");

    // Sides are listed in hexadecimal: 16 x 10 is "10" by "A".
    write_file(dir / "wide.ico", icon_file(1, {icon_bitmap(16, 10, solid_pixels(16, 10, bgra(1, 2, 3, 4)))}));
    // With a single directory entry the pixels start at 6 + 16 + 40 = 62 = 0x3E.
    EXPECT_EQ(run_tool(dir.path, {"wide.ico"}).out,
              LISTING_START + "\n\tImage 1\toffset:       3E\twidth: 10\theight: A" + EXTRACTION);
}

// The image's number is appended to the input name cut at its first ".ico". The match is
// case-sensitive and covers the whole path, so "a.icons/b.ico" gives "a_0" outside its own
// directory, while "FOREST.ICO" and "tree.cur" have nothing to cut and stay whole.
TEST(Run, OutputNamesFollowTheInputName)
{
    struct Case {
        std::string input;
        Names outputs;
        std::string mtllib;
    };
    const Case cases[] = {
        {"forest.ico", {"forest_0.obj", "forest_0.mtl"}, "forest_0.mtl"},
        {"FOREST.ICO", {"FOREST.ICO_0.obj", "FOREST.ICO_0.mtl"}, "FOREST.ICO_0.mtl"},
        {"tree.cur", {"tree.cur_0.obj", "tree.cur_0.mtl"}, "tree.cur_0.mtl"},
        {"a.icons/b.ico", {"a_0.obj", "a_0.mtl"}, "a_0.mtl"},
        {"maps/tree.ico", {"maps/tree_0.obj", "maps/tree_0.mtl"}, "maps/tree_0.mtl"},
        {std::string(200, 'n') + ".ico",
         {std::string(200, 'n') + "_0.obj", std::string(200, 'n') + "_0.mtl"},
         std::string(200, 'n') + "_0.mtl"},
    };
    // A new directory for each case keeps one case's output from satisfying the next one's check.
    for (const Case& c : cases) {
        const TempDir dir;
        fs::create_directories(fs::path(dir / c.input).parent_path());
        // The cursor's hotspot (1, 1) is the origin that the icon's halved sides give.
        write_file(dir / c.input, c.input == "tree.cur"
                                      ? icon_file(2, {cursor_bitmap(2, 2, SMALL_HILL_PIXELS, 1, 1)})
                                      : icon_file(1, {small_hill()}));
        const ToolRun run = run_tool(dir.path, {c.input});
        EXPECT_EQ(run.status, 0) << c.input;
        expect_small_hill(dir, c.outputs[0], c.outputs[1], c.mtllib);
    }
}

// A name that does not open, or an empty reply, brings the prompt again instead of ending the run.
TEST(Run, AskingForTheInputUntilOneOpens)
{
    const TempDir dir;
    write_file(dir / "tree.ico", three_images());
    // Four prompts are due: after missing.ico, after each of the two empty lines and after
    // nope.ico. The carriage return at the end of the last reply must be dropped, or tree.ico
    // would not be found.
    const ToolRun run = run_tool(dir.path, {"missing.ico"}, "\n\nnope.ico\ntree.ico\r\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, INPUT_PROMPT + INPUT_PROMPT + INPUT_PROMPT + INPUT_PROMPT + THREE_IMAGES_LISTING);
    EXPECT_TRUE(fs::exists(dir / "tree_2.obj"));

    // No argument: the prompt comes first; a last line without a line end is a reply.
    const TempDir other;
    write_file(other / "x.ico", three_images());
    const ToolRun typed = run_tool(other.path, {}, "x.ico");
    EXPECT_EQ(typed.status, 0);
    EXPECT_EQ(typed.out, INPUT_PROMPT + THREE_IMAGES_LISTING);

    // The help comes first, then the prompt, and the run goes on.
    const ToolRun helped = run_tool(other.path, {"/H"}, "x.ico\n");
    EXPECT_EQ(helped.status, 0);
    // Finding the text at position 0 means that the output starts with it. The usage line holds
    // the tool's own file name, so that is asked for rather than written here.
    EXPECT_EQ(helped.out.find("\nVorn Terrain Generator\tcreates Vorn DLs\nusage: " + tool_file_name() +
                              " <name>.ico"),
              0u);
    // The three texts are searched for as one string, so nothing may come between the end of the
    // help, the prompt and the listing.
    EXPECT_NE(helped.out.find("the scale may get reduced." + INPUT_PROMPT + LISTING_START), std::string::npos);
}

// A typed name replaces the base for the images after it, but without its directory:
// "out/hill.obj" puts image 0's two files in out/, and images 1 and 2 become hill_1 and hill_2
// beside the input.
TEST(Run, TypedGeometryNameRebasesLaterImages)
{
    const TempDir dir;
    write_file(dir / "tree.ico", icon_file(1, {small_hill(), small_hill(), small_hill()}));
    fs::create_directory(dir / "tree_0.obj");  // cannot be created as a file
    fs::create_directory(dir / "out");
    const ToolRun run = run_tool(dir.path, {"tree.ico"}, "out/hill.obj\n");
    EXPECT_EQ(run.status, 0);
    // Comparing from EXTRACTION to the end leaves the listing out and still counts the prompts
    // exactly: one too many or too few fails.
    EXPECT_EQ(run.out.substr(run.out.find(EXTRACTION)), EXTRACTION + OBJ_PROMPT);
    expect_small_hill(dir, "out/hill.obj", "out/hill.mtl", "out/hill.mtl");
    expect_small_hill(dir, "hill_1.obj", "hill_1.mtl", "hill_1.mtl");
    expect_small_hill(dir, "hill_2.obj", "hill_2.mtl", "hill_2.mtl");
    EXPECT_EQ(list_files(dir.path), (Names{"hill_1.mtl", "hill_1.obj", "hill_2.mtl", "hill_2.obj",
                                           "out/", "out/hill.mtl", "out/hill.obj", "tree.ico",
                                           "tree_0.obj/"}));
}

// How the names that follow from a typed one are formed. A typed geometry name gives the
// material's name by cutting at ".obj" and adding ".mtl": "a.obj.bak" gives "a.mtl", and "plain",
// with nothing to cut, gives "plain.mtl".
TEST(Run, TypedNamesAndTheirSecondaryNames)
{
    struct Case {
        const char* blocked;  // made a directory, so that it cannot be opened
        std::string replies;
        std::string prompts;
        Names created;
    };
    // In the first case the geometry file is already open when the material's name fails, so image
    // 0 keeps tree_0.obj and takes m.mtl, and the typed name "m" still becomes the base for image
    // 1.
    const Case cases[] = {
        {"tree_0.mtl", "m.mtl\n", MTL_PROMPT, {"m.mtl", "m_1.mtl", "m_1.obj", "tree_0.obj"}},
        {"tree_0.obj", "a.obj.bak\n", OBJ_PROMPT, {"a.mtl", "a.obj.bak", "a_1.mtl", "a_1.obj"}},
        {"tree_0.obj", "plain\n", OBJ_PROMPT, {"plain", "plain.mtl", "plain_1.mtl", "plain_1.obj"}},
        // Later images take the material file's name up to its first ".".
        {"tree_0.obj", "v2.hill.obj\n", OBJ_PROMPT, {"v2.hill.mtl", "v2.hill.obj", "v2_1.mtl", "v2_1.obj"}},
        {"tree_0.obj", "\n\nt.obj\n", OBJ_PROMPT + OBJ_PROMPT + OBJ_PROMPT,
         {"t.mtl", "t.obj", "t_1.mtl", "t_1.obj"}},
    };
    for (const Case& c : cases) {
        const TempDir dir;
        write_file(dir / "tree.ico", icon_file(1, {small_hill(), small_hill()}));
        fs::create_directory(dir / c.blocked);
        const ToolRun run = run_tool(dir.path, {"tree.ico"}, c.replies);
        EXPECT_EQ(run.status, 0) << c.replies;
        EXPECT_EQ(run.out.substr(run.out.find(EXTRACTION)), EXTRACTION + c.prompts) << c.replies;
        Names expected = c.created;
        // list_files marks a directory with a trailing "/", so the blocked name must still be
        // there, and still as a directory. The sort below puts the added names where list_files
        // returns them.
        expected.push_back(std::string(c.blocked) + "/");
        expected.push_back("tree.ico");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(list_files(dir.path), expected) << c.replies;
    }
    // The mtllib line must carry the typed m.mtl, not the formed tree_0.mtl that could not be
    // opened.
    const TempDir dir;
    write_file(dir / "tree.ico", icon_file(1, {small_hill()}));
    fs::create_directory(dir / "tree_0.mtl");
    EXPECT_EQ(run_tool(dir.path, {"tree.ico"}, "m.mtl\n").status, 0);
    expect_small_hill(dir, "tree_0.obj", "m.mtl", "m.mtl");
}

// /G makes a .DL and a .pin for each viable image, /N a single .h. The runs here also show that an
// option may begin with "/" or "-", be in either case and stand before or after the input name.
TEST(Run, DisplayListAndSourceModesCreateEmptyFiles)
{
    const TempDir dir;
    write_file(dir / "tree.ico", three_images());
    ToolRun run = run_tool(dir.path, {"/G", "tree.ico"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, THREE_IMAGES_LISTING);
    run = run_tool(dir.path, {"tree.ico", "-n"});
    EXPECT_EQ(run.status, 0);
    // The second run uses the same directory, so the files of both modes are expected together.
    EXPECT_EQ(list_files(dir.path), (Names{"tree.ico", "tree_0.DL", "tree_0.h", "tree_0.pin",
                                           "tree_2.DL", "tree_2.h", "tree_2.pin"}));
    for (const char* name : {"tree_0.DL", "tree_0.h", "tree_0.pin", "tree_2.DL", "tree_2.h", "tree_2.pin"})
        EXPECT_EQ(fs::file_size(dir / name), 0u) << name;

    // An existing file of the same name is emptied; a typed x.DL gives x.pin.
    const TempDir typed;
    write_file(typed / "tree.ico", three_images());
    fs::create_directory(typed / "tree_0.DL");
    // Image 2's name will be formed from the typed x.DL as x_2, so this file lies where the tool
    // will write and shows whether old contents are dropped.
    write_file(typed / "x_2.pin", Bytes{'o', 'l', 'd'});
    run = run_tool(typed.path, {"/g", "tree.ico"}, "x.DL\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, THREE_IMAGES_LISTING + DL_PROMPT);
    EXPECT_EQ(list_files(typed.path), (Names{"tree.ico", "tree_0.DL/", "x.DL", "x.pin", "x_2.DL", "x_2.pin"}));
    EXPECT_EQ(fs::file_size(typed / "x_2.pin"), 0u);

    const TempDir source;
    write_file(source / "tree.ico", three_images());
    fs::create_directory(source / "tree_0.h");
    // src/ does not exist, so the first reply cannot be created and the prompt must come again.
    // mine.h is then taken for image 0 and gives mine_2.h for image 2.
    run = run_tool(source.path, {"/N", "tree.ico"}, "src/none.h\nmine.h\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, THREE_IMAGES_LISTING + SOURCE_PROMPT + SOURCE_PROMPT);
    EXPECT_EQ(list_files(source.path), (Names{"mine.h", "mine_2.h", "tree.ico", "tree_0.h/"}));
}

// A valid header with no entries is a success: status 0, with the listing's start and end and
// nothing between them.
TEST(Run, EmptyDirectoryCreatesNothing)
{
    const TempDir dir;
    write_file(dir / "none.ico", icon_file(1, {}));
    const ToolRun run = run_tool(dir.path, {"none.ico"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, LISTING_START + EXTRACTION);
    EXPECT_EQ(list_files(dir.path), Names{"none.ico"});
}

// A file that opens but is not an icon ends the run with status 100. It does not lead back to the
// prompt, as a name that does not open would, and nothing of the listing may have been printed.
TEST(Run, NotAnIconEndsTheRunWithItsMessage)
{
    const TempDir dir;
    Bytes bytes = three_images();
    // Bytes 2 and 3 hold the file's type, 1 for icons and 2 for cursors; 4 is neither. short.ico
    // has a good type but stops after 5 of the header's 6 bytes.
    put_u16(&bytes, 2, 4);
    write_file(dir / "bad.ico", bytes);
    write_file(dir / "short.ico", Bytes{0, 0, 1, 0, 1});
    for (const char* name : {"bad.ico", "short.ico"}) {
        const ToolRun run = run_tool(dir.path, {name});
        EXPECT_EQ(run.status, 100) << name;
        EXPECT_EQ(run.out, "") << name;
        EXPECT_EQ(run.err, NOT_AN_ICON) << name;
    }
    EXPECT_EQ(list_files(dir.path), (Names{"bad.ico", "short.ico"}));
}

// Where a directory can be opened for reading, the failure shows when its header is read, so the
// result is that of a malformed file, not another prompt.
TEST(Run, ADirectoryThatOpensIsNoIcon)
{
    if (tool_is_windows_build())
        GTEST_SKIP() << "Windows does not open a directory as a file: the tool asks for another name";
    const TempDir dir;
    fs::create_directory(dir / "folder.ico");
    const ToolRun run = run_tool(dir.path, {"folder.ico"});
    EXPECT_EQ(run.status, 100);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, NOT_AN_ICON);
    EXPECT_EQ(list_files(dir.path), Names{"folder.ico/"});
}

// With nothing to read, the first prompt met ends the run with status 101, after the prompt has
// been printed. Blocking a name of image 2 lets image 0 finish first.
TEST(Run, EndOfInputAtEveryKindOfPrompt)
{
    // `files` is what the directory holds afterwards besides the input and the blocked name.
    // Image 0 is finished and complete; the files of image 2 opened before the prompt stay
    // empty (the geometry header follows the opening of the material file).
    struct Case {
        std::vector<std::string> arguments;
        const char* blocked;
        std::string prompt;
        Names files;
    };
    // A null `blocked` marks the cases that stop at the input prompt: no image has been read by
    // then, so neither a listing nor an output file is expected.
    const Case cases[] = {
        {{}, nullptr, INPUT_PROMPT, {}},
        {{"missing.ico"}, nullptr, INPUT_PROMPT, {}},
        {{"tree.ico"}, "tree_2.obj", OBJ_PROMPT, {"tree_0.mtl", "tree_0.obj"}},
        {{"tree.ico"}, "tree_2.mtl", MTL_PROMPT, {"tree_0.mtl", "tree_0.obj", "tree_2.obj"}},
        {{"/G", "tree.ico"}, "tree_2.DL", DL_PROMPT, {"tree_0.DL", "tree_0.pin"}},
        {{"/G", "tree.ico"}, "tree_2.pin", PIN_PROMPT, {"tree_0.DL", "tree_0.pin", "tree_2.DL"}},
        {{"/N", "tree.ico"}, "tree_2.h", SOURCE_PROMPT, {"tree_0.h"}},
    };
    for (const Case& c : cases) {
        const TempDir dir;
        write_file(dir / "tree.ico", three_images());
        if (c.blocked) fs::create_directory(dir / c.blocked);
        const ToolRun run = run_tool(dir.path, c.arguments, "");
        EXPECT_EQ(run.status, 101) << c.prompt;
        EXPECT_EQ(run.err, INPUT_ENDED) << c.prompt;
        EXPECT_EQ(run.out, (c.blocked ? THREE_IMAGES_LISTING : std::string()) + c.prompt);

        Names expected = c.files;
        expected.push_back("tree.ico");
        if (c.blocked) expected.push_back(std::string(c.blocked) + "/");
        std::sort(expected.begin(), expected.end());
        // This must stop the test on a mismatch, since the loop below reads the files by name.
        ASSERT_EQ(list_files(dir.path), expected) << c.prompt;
        // tree_0.mtl is checked together with tree_0.obj. The other names must be empty: those of
        // /G and /N hold nothing even when finished, and tree_2.obj was opened but not yet
        // written.
        for (const std::string& name : c.files) {
            if (name == "tree_0.obj") {
                expect_small_hill(dir, "tree_0.obj", "tree_0.mtl", "tree_0.mtl");
            } else if (name != "tree_0.mtl") {
                EXPECT_EQ(read_file(dir / name), "") << c.prompt << name;
            }
        }
    }
}

TEST(Run, ExistingOutputFilesAreReplaced)
{
    // Every output file already holds bytes of its own, more than the tool writes there: each
    // must end up holding exactly the tool's output, neither appended to nor left longer.
    struct Case {
        std::vector<std::string> arguments;
        Names outputs;
    };
    const Case cases[] = {
        {{"tree.ico"}, {"tree_0.obj", "tree_0.mtl"}},
        {{"/G", "tree.ico"}, {"tree_0.DL", "tree_0.pin"}},
        {{"/N", "tree.ico"}, {"tree_0.h"}},
    };
    // 200 lines come to 10 * 11 + 90 * 12 + 100 * 13 = 2490 bytes, enough to leave a visible tail
    // if a file were overwritten without being emptied.
    std::string old_bytes;
    for (int line = 0; line < 200; ++line) old_bytes += "old line " + std::to_string(line) + "\n";
    for (const Case& c : cases) {
        const TempDir dir;
        write_file(dir / "tree.ico", icon_file(1, {small_hill()}));
        for (const std::string& name : c.outputs) write_file(dir / name, Bytes(old_bytes.begin(), old_bytes.end()));
        const ToolRun run = run_tool(dir.path, c.arguments);
        EXPECT_EQ(run.status, 0) << c.outputs[0];
        // Just the default mode writes contents; for the other two, replacing a file means leaving
        // it empty.
        if (c.outputs[0] == "tree_0.obj") {
            expect_small_hill(dir, "tree_0.obj", "tree_0.mtl", "tree_0.mtl");
            continue;
        }
        for (const std::string& name : c.outputs) EXPECT_EQ(read_file(dir / name), "") << name;
    }
}

// The cases between them reach the input, geometry, material, DL, pin and source prompts.
TEST(Run, EveryPromptReachesAPipeBeforeTheToolWaits)
{
    // Standard input and output are pipes, as for a program that drives the dialogue: each
    // reply is written only once its prompt has arrived. A prompt left in the tool's buffer
    // never arrives, and the limit on waiting ends the run.
    struct Case {
        std::vector<std::string> arguments;
        std::vector<const char*> blocked;  // made directories, so that they cannot be opened
        std::vector<Exchange> exchanges;
        std::string out;
    };
    // The second blocked name is the one formed from the first typed reply: a.obj leads to a.mtl
    // and d.DL to d.pin. Blocking these as well makes one image ask twice.
    const Case cases[] = {
        {{}, {"tree_0.obj", "a.mtl"},
         {{INPUT_PROMPT, "tree.ico\n"}, {OBJ_PROMPT, "a.obj\n"}, {MTL_PROMPT, "b.mtl\n"}},
         INPUT_PROMPT + THREE_IMAGES_LISTING + OBJ_PROMPT + MTL_PROMPT},
        {{"/G", "missing.ico"}, {"tree_0.DL", "d.pin"},
         {{INPUT_PROMPT, "tree.ico\n"}, {DL_PROMPT, "d.DL\n"}, {PIN_PROMPT, "p.pin\n"}},
         INPUT_PROMPT + THREE_IMAGES_LISTING + DL_PROMPT + PIN_PROMPT},
        {{"/N", "tree.ico"}, {"tree_0.h"}, {{SOURCE_PROMPT, "s.h\n"}},
         THREE_IMAGES_LISTING + SOURCE_PROMPT},
    };
    for (const Case& c : cases) {
        const TempDir dir;
        write_file(dir / "tree.ico", three_images());
        for (const char* name : c.blocked) fs::create_directory(dir / name);
        const DialogueRun dialogue = run_tool_dialogue(dir.path, c.arguments, c.exchanges, 30);
        // If a prompt did not arrive, the status and output below would tell nothing more, so the
        // test stops here and names the case.
        ASSERT_EQ(dialogue.prompts_seen, c.exchanges.size()) << c.out;
        EXPECT_EQ(dialogue.run.status, 0) << c.out;
        EXPECT_EQ(dialogue.run.out, c.out);
    }
}

// A link to /dev/full under an output's name opens normally, but each write to it fails with
// ENOSPC. The tool must then name the file and end with status 102.
TEST(Run, AFailedWriteIsReportedNotHidden)
{
    // Under Wine the Windows build opens the link as the device itself, and its C runtime words
    // ENOSPC as glibc does, so the same expectations hold there. The 2 x 2 image's output fits
    // in the stream's buffer and fails only at the close; the 32 x 32 image's is larger, and its
    // writes fail before the close.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    // When both files fail, the material file is closed first and named.
    struct Case {
        int side;
        std::vector<const char*> full;
        const char* named;
    };
    const Case cases[] = {{2, {"tree_2.obj"}, "tree_2.obj"},
                          {2, {"tree_2.mtl"}, "tree_2.mtl"},
                          {32, {"tree_2.obj"}, "tree_2.obj"},
                          {32, {"tree_2.mtl"}, "tree_2.mtl"},
                          {32, {"tree_2.obj", "tree_2.mtl"}, "tree_2.mtl"}};
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.side) + " x " + std::to_string(c.side) + ", " +
                                 std::to_string(c.full.size()) + " full, " + c.named;
        const TempDir dir;
        const BuiltImage last = icon_bitmap(c.side, c.side, solid_pixels(c.side, c.side, bgra(9, 8, 7, 200)));
        // The PNG in the middle gives the last image number 2, which the linked names rely on.
        // Image 0 goes to ordinary files and must be complete despite the later failure.
        write_file(dir / "tree.ico", icon_file(1, {small_hill(), png_image(16, 16), last}));
        for (const char* name : c.full) fs::create_symlink("/dev/full", dir / name);
        const ToolRun run = run_tool(dir.path, {"tree.ico"});
        EXPECT_EQ(run.status, 102) << what;
        EXPECT_EQ(run.err, std::string("\nCould not write ") + c.named +
                               ": No space left on device\nThe output is incomplete!  Must abort!")
            << what;
        expect_small_hill(dir, "tree_0.obj", "tree_0.mtl", "tree_0.mtl");
    }

    // On one stream, as `>log 2>&1` gives, the listing comes before the messages.
    {
        const TempDir dir;
        write_file(dir / "tree.ico", three_images());
        fs::create_symlink("/dev/full", dir / "tree_2.obj");
        // The order matters here: the listing must be flushed before the error is written, or a
        // buffered listing would land after it in the shared stream.
        const ToolRun run = run_tool_streams_joined(dir.path, {"tree.ico"});
        EXPECT_EQ(run.status, 102);
        EXPECT_EQ(run.out, THREE_IMAGES_LISTING +
                               "\nCould not write tree_2.obj: No space left on device"
                               "\nThe output is incomplete!  Must abort!");
        EXPECT_EQ(run.err, "");
    }

    // Nothing is written to the files of the other modes, so a full disk goes unnoticed.
    for (const char* mode : {"/G", "/N"}) {
        const TempDir dir;
        write_file(dir / "tree.ico", three_images());
        // All three names are linked in both modes; a mode leaves alone the links that it has no
        // use for. Closing a stream that holds no bytes writes nothing, so the device has nothing
        // to refuse.
        for (const char* name : {"tree_2.DL", "tree_2.pin", "tree_2.h"})
            fs::create_symlink("/dev/full", dir / name);
        const ToolRun run = run_tool(dir.path, {mode, "tree.ico"});
        EXPECT_EQ(run.status, 0) << mode;
        EXPECT_EQ(run.err, "") << mode;
    }
}

TEST(Run, AnInputOfMoreThan2GiBIsMeasuredAndSeekedIn)
{
    // The second image lies just below 2 GiB and the file ends past it: its size and its far
    // offsets need 64-bit file positions. The file is a hole but for its two images.
    constexpr uint32_t FAR_OFFSET = 0x7FFF0000;
    // The shift is done before the "or", giving 2147483648 + 256 bytes, more than a signed 32-bit
    // integer can hold. The one must be widened first, as shifting a plain int this far would not
    // give 2 to the 31st.
    constexpr int64_t FILE_SIZE = int64_t(1) << 31 | 0x100;
    Bytes bytes = icon_file(1, {small_hill(), small_hill()});
    const Bytes far_image = small_hill().data;
    // The second entry starts at 6 + 16 = 22, and its data offset is the last 4 of its 16 bytes,
    // at 34.
    put_u32(&bytes, ICON_HEADER_SIZE + DIRECTORY_ENTRY_SIZE + 12, FAR_OFFSET);  // its data offset
    const TempDir dir;
    write_file(dir / "tree.ico", bytes);
    {
        // Opening for both reading and writing keeps the bytes already there; writing alone would
        // empty the file. The enclosing block closes the stream, so the far image is on disk
        // before the file is resized.
        std::fstream file(dir / "tree.ico", std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(FAR_OFFSET);
        file.write(reinterpret_cast<const char*>(far_image.data()), std::streamsize(far_image.size()));
    }
    // Growing the file after the write adds zeros past the far image and takes the end beyond 2
    // GiB without storing them where the file system supports holes.
    fs::resize_file(dir / "tree.ico", FILE_SIZE);

    const ToolRun run = run_tool(dir.path, {"tree.ico"});
    EXPECT_EQ(run.status, 0);
    // The far pixels are listed at 0x7FFF0000 + 0x28, the same 40 bytes past the data's start as
    // for the near image at 0x4E.
    EXPECT_EQ(run.out, LISTING_START +
                           "\n\tImage 1\toffset:       4E\twidth: 2\theight: 2"
                           "\n\tImage 2\toffset: 7FFF0028\twidth: 2\theight: 2" +
                           EXTRACTION);
    expect_small_hill(dir, "tree_0.obj", "tree_0.mtl", "tree_0.mtl");
    expect_small_hill(dir, "tree_1.obj", "tree_1.mtl", "tree_1.mtl");
}

// An output name is refused when it leads to the input file, however it is spelled, because
// opening it for writing would empty the icon while its images are still to be read.
TEST(Run, TheInputIsNeverOverwritten)
{
    const TempDir dir;
    const Bytes bytes = icon_file(1, {small_hill(), small_hill()});
    write_file(dir / "tree.ico", bytes);
    // The formed name is a link to the input; typed names spell the input two more ways.
    fs::create_symlink("tree.ico", dir / "tree_0.obj");
    const ToolRun run = run_tool(dir.path, {"tree.ico"}, "tree.ico\n./tree.ico\nhill.obj\n");
    EXPECT_EQ(run.status, 0);
    // Three prompts: one for the linked tree_0.obj and one after each of the two typed spellings.
    // hill.obj answers the third.
    EXPECT_EQ(run.out.substr(run.out.find(EXTRACTION)), EXTRACTION + OBJ_PROMPT + OBJ_PROMPT + OBJ_PROMPT);
    EXPECT_EQ(read_file(dir / "tree.ico"), std::string(bytes.begin(), bytes.end()));
    expect_small_hill(dir, "hill.obj", "hill.mtl", "hill.mtl");
    expect_small_hill(dir, "hill_1.obj", "hill_1.mtl", "hill_1.mtl");
}

// Replies with unusual endings, contents or length must give exactly the names listed: a carriage
// return is dropped, the end of input closes a reply as a line end does, and a zero byte ends the
// name, leaving "a".
TEST(Run, TypedOutputNamesAreTakenWhole)
{
    struct Case {
        const char* blocked;
        std::string replies;
        std::string geometry, material, next;
    };
    const std::string deep = "d/" + std::string(120, 'e') + "/" + std::string(100, 'f') + "/";
    // The whole path has 2 + 121 + 101 + 150 + 4 = 378 characters, too long for a 256-byte buffer,
    // while each part stays below the 255 that common file systems allow.
    const std::string long_name = deep + std::string(150, 'g') + ".obj";
    const Case cases[] = {
        {"tree_0.obj", "crlf.obj\r\n", "crlf.obj", "crlf.mtl", "crlf_1"},
        {"tree_0.mtl", "last.mtl", "tree_0.obj", "last.mtl", "last_1"},
        {"tree_0.obj", std::string("a\0.obj\n", 8), "a", "a.mtl", "a_1"},
        {"tree_0.obj", long_name + "\n", long_name, deep + std::string(150, 'g') + ".mtl",
         std::string(150, 'g') + "_1"},
    };
    for (const Case& c : cases) {
        const TempDir dir;
        write_file(dir / "tree.ico", icon_file(1, {small_hill(), small_hill()}));
        fs::create_directory(dir / c.blocked);
        fs::create_directories(dir / deep);
        const ToolRun run = run_tool(dir.path, {"tree.ico"}, c.replies);
        EXPECT_EQ(run.status, 0) << c.geometry;
        expect_small_hill(dir, c.geometry, c.material, c.material);
        expect_small_hill(dir, c.next + ".obj", c.next + ".mtl", c.next + ".mtl");
    }
}

// Spaces at either end belong to the name. The material loses the last one only because the name
// is cut at ".obj", which takes away what follows it: " sp.obj " gives " sp.mtl".
TEST(Run, TypedNamesKeepTheirSpaces)
{
    if (tool_is_windows_build()) GTEST_SKIP() << "Windows drops the spaces at the end of a name";
    const TempDir dir;
    write_file(dir / "tree.ico", icon_file(1, {small_hill(), small_hill()}));
    fs::create_directory(dir / "tree_0.obj");
    EXPECT_EQ(run_tool(dir.path, {"tree.ico"}, " sp.obj \n").status, 0);
    expect_small_hill(dir, " sp.obj ", " sp.mtl", " sp.mtl");
    expect_small_hill(dir, " sp_1.obj", " sp_1.mtl", " sp_1.mtl");
}

// Extends the check on the input to the material, DL, pin and source prompts. In each case the
// first reply is the input and must be refused, and the second is accepted.
TEST(Run, TheInputIsRefusedAtEveryOutputPrompt)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* blocked;
        std::string prompt;
        std::string replies;
        Names created;
    };
    const Case cases[] = {
        {{"tree.ico"}, "tree_0.mtl", MTL_PROMPT, "tree.ico\nok.mtl\n", {"ok.mtl", "tree_0.obj"}},
        {{"/G", "tree.ico"}, "tree_0.DL", DL_PROMPT, "linked.ico\nlist\n", {"list", "list.pin"}},
        {{"/G", "tree.ico"}, "tree_0.pin", PIN_PROMPT, "tree.ico\nok.pin\n", {"ok.pin", "tree_0.DL"}},
        {{"/N", "tree.ico"}, "tree_0.h", SOURCE_PROMPT, "linked.ico\nok.h\n", {"ok.h"}},
    };
    for (const Case& c : cases) {
        const TempDir dir;
        const Bytes bytes = icon_file(1, {small_hill()});
        write_file(dir / "tree.ico", bytes);
        // A hard link is the same file under an unrelated name, so comparing the spelling of paths
        // could not reveal it.
        fs::create_hard_link(dir / "tree.ico", dir / "linked.ico");
        fs::create_directory(dir / c.blocked);
        const ToolRun run = run_tool(dir.path, c.arguments, c.replies);
        EXPECT_EQ(run.status, 0) << c.prompt;
        // The prompt appears twice: once for the blocked name and once for the refused reply.
        EXPECT_EQ(run.out.substr(run.out.find(EXTRACTION)), EXTRACTION + c.prompt + c.prompt);
        EXPECT_EQ(read_file(dir / "tree.ico"), std::string(bytes.begin(), bytes.end()));
        Names expected = c.created;
        expected.insert(expected.end(), {std::string(c.blocked) + "/", "linked.ico", "tree.ico"});
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(list_files(dir.path), expected) << c.prompt;
    }
}

// The replies differ from the input's name in case, in a leading ".\" and in a detour through sub,
// yet on Windows each reaches tree.ico. With the blocked tree_0.obj that makes four prompts before
// hill.obj is taken.
TEST(Run, TheInputIsNeverOverwrittenWhateverItsWindowsSpelling)
{
    if (!tool_is_windows_build())
        GTEST_SKIP() << "on POSIX a backslash is part of a name and case tells names apart, so "
                        "these spell other files there";
    const TempDir dir;
    const Bytes bytes = icon_file(1, {small_hill()});
    write_file(dir / "tree.ico", bytes);
    fs::create_directory(dir / "sub");
    fs::create_directory(dir / "tree_0.obj");  // cannot be created as a file
    const ToolRun run =
        run_tool(dir.path, {"tree.ico"}, "TREE.ICO\n.\\tree.ico\nsub\\..\\Tree.Ico\nhill.obj\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.substr(run.out.find(EXTRACTION)),
              EXTRACTION + OBJ_PROMPT + OBJ_PROMPT + OBJ_PROMPT + OBJ_PROMPT);
    EXPECT_EQ(read_file(dir / "tree.ico"), std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(list_files(dir.path), (Names{"hill.mtl", "hill.obj", "sub/", "tree.ico", "tree_0.obj/"}));
}

}  // namespace
