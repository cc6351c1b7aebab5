/*
 * Turns the command line into a GltfCommand in one pass from left to right, and builds the help
 * text. Each argument is an input, the end-of-options mark, a long option or -o; the take_ helpers
 * check an option's value and store it in the command. Nothing is printed here and the process is
 * not ended: a mistake fills command.error, and the parse returns at once with whatever it had
 * gathered. Conditions that depend on the whole line, such as --port needing --watch, are checked
 * after the loop, and only when neither help nor version was asked for.
 */
#include "gltf_command_line.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// The sizes that --scale may have.
constexpr double SMALLEST_SCALE = 1e-6;
// Both limits are inclusive and apply to the size without its sign, so -2147483648 passes.
constexpr double LARGEST_SCALE = 2147483648.0;

// The test for ambiguous prefixes looks only at this table. A new option must be added here as
// well as to the list that gives its kind (flags, numeric_option_named or picture_option_named),
// or its prefixes would not clash with those of other options. The order here is the order in
// which options_starting names the candidates.
const char* const options[] = {"help",      "version",   "output",    "max-error", "html",
                               "watch",     "port",      "scale",     "rooms",     "clockwise",
                               "texture-s", "texture-t", "tool-axes", "full",      "quantize",
                               "compress"};
// Each name here also needs its own line in flag_field, unless it is meant to reach the fallback
// there.
const char* const flags[] = {"help",      "version", "html",     "watch",   "clockwise",
                             "tool-axes", "full",    "quantize", "compress"};

// True when `given` (after "--", before any "=") is a prefix of `option` and of no other.
bool long_option_is(const std::string& given, const char* option)
{
    // A name longer than the option fails too, because strncmp then meets the option's terminating
    // null.
    if (given.empty() || std::strncmp(option, given.c_str(), given.size()) != 0) return false;
    // "to" gives tool-axes, but "t" gives nothing because texture-s and texture-t start with it as
    // well. An option spelled out in full is accepted even if a longer one begins with it.
    for (const char* other : options)
        if (std::strcmp(other, option) != 0 &&
            std::strncmp(other, given.c_str(), given.size()) == 0 && given != option)
            return false;
    return true;
}

// "'--help' '--html'": the long options that `given` is a prefix of, as GNU lists them.
std::string options_starting(const std::string& given)
{
    // The single space between entries is also a signal: parse_gltf_command takes a list with a
    // space in it as two or more candidates, so option names must not contain spaces.
    std::string list;
    for (const char* option : options)
        if (std::strncmp(option, given.c_str(), given.size()) == 0)
            list += std::string(list.empty() ? "" : " ") + "'--" + option + "'";
    return list;
}

// The long option without a value that `given` names (one of `flags`), or null.
const char* flag_named(const std::string& given)
{
    // At most one flag can match, since long_option_is refuses a prefix shared with any other
    // option; the order of the table therefore does not affect the result.
    for (const char* flag : flags)
        if (long_option_is(given, flag)) return flag;
    return nullptr;
}

// The long option with a number for its value that `given` names ("max-error" or "port"), or
// null.
const char* numeric_option_named(const std::string& given)
{
    for (const char* option : {"max-error", "port"})
        if (long_option_is(given, option)) return option;
    return nullptr;
}

// The field of `command` that the flag `flag` (as flag_named returns it) sets.
bool* flag_field(GltfCommand* command, const char* flag)
{
    if (std::strcmp(flag, "help") == 0) return &command->help;
    if (std::strcmp(flag, "version") == 0) return &command->version;
    if (std::strcmp(flag, "clockwise") == 0) return &command->picture.clockwise;
    if (std::strcmp(flag, "tool-axes") == 0) return &command->picture.tool_axes;
    if (std::strcmp(flag, "full") == 0) return &command->full;
    if (std::strcmp(flag, "watch") == 0) return &command->watch;
    if (std::strcmp(flag, "quantize") == 0) return &command->quantize;
    // Sets this one field only; command.quantize stays as it was, although the help describes
    // --compress as including --quantize.
    if (std::strcmp(flag, "compress") == 0) return &command->compress;
    // Everything not compared above ends here, so a flag added to the table without a line of its
    // own would switch on html.
    return &command->html;
}

// Takes the value of -o or --output: `attached` when the argument holds it, else argv[*k + 1].
// Returns false with command->error set when there is none or a second one.
bool take_output(GltfCommand* command, bool* have_output, const std::string* attached, int* k,
                 int argc, char** argv, const char* missing)
{
    // Tested before the value is looked for, so a second -o gets this message even when its own
    // value is missing.
    if (*have_output) {
        command->error = "only one output file can be given";
        return false;
    }
    // A null `attached` means that no value was joined on, while an empty one comes from
    // "--output=". The empty name is accepted here and refused after the parse loop.
    if (attached) {
        command->output = *attached;
    } else if (*k + 1 < argc) {
        // The next argument is taken whatever it looks like, even "--" or "-x". Advancing *k keeps
        // the caller's loop from reading it again as an argument.
        command->output = argv[++*k];
    } else {
        command->error = missing;
        return false;
    }
    *have_output = true;
    return true;
}

