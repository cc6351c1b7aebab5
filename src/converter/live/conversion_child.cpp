#include "conversion_child.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The result travels as length-prefixed fields: "LENGTH:BYTES" for a text, "NUMBER;" for a
// number.
void put_text(std::string* out, const std::string& text)
{
    *out += std::to_string(text.size()) + ":" + text;
}

void put_number(std::string* out, uint64_t number)
{
    *out += std::to_string(number) + ";";
}

// Reads what put_number wrote at `*at` of `in`; false when it is not there.
bool take_number(const std::string& in, size_t* at, uint64_t* number)
{
    const size_t end = in.find_first_of(":;", *at);
    if (end == std::string::npos || end == *at || end - *at > 19) return false;
    *number = 0;
    for (size_t k = *at; k < end; ++k) {
        if (in[k] < '0' || in[k] > '9') return false;
        *number = *number * 10 + uint64_t(in[k] - '0');
    }
    *at = end + 1;
    return true;
}

// Reads what put_text wrote at `*at` of `in`; false when it is not there whole.
bool take_text(const std::string& in, size_t* at, std::string* text)
{
    const size_t colon = in.find(':', *at);
    uint64_t size = 0;
    if (colon == std::string::npos || !take_number(in, at, &size) || *at != colon + 1 ||
        size > in.size() - *at)
        return false;
    text->assign(in, *at, size);
    *at += size;
    return true;
}

std::string encoded(const ChildResult& result)
{
    std::string out;
    put_number(&out, result.converted);
    put_text(&out, result.problem.file);
    put_number(&out, result.problem.line);
    put_text(&out, result.problem.what);
    put_text(&out, result.material_file);
    put_number(&out, result.outputs.size());
    for (const ConvertedOutput& output : result.outputs) {
        put_text(&out, output.name);
        put_text(&out, output.glb);
        put_text(&out, output.page);
    }
    return out;
}

bool decoded(const std::string& in, ChildResult* result)
{
    size_t at = 0;
    uint64_t converted = 0, count = 0;
    if (!take_number(in, &at, &converted) || !take_text(in, &at, &result->problem.file) ||
        !take_number(in, &at, &result->problem.line) ||
        !take_text(in, &at, &result->problem.what) ||
        !take_text(in, &at, &result->material_file) || !take_number(in, &at, &count))
        return false;
    for (uint64_t k = 0; k < count; ++k) {
        ConvertedOutput output;
        if (!take_text(in, &at, &output.name) || !take_text(in, &at, &output.glb) ||
            !take_text(in, &at, &output.page))
            return false;
        result->outputs.push_back(std::move(output));
    }
    result->converted = converted == 1;
    return at == in.size();
}

// Writes all of `bytes` to `fd`; false when it cannot.
bool write_all(int fd, const std::string& bytes)
{
    for (size_t at = 0; at < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        at += size_t(written);
    }
    return true;
}

// What the child does: converts, writes its result to `fd` and ends, running nothing of the
// parent's (no destructor, no handler at exit).
[[noreturn]] void run_child(int fd, const std::string& input, const ConversionSettings& settings,
                            const std::string& material_file, pid_t parent)
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
#ifdef __linux__
    // Ended with the preview however it ends, even by SIGKILL, so that no conversion goes on
    // writing, or holds the inherited listening socket, after the preview has gone.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) _exit(1);
#else
    (void)parent;
#endif
    ChildResult result;
    result.material_file = material_file;
    result.converted =
        convert_input(input, settings, &result.outputs, &result.problem, &result.material_file);
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(write_all(fd, encoded(result)) ? 0 : 1);
}

// The files beside the outputs of `input` that write_files_whole names as its temporaries:
// "NAME.XXXXXXXX.tmp", NAME beginning as the outputs' names do (the name of `input`, or of
// the one output, up to its first dot).
std::vector<fs::path> temporaries_of(const std::string& input, const ConversionSettings& settings)
{
    const fs::path named = settings.output.empty() ? fs::path(input) : fs::path(settings.output);
    const std::string file = named.filename().string();
    const std::string stem = file.substr(0, file.find('.'));
    const fs::path folder = named.has_parent_path() ? named.parent_path() : fs::path(".");
    static const std::regex temporary(R"(.*\.[0-9a-f]{8}\.tmp)");
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.compare(0, stem.size(), stem) == 0 && std::regex_match(name, temporary))
            found.push_back(entry->path());
    }
    return found;
}

// Reaps the child and forgets it.
void reap(ConversionChild* child)
{
    int status = 0;
    while (::waitpid(child->pid, &status, 0) < 0 && errno == EINTR) {
    }
    ::close(child->result_fd);
    *child = ConversionChild{};
}

}  // namespace

bool start_conversion_child(ConversionChild* child, const std::string& input,
                            const ConversionSettings& settings, const std::string& material_file,
                            Problem* problem)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return fail(problem, input, 0, std::string("cannot convert: ") + std::strerror(errno));
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ends[0]);
        run_child(ends[1], input, settings, material_file, parent);
    }
    const int error = errno;
    ::close(ends[1]);
    if (pid < 0) {
        ::close(ends[0]);
        return fail(problem, input, 0, std::string("cannot convert: ") + std::strerror(error));
    }
    *child = ConversionChild{pid, ends[0], ""};
    return true;
}

bool wait_for_conversion_child(ConversionChild* child, const std::string& input,
                               std::chrono::milliseconds wait, ChildResult* result)
{
    pollfd entry{child->result_fd, POLLIN, 0};
    if (::poll(&entry, 1, int(wait.count())) <= 0) return false;
    char buffer[65536];
    const ssize_t got = ::read(child->result_fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) return false;
    if (got > 0) {
        child->bytes.append(buffer, size_t(got));
        return false;
    }
    *result = ChildResult{};
    if (!decoded(child->bytes, result)) {
        *result = ChildResult{};
        fail(&result->problem, input, 0, "cannot convert: the conversion ended without a result");
    }
    reap(child);
    return true;
}

void end_conversion_child(ConversionChild* child, const std::string& input,
                          const ConversionSettings& settings)
{
    ::kill(child->pid, SIGKILL);
    reap(child);
    for (const fs::path& path : temporaries_of(input, settings)) {
        std::error_code ignored;
        fs::remove(path, ignored);
    }
}
