// The live preview of the converting program: the program vorn-terrain-gltf-live, the same
// converter with the server, runs it in this process's place. The converting program then
// links no server library: cpp-httplib brings OpenSSL, whose libraries are relocated and set
// up at every start, a few milliseconds of a small picture's conversion.
#include "live_preview.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder of the running program, absolute and ending in '/'; "" when the system does not
// say.
std::string program_folder()
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || size_t(length) == sizeof path) return "";
    const std::string program(path, size_t(length));
    if (program.front() != '/') return "";
    return program.substr(0, program.rfind('/') + 1);
}

// Whether `path` is as safe to run as this program: it and each folder above it, up to and
// with `top`, are no symbolic links (whose targets could be anyone's), belong to root or to
// this user, and no one else may change them; a folder that anyone may write to counts only
// when it is `top`, `sticky_top` is set and the folder is sticky, as /tmp is (others may add
// names there, but not replace this user's). A copy of the converter in /tmp/x would otherwise
// run whatever anyone put in /tmp/libexec, or beside it in a shared folder. Precondition:
// `path` is absolute and lies under `top`.
bool safe_to_run(const std::filesystem::path& path, const std::filesystem::path& top,
                 bool sticky_top)
{
    for (std::filesystem::path at = path;; at = at.parent_path()) {
        struct stat about;
        if (::lstat(at.c_str(), &about) != 0 || S_ISLNK(about.st_mode)) return false;
        if (about.st_uid != 0 && about.st_uid != ::geteuid()) return false;
        const bool others_write = (about.st_mode & (S_IWGRP | S_IWOTH)) != 0;
        if (others_write &&
            !(sticky_top && at == top && S_ISDIR(about.st_mode) && (about.st_mode & S_ISVTX)))
            return false;
        if (at == top || at == at.parent_path()) return true;
    }
}

// Runs `program` in this process's place when it is there and safe_to_run (see there); else
// returns, with `*error` the errno of what failed, and `*unsafe` set when it was there but not
// safe.
void run_when_safe(const std::filesystem::path& program, const std::filesystem::path& top,
                   bool sticky_top, char* const* arguments, int* error, bool* unsafe)
{
    struct stat about;
    *unsafe = false;
    if (::lstat(program.c_str(), &about) != 0) {
        *error = errno;
        return;
    }
    if (!safe_to_run(program, top, sticky_top)) {
        *unsafe = true;
        return;
    }
    ::execv(program.c_str(), arguments);
    *error = errno;
}

}  // namespace

bool have_live_preview()
{
    return true;
}

const char* live_preview_missing()
{
    return nullptr;
}

int run_live_preview(const LiveSettings& settings)
{
    const std::string folder = program_folder();
    // Never a name relative to the working folder, which could be anyone's program.
    if (folder.empty()) {
        std::fprintf(stderr,
                     "%s: cannot start the live preview: the system does not say where this "
                     "program is (/proc/self/exe)\n",
                     settings.program);
        return 1;
    }
    // Beside the program, as in the build folder, then where the install puts it
    // (VORN_LIVE_PROGRAM_DIR, relative to the program's folder), each only when safe to run.
    // A failure other than its absence is the one told.
    const std::filesystem::path beside = std::filesystem::path(folder) / VORN_LIVE_PROGRAM;
    std::string tried = beside.string();
    int error = 0;
    bool unsafe = false;
    run_when_safe(beside, beside.parent_path(), false, settings.arguments, &error, &unsafe);
    if (!unsafe && error == ENOENT) {
        const std::filesystem::path installed =
            (std::filesystem::path(folder) / VORN_LIVE_PROGRAM_DIR / VORN_LIVE_PROGRAM)
                .lexically_normal();
        // The nearest folder above both the program's and the live program's.
        std::filesystem::path top = installed.parent_path();
        while (top != top.parent_path() && folder.rfind(top.string() + "/", 0) != 0)
            top = top.parent_path();
        run_when_safe(installed, top, true, settings.arguments, &error, &unsafe);
        tried = unsafe || error != ENOENT ? installed.string()
                                          : tried + " or " + installed.string();
    }
    std::fprintf(stderr, "%s: cannot start the live preview: %s: %s\n", settings.program,
                 tried.c_str(),
                 unsafe ? "it, or a folder above it, is a symbolic link or may be changed by "
                          "another user"
                        : std::strerror(error));
    return 1;
}