// Reads the value of --max-error: a decimal number, the whole text, finite and not below 0.
// Returns false with command->error set when `text` is none.
bool take_max_error(GltfCommand* command, const std::string& text)
{
    double value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, status] = std::from_chars(text.data(), end, value);
    // from_chars skips no leading spaces and takes no plus sign, and comparing `stop` with `end`
    // refuses trailing text such as "1.5x". It does accept "inf" and "nan", hence the isfinite
    // test.
    if (status != std::errc() || stop != end || !std::isfinite(value) || value < 0) {
        command->error = "invalid --max-error value '" + text + "'";
        return false;
    }
    // Kept apart from the bound because --max-error=0 also asks for simplification. If the option
    // is repeated, the last value counts.
    command->simplify = true;
    command->max_error = value + 0.0;  // -0 counts as 0
    return true;
}

// Reads the value of --port: a decimal number from 0 to 65535, the whole text. Returns false
// with command->error set when `text` is none.
bool take_port(GltfCommand* command, const std::string& text)
{
    int value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, status] = std::from_chars(text.data(), end, value);
    // The minus sign is tested by hand because "-0" would otherwise pass as 0. The status matters
    // for a number too large for int: from_chars then leaves `value` at 0, which would look like a
    // valid port.
    if (text.empty() || text[0] == '-' || status != std::errc() || stop != end || value > 65535) {
        command->error = "invalid --port value '" + text + "'";
        return false;
    }
    command->port = value;
    return true;
}

// Reads `text` as a decimal number, the whole text, into `value`; false when it is none or
// not finite.
bool read_number(const std::string& text, double* value)
{
    const char* const end = text.data() + text.size();
    const auto [stop, status] = std::from_chars(text.data(), end, *value);
    // When no number can be read, *value keeps what the caller put there; after "12x" it holds 12
    // although the result is false.
    return status == std::errc() && stop == end && std::isfinite(*value);
}

// Reads the value of the picture option `option` ("scale", "rooms", "texture-s" or
// "texture-t") into command->picture; false with command->error set when `text` is not one.
bool take_picture_value(GltfCommand* command, const char* option, const std::string& text)
{
    // The fields may be written even when the text is refused, so a caller must drop the command
    // on false. As an example of the texture values, --texture-s=8 stores 128.
    PictureOptions& picture = command->picture;
    double value = 0;
    const bool number = read_number(text, &value);
    bool valid = false;
    if (std::strcmp(option, "scale") == 0) {
        // Every scale of the tool, down to -2^31, and none so large that a position is no
        // longer finite, or so small that the pixels' places fall together.
        const double size = std::fabs(value);
        // "auto" is stored as scale 0. An explicit 0 cannot be mistaken for it, because its size
        // is below SMALLEST_SCALE and it is refused.
        valid = text == "auto" || (number && size >= SMALLEST_SCALE && size <= LARGEST_SCALE);
        picture.scale = text == "auto" ? 0 : value;
        // Only a nonzero number of the wrong size, such as 1e-7, gets the message with the limits;
        // 0 and text that is no number get the general one below.
        if (!valid && number && value != 0) {
            command->error = "invalid --scale value '" + text + "': its size can be 0.000001 to " +
                             "2147483648";
            return false;
        }
    } else if (std::strcmp(option, "rooms") == 0) {
        // The text was read as a double, so "3.0" and "1e1" are valid room counts and "2.5" is
        // not. The range is checked before the conversion to int.
        valid = number && value >= 1 && value <= 100 && value == std::floor(value);
        picture.rooms = valid ? int(value) : 1;
    } else {
        // The option values of the tool's /X and /Y, whose texture ends are 16 times these.
        valid = number && value >= -128 && value <= 128;
        (std::strcmp(option, "texture-s") == 0 ? picture.texture_s : picture.texture_t) =
            16 * value;
    }
    if (!valid) command->error = "invalid --" + std::string(option) + " value '" + text + "'";
    return valid;
}

// The long option with a value among the picture options that `given` names, or null.
const char* picture_option_named(const std::string& given)
{
    for (const char* option : {"scale", "rooms", "texture-s", "texture-t"})
        if (long_option_is(given, option)) return option;
    return nullptr;
}

}  // namespace

