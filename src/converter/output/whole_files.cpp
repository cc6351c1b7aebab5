#include "whole_files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#if defined(__linux__)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// A name beside `path` that no file has yet: "PATH.XXXXXXXX.tmp".
std::string temporary_name(const std::string& path)
{
    static std::mt19937 random{std::random_device{}()};
    static const char digits[] = "0123456789abcdef";
    for (;;) {
        std::string name = path + ".";
        for (int k = 0; k < 8; ++k) name += digits[random() % 16];
        name += ".tmp";
        std::error_code error;
        if (!fs::exists(name, error) && !error) return name;
        if (error) return name;  // the open below reports what is wrong with the directory
    }
}

// Takes the room of `size` bytes on the disk for the file at `path`, leaving its length as it
// is: the file system then finds the blocks for them at once, not a page at a time as they are
// written (on Linux's ext4 a third of the writing's time for a 3 MB file). Where it cannot,
// the writes find the room as they would have, and report what is wrong.
void take_room(const std::string& path, uint64_t size)
{
#if defined(__linux__) && defined(FALLOC_FL_KEEP_SIZE)
    const int file = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (file < 0) return;
    (void)fallocate(file, FALLOC_FL_KEEP_SIZE, 0, off_t(size));
    close(file);
#else
    (void)path;
    (void)size;
#endif
}

// Removes the files named in `paths`, as far as they exist; "" names none.
void remove_files(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        if (path.empty()) continue;
        std::error_code ignored;
        fs::remove(path, ignored);
    }
}

// Whether `path` (links followed) is a device, a pipe or a socket: a file that takes bytes
// without holding them, such as /dev/null. Renamed over, it would be replaced by a plain file.
bool is_stream_file(const std::string& path)
{
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    return !error && fs::exists(status) && !fs::is_regular_file(status) &&
           !fs::is_directory(status);
}

// Writes `file` straight into its path, which is_stream_file: there is no whole to keep.
bool write_into_stream_file(const OutputFile& file, Problem* problem)
{
    std::ofstream stream(file.path, std::ios::binary);
    if (!stream) {
        return fail(problem, file.path, 0,
                    std::string("cannot open it for writing: ") + std::strerror(errno));
    }
    const bool written = file.write(stream);
    stream.close();
    if (!written || stream.fail())
        return fail(problem, file.path, 0, "cannot write the file (is the disk full?)");
    return true;
}

}  // namespace

bool write_bytes(std::ostream& stream, const std::string& bytes)
{
    stream.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(stream);
}

bool write_files_whole(const std::vector<OutputFile>& files, Problem* problem)
{
    std::vector<std::string> temporaries;
    for (const OutputFile& file : files) {
        if (is_stream_file(file.path)) {
            temporaries.push_back("");
            try {
                if (write_into_stream_file(file, problem)) continue;
            } catch (...) {
                remove_files(temporaries);
                throw;
            }
            remove_files(temporaries);
            return false;
        }
        const std::string temporary = temporary_name(file.path);
        std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
        if (!stream) {
            const int error = errno;
            remove_files(temporaries);
            return fail(problem, file.path, 0,
                        std::string("cannot create a temporary file beside it: ") +
                            std::strerror(error));
        }
        temporaries.push_back(temporary);
        if (file.least_size != 0) take_room(temporary, file.least_size);
        bool written = false;
        try {
            written = file.write(stream);
        } catch (...) {
            // Memory can run out while the bytes are made: the caller reports it, and no
            // temporary file is left.
            stream.close();
            remove_files(temporaries);
            throw;
        }
        stream.close();
        if (!written || stream.fail()) {
            remove_files(temporaries);
            return fail(problem, file.path, 0, "cannot write the file (is the disk full?)");
        }
    }
    for (size_t k = 0; k < files.size(); ++k) {
        if (temporaries[k].empty()) continue;
        std::error_code error;
        fs::rename(temporaries[k], files[k].path, error);
        if (error) {
            remove_files({temporaries.begin() + std::ptrdiff_t(k), temporaries.end()});
            return fail(problem, files[k].path, 0,
                        "cannot put the file in place: " + error.message());
        }
    }
    return true;
}
