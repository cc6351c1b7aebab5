// Runs the built tool as a user would: in a directory of its own, with scripted standard input.
#pragma once

#include <string>
#include <vector>

struct ToolRun {
    int status;       // exit status, or -1 when the tool did not exit normally
    int signal;       // the signal that ended it, or 0
    std::string out;  // standard output
    std::string err;  // standard error
};

// A fresh directory under the system's temporary directory, removed with everything in it
// when the value goes.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// Runs `command` (the program, found on PATH when it has no slash, then its arguments) in
// `directory` with `input` as the whole of its standard input.
ToolRun run_program(const std::string& directory, std::vector<std::string> command,
                    const std::string& input = "");

// Runs the tool in `directory` with `arguments` (argument 0 not included) and `input` as the
// whole of its standard input. The tool is VORN_TERRAIN_EXE from the environment when set,
// else the one this test was built with; VORN_TERRAIN_RUNNER, when set, names a program that
// runs it (an emulator, say). When VORN_TERRAIN_RECORD names a directory, each run leaves a
// copy of `directory`, its arguments, input, outputs and status there, under the name of the
// test and the run's number within it, so that the runs of two builds can be compared.
ToolRun run_tool(const std::string& directory, const std::vector<std::string>& arguments,
                 const std::string& input = "");

// Runs the tool as run_tool does, but with its standard error joined to its standard output, as
// a shell's `>log 2>&1` joins them: `out` holds both in the order they were written, `err` is
// empty.
ToolRun run_tool_streams_joined(const std::string& directory,
                                const std::vector<std::string>& arguments,
                                const std::string& input = "");

// One step of a dialogue: the prompt the tool must have written to standard output when it
// waits, and the line typed in reply (its line end included).
struct Exchange {
    std::string prompt;
    std::string reply;
};

struct DialogueRun {
    ToolRun run;
    size_t prompts_seen;  // exchanges whose prompt arrived in time and were answered
    bool timed_out;       // a prompt, or the end of the run, did not come in time: the tool was killed
};

// Runs the tool as run_tool does, but with standard input and output on pipes, as a program that
// drives the dialogue sees them. Before each reply it waits, up to `seconds`, for standard
// output to end with the exchange's prompt; when it does not, the tool is killed. After the last
// reply, standard input is closed and the rest of the output read, waiting as long again at most
// for the tool to end.
DialogueRun run_tool_dialogue(const std::string& directory, const std::vector<std::string>& arguments,
                              const std::vector<Exchange>& exchanges, int seconds);

// The file name of the tool that run_tool runs, as its help prints it.
std::string tool_file_name();

// True when the tool under test is the Windows build: VORN_TERRAIN_PLATFORM is "windows".
bool tool_is_windows_build();

// `text` as the tool writes it to a file it opens in text mode (the geometry and source files):
// on Windows every "\n" becomes CR LF.
std::string in_text_mode(const std::string& text);

// The names in `directory` and below it, sorted, directories with a trailing "/".
std::vector<std::string> list_files(const std::string& directory);
