/*
 * Pins down how parse_command_line turns an argument vector into options, an output mode and an
 * input name, and what help it prints on the way. The tests reach the parser by two routes: one
 * runs it in a child process and keeps the printed text, the other runs it in this process,
 * discards the text and keeps the returned CommandLine. Both build a fresh argv for each call, so
 * no case depends on an earlier one. Numeric conversion is also tested directly, apart from the
 * per-option limits applied afterwards.
 */
#include "child_process.h"
#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Compared byte for byte, so tabs and line breaks count. There is no final newline: each help text
// starts with one instead, which is why two printed in a row are a plain concatenation.
const char HELP_BODY[] =
    "\n  <name>.ico is base file, and should contain at least one 32bit non-png icon"
    "\n  Options can be preceeded with either / or - and may be either upper or lower case"
    "\n  /S#\tsets the scale multiplier from 16 to an integer 0 to 256"
    "\n  /R#\tsets the number of rooms from 0 to 100\n\tCAVEAT: currently, this value is squared, so 2=4 rooms, etc"
    "\n  /X#\tsets the texture S value from -2048 to 2047"
    "\n  /Y#\tsets the texture T value"
    "\n  /C\tgenerated triangle vertices in clockwise order"
    "\n  /G\toutput as Vorn display lists"
    "\n  /O\toutput in Wavefront (.obj) format"
    "\n  /N\toutput as N64 source code"
    "\n  /H or -?\tdisplay this help message"
    "\n  Quick note: depending on the image size, the scale may get reduced.";

std::string help_text(const std::string& program)
{
    return "\nVorn Terrain Generator\tcreates Vorn DLs\nusage: " + program + " <name>.ico" + HELP_BODY;
}

// Parses `arguments` (argument 0 included) in a child; returns what it printed.
std::string printed_by(std::vector<std::string> arguments)
{
    // The pointers refer into the by-value `arguments`, which outlives the child run. No null
    // pointer closes argv, so the count is the parser's only bound.
    return run_in_child([&] {
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        parse_command_line(int(argv.size()), argv.data());
    }).out;
}

CommandLine parsed(std::vector<std::string> arguments)
{
    // Must come before the pointers are taken, because inserting at the front moves the strings
    // and would leave earlier pointers stale.
    arguments.insert(arguments.begin(), "vorn-terrain");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    // Keeps help text out of the test log. GoogleTest allows one stdout capture at a time, so the
    // matching Get call has to follow the parse even though its result is dropped.
    testing::internal::CaptureStdout();
    const CommandLine line = parse_command_line(int(argv.size()), argv.data());
    testing::internal::GetCapturedStdout();
    return line;
}

TEST(CommandLine, NoArgumentsGiveTheDefaults)
{
    const CommandLine line = parsed({});
    EXPECT_EQ(line.options.scale, 16);
    EXPECT_EQ(line.options.rooms, 1);
    EXPECT_EQ(line.options.texture_s, 128);
    EXPECT_EQ(line.options.texture_t, 128);
    EXPECT_EQ(line.options.clockwise, 0);
    EXPECT_EQ(line.mode, MODE_WAVEFRONT);
    EXPECT_FALSE(line.has_input_name);
}

TEST(CommandLine, ValueOptions)
{
    struct Case {
        const char* argument;
        int32_t scale, rooms, texture_s, texture_t;
    };
    // For S and R, zero or no digits keeps the default, only the upper limit is applied, and
    // negatives pass through. X and Y wrap the number to a signed 12-bit value, multiply by 16,
    // then clamp to -2048..2048. So 4095 wraps to -1 and gives -16, while -2049 wraps to 2047, and
    // 32752 clamps to 2048. 99999999999 first saturates to INT32_MAX, whose low 12 bits are again
    // -1. A bare X or Y stores 0 rather than keeping 128.
    const Case cases[] = {
        {"/S0", 16, 1, 128, 128},       {"/S300", 256, 1, 128, 128},
        {"/S-4", -4, 1, 128, 128},      {"/s0x20", 32, 1, 128, 128},
        {"-S010", 8, 1, 128, 128},      {"/S12abc", 12, 1, 128, 128},
        {"/S", 16, 1, 128, 128},        {"/Sabc", 16, 1, 128, 128},
        {"/S 32", 32, 1, 128, 128},     {"/S256", 256, 1, 128, 128},
        {"/S-2147483649", INT32_MIN, 1, 128, 128},
        {"/S+7", 7, 1, 128, 128},       {"/S0x", 16, 1, 128, 128},
        {"/R0", 16, 1, 128, 128},       {"/R150", 16, 100, 128, 128},
        {"/R-3", 16, -3, 128, 128},     {"/r100", 16, 100, 128, 128},
        {"/X1", 16, 1, 16, 128},        {"/X-1", 16, 1, -16, 128},
        {"/X127", 16, 1, 2032, 128},    {"/X128", 16, 1, 2048, 128},
        {"/X-128", 16, 1, -2048, 128},  {"/X-129", 16, 1, -2048, 128},
        {"/X2047", 16, 1, 2048, 128},   {"/X2048", 16, 1, -2048, 128},
        {"/X4095", 16, 1, -16, 128},    {"/X4096", 16, 1, 0, 128},
        {"/X-2049", 16, 1, 2048, 128},  {"/X", 16, 1, 0, 128},
        {"/X99999999999", 16, 1, -16, 128},
        {"/Y1", 16, 1, 128, 16},        {"-y-129", 16, 1, 128, -2048},
        {"/Y", 16, 1, 128, 0},
    };
    for (const Case& c : cases) {
        const CommandLine line = parsed({c.argument});
        EXPECT_EQ(line.options.scale, c.scale) << c.argument;
        EXPECT_EQ(line.options.rooms, c.rooms) << c.argument;
        EXPECT_EQ(line.options.texture_s, c.texture_s) << c.argument;
        EXPECT_EQ(line.options.texture_t, c.texture_t) << c.argument;
        EXPECT_FALSE(line.has_input_name) << c.argument;
    }
}