// Inputs and options may be mixed in any order. argv[0] is skipped.
GltfCommand parse_gltf_command(int argc, char** argv)
{
    GltfCommand command;
    bool options_ended = false;
    bool have_output = false;
    bool have_port = false;
    for (int k = 1; k < argc; ++k) {
        const std::string argument = argv[k];
        // A lone "-" and an empty argument are shorter than two characters and count as inputs, as
        // does everything after "--".
        if (options_ended || argument.size() < 2 || argument[0] != '-') {
            command.inputs.push_back(argument);
        } else if (argument == "--") {
            options_ended = true;
        } else if (argument.rfind("--", 0) == 0) {
            const size_t equals = argument.find('=');
            // The first '=' ends the name, so a value may hold more of them. For "--port=80"
            // `equals` is 6 and the name is the 4 characters from position 2; without '=' the
            // count is npos, which takes the rest.
            const std::string name =
                argument.substr(2, equals == std::string::npos ? equals : equals - 2);
            const std::string value =
                equals == std::string::npos ? "" : argument.substr(equals + 1);
            // Tells "--output=" from "--output": `value` is empty in both, but only the second
            // takes the next argument.
            const bool has_value = equals != std::string::npos;
            if (long_option_is(name, "output")) {
                if (!take_output(&command, &have_output, has_value ? &value : nullptr, &k, argc,
                                 argv, "option '--output' requires an argument"))
                    return command;
            } else if (const char* option = numeric_option_named(name)) {
                if (!has_value && k + 1 >= argc) {
                    command.error = "option '--" + std::string(option) + "' requires an argument";
                    return command;
                }
                // Without '=' the next argument is the value even if it starts with a dash, so
                // "--max-error -1" is reported as an invalid value and not as an unknown option.
                const std::string text = has_value ? value : std::string(argv[++k]);
                const bool port = std::strcmp(option, "port") == 0;
                if (!(port ? take_port(&command, text) : take_max_error(&command, text)))
                    return command;
                // Remembers that the option was given at all, since the port number alone cannot
                // show it when it equals the default.
                have_port = have_port || port;
            } else if (const char* picture_option = picture_option_named(name)) {
                if (!has_value && k + 1 >= argc) {
                    command.error =
                        "option '--" + std::string(picture_option) + "' requires an argument";
                    return command;
                }
                if (!take_picture_value(&command, picture_option,
                                        has_value ? value : std::string(argv[++k])))
                    return command;
            } else if (const char* flag = flag_named(name)) {
                if (has_value) {
                    command.error =
                        "option '--" + std::string(flag) + "' doesn't allow an argument";
                    return command;
                }
                *flag_field(&command, flag) = true;
            } else if (!name.empty() && options_starting(name).find(' ') != std::string::npos) {
                // A name that fits exactly one option was handled by a branch above, so what
                // arrives here fits several or none.
                command.error = "option '--" + name + "' is ambiguous; possibilities: " +
                                options_starting(name);
                return command;
            } else {
                command.error = "unrecognized option '" + argument + "'";
                return command;
            }
        } else if (argument[1] == 'o') {
            // No '=' is stripped in the short form: "-o=a.glb" names the file "=a.glb".
            const std::string value = argument.substr(2);
            if (!take_output(&command, &have_output, value.empty() ? nullptr : &value, &k, argc,
                             argv, "option requires an argument -- 'o'"))
                return command;
        } else {
            command.error = std::string("invalid option -- '") + argument[1] + "'";
            return command;
        }
    }
    // Help and version excuse a missing input file, but a faulty option anywhere on the line has
    // already returned its error, even after --help.
    if (command.help || command.version) return command;
    if (command.inputs.empty())
        command.error = "no input file";
    else if (have_output && command.output.empty())
        command.error = "the output file name is empty";
    else if (have_output && command.inputs.size() > 1)
        command.error =
            "-o takes a single input file, not " + std::to_string(command.inputs.size());
    else if (have_port && !command.watch)
        command.error = "option '--port' needs '--watch'";
    return command;
}

// The three switches only leave passages out of the text; parse_gltf_command accepts --html,
// --watch, --port and --compress whatever they are.
std::string gltf_help_text(bool with_html, bool with_watch, bool with_compress)
{
    std::string text =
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
        "                     edge to edge, and the colours go into a texture\n";
    if (with_html)
        text += "      --html         also write a page that shows the terrain in a web\n"
                "                     browser, named as the .glb with .html for .glb\n";
    // Adjacent literals are merged before + applies, so each + here has a std::string on one side
    // and never adds two character pointers.
    if (with_watch)
        text += "      --watch        keep running: convert each FILE again whenever it (or\n"
                "                     its material file) is saved, and serve a live page of\n"
                "                     them on this computer alone, at the URL printed on start;\n"
                "                     open pages show each new terrain as it is converted;\n"
                "                     Ctrl-C stops it\n"
                "      --port=N       with --watch, serve on port N of 127.0.0.1 (default "
                + std::to_string(DEFAULT_LIVE_PORT) + ";\n"
                "                     0: any free port)\n";
    text += "      --quantize     store positions as exact whole steps of the terrain's\n"
            "                     grid, normals and tangents in bytes (glTF's\n"
            "                     KHR_mesh_quantization, which not every reader opens)\n";
    if (with_compress)
        text += "      --compress     as --quantize, and compress the vertices and triangles\n"
                "                     (glTF's EXT_meshopt_compression, which fewer readers\n"
                "                     open)\n";
    // The limits and defaults below are plain text, so a change to the ranges in
    // take_picture_value has to be repeated here.
    text += "      --help         display this help and exit\n"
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
    return text;
}
