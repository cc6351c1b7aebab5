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
    // Where the install puts it (VORN_LIVE_PROGRAM_DIR, relative to the program's folder),
    // then beside the program, as in the build folder. A failure other than its absence is
    // the one told.
    std::string tried = (std::filesystem::path(folder) / VORN_LIVE_PROGRAM_DIR / VORN_LIVE_PROGRAM)
                            .lexically_normal()
                            .string();
    ::execv(tried.c_str(), settings.arguments);
    int error = errno;
    if (error == ENOENT) {
        const std::string beside = folder + VORN_LIVE_PROGRAM;
        ::execv(beside.c_str(), settings.arguments);
        if (errno != ENOENT) tried = beside, error = errno;
    }
    std::fprintf(stderr, "%s: cannot start the live preview: %s: %s\n", settings.program,
                 tried.c_str(), std::strerror(error));
    return 1;
}
