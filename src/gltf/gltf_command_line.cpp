/*
 * Turns the arguments into a GltfCommand, derives the default output name and holds the help text.
 * Parsing goes through the arguments once, from left to right, and returns at the first fault with
 * its message in command.error. Whether inputs and output fit together is checked only after that
 * pass, since options and file names may come in any order. A request for help or the version
 * skips these last checks and so needs no input file.
 */
#include "gltf_command_line.h"

#include <cctype>
#include <cstring>

namespace {

// True when `given` (after "--", before any "=") is a prefix of `option` and of no other.
bool long_option_is(const std::string& given, const char* option)
{
    static const char* const options[] = {"help", "version", "output"};
    // An empty name, as in "--=x", would be a prefix of every option, so it is refused first.
    if (given.empty() || std::strncmp(option, given.c_str(), given.size()) != 0) return false;
    // A name given in full is accepted even if it were also the start of a longer option.
    for (const char* other : options)
        if (other != option && std::strncmp(other, given.c_str(), given.size()) == 0 &&
            given != option)
            return false;
    return true;
}

}  // namespace

GltfCommand parse_gltf_command(int argc, char** argv)
{
    GltfCommand command;
    bool options_ended = false;
    bool have_output = false;
    for (int k = 1; k < argc; ++k) {
        const std::string argument = argv[k];
        // A lone "-" is shorter than two characters and so counts as an input name, as does
        // everything after "--".
        if (options_ended || argument.size() < 2 || argument[0] != '-') {
            command.inputs.push_back(argument);
        } else if (argument == "--") {
            options_ended = true;
        } else if (argument.rfind("--", 0) == 0) {
            const size_t equals = argument.find('=');
            // For "--output=a.glb" equals is 8, so the 6 characters from position 2 give "output".
            const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            const bool has_value = equals != std::string::npos;
            if (long_option_is(name, "output")) {
                if (has_value) {
                    command.output = argument.substr(equals + 1);
                } else if (k + 1 < argc) {
                    // The next argument is the value even if it begins with "-"; advancing k keeps
                    // it from being read again as an input or option.
                    command.output = argv[++k];
                } else {
                    command.error = "option '--output' requires an argument";
                    return command;
                }
                // A flag records the earlier option, because "--output=" leaves an empty name that
                // looks like none at all.
                if (have_output) {
                    command.error = "only one output file can be given";
                    return command;
                }
                have_output = true;
            } else if (long_option_is(name, "help") && !has_value) {
                // The loop goes on after this, so a faulty argument further along still turns the
                // request into an error.
                command.help = true;
            } else if (long_option_is(name, "version") && !has_value) {
                command.version = true;
            } else if (has_value && (long_option_is(name, "help") || long_option_is(name, "version"))) {
                // Reached only with a value attached, as in "--help=x", since the two branches
                // above take the plain forms.
                command.error = "option '--" + name + "' doesn't allow an argument";
                return command;
            } else {
                command.error = "unrecognized option '" + argument + "'";
                return command;
            }
        } else if (argument[1] == 'o') {
            // Both spellings are accepted: "-oa.glb" yields "a.glb" from position 2, while a bare
            // "-o" takes the next argument.
            if (argument.size() > 2) {
                command.output = argument.substr(2);
            } else if (k + 1 < argc) {
                command.output = argv[++k];
            } else {
                command.error = "option requires an argument -- 'o'";
                return command;
            }
            if (have_output) {
                command.error = "only one output file can be given";
                return command;
            }
            have_output = true;
        } else {
            command.error = std::string("invalid option -- '") + argument[1] + "'";
            return command;
        }
    }
    if (command.help || command.version) return command;
    // At most one of these messages is set, the first that applies.
    if (command.inputs.empty())
        command.error = "no input file";
    else if (have_output && command.output.empty())
        command.error = "the output file name is empty";
    else if (have_output && command.inputs.size() > 1)
        command.error = "-o takes a single input file, not " + std::to_string(command.inputs.size());
    return command;
}

std::string glb_name_for(const std::string& input)
{
    const size_t size = input.size();
    // The size must exceed 4, so a file named just ".obj" gives ".obj.glb". "Cave.OBJ" gives
    // "Cave.glb". The casts are needed because tolower is undefined for negative char values other
    // than EOF.
    if (size > 4 && input[size - 4] == '.' && std::tolower(static_cast<unsigned char>(input[size - 3])) == 'o' &&
        std::tolower(static_cast<unsigned char>(input[size - 2])) == 'b' &&
        std::tolower(static_cast<unsigned char>(input[size - 1])) == 'j')
        return input.substr(0, size - 4) + ".glb";
    return input + ".glb";
}

const char* gltf_help_text()
{
    // The exit statuses listed here are the ones main returns, so the two have to change together.
    return "Usage: vorn-terrain-gltf [OPTION]... FILE.obj...\n"
           "Convert terrain that vorn-terrain wrote (a Wavefront .obj file and the .mtl file\n"
           "its mtllib line names) to binary glTF 2.0, with the pixels' colours as vertex\n"
           "colours. Each FILE.obj gives FILE.glb beside it.\n"
           "\n"
           "  -o, --output=FILE  write FILE instead (a single input only)\n"
           "      --help         display this help and exit\n"
           "      --version      output version information and exit\n"
           "\n"
           "The material file is looked for as its name is written (from the current\n"
           "directory), then beside FILE.obj. A room without triangles gets no node.\n"
           "\n"
           "Exit status: 0 when every input was converted, 1 when one or more were not,\n"
           "2 when the command line is wrong.\n";
}
