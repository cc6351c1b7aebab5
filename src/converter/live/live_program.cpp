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
// with `top`, belong to root or to this user, and no one else may change them (a folder that
// anyone may write to counts only when it is sticky, as /tmp is, and only above the program's
// own folders). A copy of the converter in /tmp/x would otherwise run whatever anyone put in
// /tmp/libexec. Precondition: `path` is absolute and lies under `top`.
bool safe_to_run(const std::filesystem::path& path, const std::filesystem::path& top)
{
    for (std::filesystem::path at = path;; at = at.parent_path()) {
        struct stat about;
        if (::lstat(at.c_str(), &about) != 0) return false;
        if (about.st_uid != 0 && about.st_uid != ::geteuid()) return false;
        const bool others_write = (about.st_mode & (S_IWGRP | S_IWOTH)) != 0;
        if (!S_ISLNK(about.st_mode) && others_write &&
            !(at == top && S_ISDIR(about.st_mode) && (about.st_mode & S_ISVTX)))
            return false;
        if (at == top || at == at.parent_path()) return true;
    }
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
    // (VORN_LIVE_PROGRAM_DIR, relative to the program's folder), when that is safe to run. A
    // failure other than its absence is the one told.
    std::string tried = folder + VORN_LIVE_PROGRAM;
    ::execv(tried.c_str(), settings.arguments);
    int error = errno;
    if (error == ENOENT) {
        const std::filesystem::path installed =
            (std::filesystem::path(folder) / VORN_LIVE_PROGRAM_DIR / VORN_LIVE_PROGRAM)
                .lexically_normal();
        // The nearest folder above both the program's and the live program's.
        std::filesystem::path top = installed.parent_path();
        while (top != top.parent_path() && folder.rfind(top.string() + "/", 0) != 0)
            top = top.parent_path();
        tried = installed.string();
        struct stat about;
        if (::lstat(installed.c_str(), &about) != 0) {
            error = errno;
        } else if (!safe_to_run(installed, top)) {
            error = EPERM;
        } else {
            ::execv(installed.c_str(), settings.arguments);
            error = errno;
        }
        if (error == ENOENT) tried = folder + VORN_LIVE_PROGRAM + " or " + tried;
    }
    std::fprintf(stderr, "%s: cannot start the live preview: %s: %s\n", settings.program,
                 tried.c_str(), error == EPERM ? "it, or a folder above it, may be changed by "
                                                  "another user"
                                               : std::strerror(error));
    return 1;
}
