#include "tool_run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#ifndef VORN_TERRAIN_EXE
#define VORN_TERRAIN_EXE "vorn-terrain"
#endif

namespace fs = std::filesystem;

namespace {

std::string environment_or(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "vorn_run_XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

ToolRun run_program(const std::string& directory, std::vector<std::string> command,
                    const std::string& input)
{
    const TempDir streams;
    {
        std::ofstream stdin_file(streams / "stdin", std::ios::binary);
        stdin_file << input;
    }
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        const int in = open((streams / "stdin").c_str(), O_RDONLY);
        const int out = open((streams / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open((streams / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || chdir(directory.c_str()) != 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ToolRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    run.out = slurp(streams / "stdout");
    run.err = slurp(streams / "stderr");
    return run;
}

ToolRun run_tool(const std::string& directory, const std::vector<std::string>& arguments,
                 const std::string& input)
{
    const std::string tool = fs::absolute(environment_or("VORN_TERRAIN_EXE", VORN_TERRAIN_EXE));
    const std::string runner = environment_or("VORN_TERRAIN_RUNNER", "");
    std::vector<std::string> command;
    if (!runner.empty()) command.push_back(runner);
    command.push_back(tool);
    command.insert(command.end(), arguments.begin(), arguments.end());
    return run_program(directory, command, input);
}

std::vector<std::string> list_files(const std::string& directory)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(directory)) {
        std::string name = fs::relative(entry.path(), directory).string();
        if (entry.is_directory() && !entry.is_symlink()) name += "/";
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}
