/*
 * Starts the tool as a child process, feeds it scripted input and collects its output, exit status
 * and ending signal. run_program gives the child plain files as its streams, while dialogue_once
 * keeps input and output on pipes and answers prompts as they appear. Around both, the run_tool
 * functions build the command with tool_command, repeat the run while try_again allows it, and
 * hand the last attempt to record_run. The settings come from environment variables, read anew at
 * each use.
 */
#include "tool_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#ifndef VORN_TERRAIN_EXE
// tool_path resolves this bare name against the current directory; it is not looked up on PATH.
#define VORN_TERRAIN_EXE "vorn-terrain"
#endif

namespace fs = std::filesystem;

namespace {

// A variable set to the empty string counts as unset.
std::string environment_or(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// Binary mode keeps CR LF pairs as the tool wrote them. A file that cannot be opened reads as "".
std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void spill(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Absolute because the child changes directory before execvp, where a relative path would point
// elsewhere.
std::string tool_path() { return fs::absolute(environment_or("VORN_TERRAIN_EXE", VORN_TERRAIN_EXE)); }

// Copies the tree at `from` to `to`, links as links (/dev/full is never read). A file above 1 MiB,
// an input of gigabytes that is mostly a hole, is stood in for by a line with its size.
void copy_for_record(const fs::path& from, const fs::path& to)
{
    constexpr uintmax_t LARGEST_COPIED = 1 << 20;
    fs::create_directories(to);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from)) {
        // With `from` /tmp/a, the entry /tmp/a/x/y goes to `to`/x/y. The iterator yields x before
        // x/y, so the parent directory exists by then.
        const fs::path copy = to / entry.path().lexically_relative(from);
        if (entry.is_symlink())
            fs::copy_symlink(entry.path(), copy);
        else if (entry.is_directory())
            fs::create_directory(copy);
        else if (entry.file_size() > LARGEST_COPIED)
            spill(copy, "not copied: " + std::to_string(entry.file_size()) + " bytes\n");
        else
            fs::copy_file(entry.path(), copy);
    }
}

// Leaves the run in VORN_TERRAIN_RECORD/SUITE.TEST/NN, NN counting the runs of the test: files/
// is the run's directory afterwards.
void record_run(const std::string& directory, const std::vector<std::string>& arguments,
                const std::string& input, const ToolRun& run)
{
    const std::string record = environment_or("VORN_TERRAIN_RECORD", "");
    if (record.empty()) return;
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string test_name =
        test ? std::string(test->test_suite_name()) + "." + test->name() : "outside-tests";
    // The count restarts whenever the name changes: runs in tests A, A, B are numbered 01, 02, 01.
    static std::string last_test_name;
    static int runs = 0;
    runs = test_name == last_test_name ? runs + 1 : 1;
    last_test_name = test_name;
    char number[16];
    std::snprintf(number, sizeof number, "%02d", runs);
    const fs::path place = fs::path(record) / test_name / number;
    copy_for_record(directory, place / "files");
    std::string argument_lines;
    for (const std::string& argument : arguments) argument_lines += argument + "\n";
    spill(place / "arguments", argument_lines);
    spill(place / "stdin", input);
    spill(place / "stdout", run.out);
    spill(place / "stderr", run.err);
    // A normal success gives "0 0", a run ended by signal 11 gives "-1 11".
    spill(place / "status", std::to_string(run.status) + " " + std::to_string(run.signal) + "\n");
}

// The command that runs the tool with `arguments`: through VORN_TERRAIN_RUNNER when it is set.
std::vector<std::string> tool_command(const std::vector<std::string>& arguments)
{
    const std::string runner = environment_or("VORN_TERRAIN_RUNNER", "");
    std::vector<std::string> command;
    // The runner is a single word of the command, never split at spaces, so it cannot carry
    // options of its own.
    if (!runner.empty()) command.push_back(runner);
    command.push_back(tool_path());
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

// The tool never fails without a word on standard error, so a run that fails having written
// nothing at all never reached it: now and then the runner (Wine) fails to start it. Such a
// start is tried again, twice at most, and said so in the test's log.
bool try_again(const ToolRun& run, int retry)
{
    const std::string runner = environment_or("VORN_TERRAIN_RUNNER", "");
    if (retry > 2 || runner.empty()) return false;
    // Any byte on either stream proves that the tool was reached, and such a result must stand. An
    // exit with 127 and no output, as the child gives when execvp fails, qualifies for another
    // start.
    if ((run.status == 0 && run.signal == 0) || !run.out.empty() || !run.err.empty()) return false;
    std::fprintf(stderr, "run_tool: %s ended with status %d, signal %d before the tool wrote "
                 "anything; starting it again\n", runner.c_str(), run.status, run.signal);
    return true;
}

// Runs `command` (the tool's) as run_tool does: started again when the runner failed to
// start it, and recorded.
ToolRun run_tool_command(const std::string& directory, const std::vector<std::string>& command,
                         const std::vector<std::string>& arguments, const std::string& input)
{
    ToolRun run = run_program(directory, command, input);
    // Each attempt runs in the same directory as the one before left it. Only the last is
    // recorded, so retries use up no run numbers.
    for (int retry = 1; try_again(run, retry); ++retry) run = run_program(directory, command, input);
    record_run(directory, arguments, input, run);
    return run;
}

using Clock = std::chrono::steady_clock;

// ENDED stands for a failed poll or read as well as for the end of the pipe.
enum class Reading { DONE, ENDED, TIMED_OUT };

// Reads what `fd` delivers into `text` until `done` holds, the pipe ends, or `deadline` passes.
// It waits in short slices, since `done` may come true without any input.
template <typename Done>
Reading read_until(int fd, std::string* text, Clock::time_point deadline, Done done)
{
    // The condition is tested before the deadline, so text that already satisfies it succeeds even
    // when time is up.
    while (!done(*text)) {
        if (Clock::now() >= deadline) return Reading::TIMED_OUT;
        pollfd ready{fd, POLLIN, 0};
        const int polled = poll(&ready, 1, 50);
        // An empty slice of 50 ms or an interrupted poll goes back to test `done` and the deadline
        // again.
        if (polled == 0 || (polled < 0 && errno == EINTR)) continue;
        char bytes[4096];
        const ssize_t count = polled < 0 ? -1 : read(fd, bytes, sizeof bytes);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return Reading::ENDED;
        text->append(bytes, size_t(count));
    }
    return Reading::DONE;
}

DialogueRun dialogue_once(const std::string& directory, std::vector<std::string> command,
                          const std::vector<Exchange>& exchanges, int seconds)
{
    // Standard error goes to a file, so only one pipe needs watching and the tool cannot block on
    // a full second one.
    const TempDir streams;
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    int in[2], out[2];
    // Close-on-exec leaves the tool just the copies made by dup2. If it inherited in[1], it would
    // hold its own input open and never see the end of it.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    std::signal(SIGPIPE, SIG_IGN);  // a tool that ended early must not end the test with it

    const pid_t child = fork();
    if (child == 0) {
        const int err = open((streams / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err < 0 || chdir(directory.c_str()) != 0) _exit(127);
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err, 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // The parent drops the child's ends; its own copy of out[1] would keep the output pipe from
    // ever reporting its end.
    close(in[0]);
    close(out[1]);
    DialogueRun dialogue{{}, 0, false};
    std::string& text = dialogue.run.out;
    const auto limit = std::chrono::seconds(seconds);
    Reading reading = Reading::DONE;
    for (const Exchange& exchange : exchanges) {
        // The prompt is matched against the end of all output so far, so it may arrive in pieces.
        // Each exchange gets the full time limit afresh.
        reading = read_until(out[0], &text, Clock::now() + limit,
                             [&](const std::string& so_far) { return so_far.ends_with(exchange.prompt); });
        if (reading != Reading::DONE) break;
        // Writing to a tool that has gone returns -1, since SIGPIPE is ignored. That or a partial
        // write stops the exchanges, and this prompt is not counted.
        if (write(in[1], exchange.reply.data(), exchange.reply.size()) !=
            ssize_t(exchange.reply.size()))
            break;
        ++dialogue.prompts_seen;
    }
    close(in[1]);

    // The rest of the output, until the tool has ended (a helper of the runner may hold the
    // pipe open longer), then what it left in the pipe.
    int status = 0;
    bool ended = false;
    if (reading != Reading::TIMED_OUT) {
        // Here the condition ignores the text and asks whether the child has exited, which also
        // reaps it and fills `status`. If the pipe ends first, `ended` stays false and the
        // blocking waitpid below does the reaping.
        reading = read_until(out[0], &text, Clock::now() + limit, [&](const std::string&) {
            ended = waitpid(child, &status, WNOHANG) == child;
            return ended;
        });
        char bytes[4096];
        ssize_t count = 0;
        // The zero timeout takes what is already in the pipe without waiting for a helper that
        // still holds it open.
        for (pollfd ready{out[0], POLLIN, 0}; poll(&ready, 1, 0) > 0 && (count = read(out[0], bytes, sizeof bytes)) > 0;)
            text.append(bytes, size_t(count));
    }
    close(out[0]);
    dialogue.timed_out = reading == Reading::TIMED_OUT;
    // A timeout implies that the child has not been reaped, so the process number still belongs to
    // it.
    if (dialogue.timed_out) kill(child, SIGKILL);
    if (!ended) waitpid(child, &status, 0);
    dialogue.run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    dialogue.run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    dialogue.run.err = slurp(streams / "stderr");
    return dialogue;
}

}  // namespace

TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "vorn_run_XXXXXX").string();
    // mkdtemp replaces the XXXXXX within the string itself, which must therefore be writable.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

TempDir::~TempDir()
{
    // The overload with an error code is used because a destructor must not throw.
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

ToolRun run_program(const std::string& directory, std::vector<std::string> command,
                    const std::string& input)
{
    // The stream files live outside `directory`, so they appear neither in its listing nor in its
    // record. Being files, they take output of any length while the parent simply waits.
    const TempDir streams;
    spill(streams / "stdin", input);
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        const int in = open((streams / "stdin").c_str(), O_RDONLY);
        const int out = open((streams / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open((streams / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // _exit ends the child without running the exit handlers or flushing the buffers it copied
        // from the test process.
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
    return run_tool_command(directory, tool_command(arguments), arguments, input);
}

ToolRun run_tool_streams_joined(const std::string& directory,
                                const std::vector<std::string>& arguments, const std::string& input)
{
    // After -c, bash takes the next word as $0 and the rest as $@, here the program and its
    // arguments. Both streams then share one file position, which keeps the order of writing. exec
    // replaces bash, so status and signal are those of the program.
    std::vector<std::string> command = {"bash", "-c", "exec \"$0\" \"$@\" 2>&1"};
    const std::vector<std::string> tool = tool_command(arguments);
    command.insert(command.end(), tool.begin(), tool.end());
    return run_tool_command(directory, command, arguments, input);
}

DialogueRun run_tool_dialogue(const std::string& directory, const std::vector<std::string>& arguments,
                              const std::vector<Exchange>& exchanges, int seconds)
{
    const std::vector<std::string> command = tool_command(arguments);
    DialogueRun dialogue = dialogue_once(directory, command, exchanges, seconds);
    // A dialogue that timed out is never repeated, even when nothing was written.
    for (int retry = 1; !dialogue.timed_out && try_again(dialogue.run, retry); ++retry)
        dialogue = dialogue_once(directory, command, exchanges, seconds);
    std::string input;
    // The recorded input holds every scripted reply, including those not sent when the dialogue
    // stopped early.
    for (const Exchange& exchange : exchanges) input += exchange.reply;
    record_run(directory, arguments, input, dialogue.run);
    return dialogue;
}

std::string tool_file_name() { return fs::path(tool_path()).filename().string(); }

bool tool_is_windows_build() { return environment_or("VORN_TERRAIN_PLATFORM", "") == "windows"; }

std::string in_text_mode(const std::string& text)
{
    if (!tool_is_windows_build()) return text;
    std::string translated;
    for (char c : text) {
        // "a\nb" becomes "a\r\nb"; a CR already in the text stays, so "\r\n" becomes "\r\r\n".
        if (c == '\n') translated += '\r';
        translated += c;
    }
    return translated;
}

std::vector<std::string> list_files(const std::string& directory)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(directory)) {
        std::string name = fs::relative(entry.path(), directory).string();
        if (entry.is_directory() && !entry.is_symlink()) name += "/";
        names.push_back(name);
    }
    // Directory iteration has no fixed order, so sorting makes the lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}
