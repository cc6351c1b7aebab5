/*
 * Wraps POSIX stream and status calls, reporting their failures as false or 0.
 */
#include "platform.h"

#include <sys/stat.h>
#include <sys/types.h>

bool seek_to(FILE* file, int64_t offset) { return fseeko(file, off_t(offset), SEEK_SET) == 0; }

int64_t file_size(FILE* file)
{
    if (fseeko(file, 0, SEEK_END) != 0) return 0;
    const off_t size = ftello(file);
    return size < 0 ? 0 : int64_t(size);
}

bool names_same_file(FILE* open_file, const char* path)
{
    struct stat open_status;
    struct stat path_status;
    if (fstat(fileno(open_file), &open_status) != 0) return false;
    if (stat(path, &path_status) != 0) return false;
    // Inode numbers are unique only within one device, so both must match; stat follows symbolic
    // links, so a link to the open file matches.
    return open_status.st_dev == path_status.st_dev && open_status.st_ino == path_status.st_ino;
}

void use_binary_console_output() {}  // POSIX streams never translate line ends