TEST(CommandLine, ConversionFollowsStrtolWithBaseZeroClampedTo32Bits)
{
    EXPECT_EQ(convert_option_value("  \t-0x1F"), -31);
    EXPECT_EQ(convert_option_value("0777"), 511);
    // The leading 0 selects octal, where 8 is no digit, so conversion stops after the zero.
    EXPECT_EQ(convert_option_value("08"), 0);
    EXPECT_EQ(convert_option_value("2147483647"), INT32_MAX);
    EXPECT_EQ(convert_option_value("2147483648"), INT32_MAX);
    EXPECT_EQ(convert_option_value("-2147483648"), INT32_MIN);
    EXPECT_EQ(convert_option_value("99999999999999999999999"), INT32_MAX);
    EXPECT_EQ(convert_option_value("-0xFFFFFFFFFFFF"), INT32_MIN);
    EXPECT_EQ(convert_option_value("- 5"), 0);
    EXPECT_EQ(convert_option_value(""), 0);
}

// Only the first letter after the prefix selects a flag or mode; the rest is ignored. The last
// mode wins, and so does the last name.
TEST(CommandLine, FlagsModesAndInputName)
{
    EXPECT_EQ(parsed({"/Cx"}).options.clockwise, 1);
    EXPECT_EQ(parsed({"/C", "/O"}).options.clockwise, 1);
    EXPECT_EQ(parsed({"/G"}).mode, MODE_DISPLAY_LIST);
    EXPECT_EQ(parsed({"/n"}).mode, MODE_N64_SOURCE);
    EXPECT_EQ(parsed({"/G", "/N"}).mode, MODE_N64_SOURCE);
    EXPECT_EQ(parsed({"/N", "/Oops"}).mode, MODE_WAVEFRONT);

    const CommandLine two_names = parsed({"a.ico", "b.ico"});
    EXPECT_EQ(two_names.input_name, "b.ico");
    const CommandLine name_then_option = parsed({"a.ico", "/S8"});
    EXPECT_EQ(name_then_option.input_name, "a.ico");
    EXPECT_EQ(name_then_option.options.scale, 8);
    // A value must be attached to its option; a separate "32" becomes the input name.
    const CommandLine split_value = parsed({"/S", "32"});
    EXPECT_EQ(split_value.options.scale, 16);
    EXPECT_EQ(split_value.input_name, "32");
    const CommandLine empty_name = parsed({""});
    EXPECT_TRUE(empty_name.has_input_name);
    EXPECT_EQ(empty_name.input_name, "");
    // An absolute path starts with an option prefix, so this is read as R with the value
    // "oot/x.ico", which converts to 0 and leaves one room.
    EXPECT_EQ(parsed({"/root/x.ico"}).options.rooms, 1);
    EXPECT_FALSE(parsed({"/root/x.ico"}).has_input_name);
}

TEST(CommandLine, UnknownLettersAreSkippedSilently)
{
    // "--help" counts as unknown because its second character is another dash, whereas "-help"
    // would match h.
    for (const char* argument : {"/Z", "/z", "/1", "/", "-", "--help", "/tmp/x.ico"}) {
        EXPECT_EQ(printed_by({"vorn-terrain", argument}), "") << argument;
        const CommandLine line = parsed({argument});
        EXPECT_FALSE(line.has_input_name) << argument;
        EXPECT_EQ(line.options.scale, 16) << argument;
        EXPECT_EQ(line.mode, MODE_WAVEFRONT) << argument;
    }
}

TEST(CommandLine, HelpIsPrintedForEveryHelpOptionWithTheProgramsBasename)
{
    for (const char* argument : {"/H", "-h", "/?", "-?", "-help", "/home/x.ico"})
        EXPECT_EQ(printed_by({"vorn-terrain", argument}), help_text("vorn-terrain")) << argument;

    // Help does not end parsing: the second request prints again after /S3.
    EXPECT_EQ(printed_by({"/usr/local/bin/vorn-terrain", "/H", "/S3", "-?"}),
              help_text("vorn-terrain") + help_text("vorn-terrain"));
    // The basename starts after the last slash, backslash or drive colon, keeps its extension, and
    // ignores a trailing slash, so "bin/" gives "bin".
    EXPECT_EQ(printed_by({"C:\\tools\\vorn-terrain.exe", "/H"}), help_text("vorn-terrain.exe"));
    EXPECT_EQ(printed_by({"C:vorn.exe", "/H"}), help_text("vorn.exe"));
    EXPECT_EQ(printed_by({"bin/", "/H"}), help_text("bin"));

    const CommandLine line = parsed({"/H", "tree.ico"});
    EXPECT_EQ(line.input_name, "tree.ico");
}

}  // namespace
