// The Windows side of platform.h, chosen by CMake instead of platform.cpp.
#include "platform.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

// off_t is 32 bits wide here, so fseeko would stop short of offsets past 2 GiB.
bool seek_to(FILE* file, int64_t offset) { return _fseeki64(file, offset, SEEK_SET) == 0; }

int64_t file_size(FILE* file)
{
    if (_fseeki64(file, 0, SEEK_END) != 0) return 0;
    const int64_t size = _ftelli64(file);
    return size < 0 ? 0 : size;
}

namespace {

// Volume serial number and file index: st_ino is always 0 here, so stat cannot tell files apart.
struct FileIdentity {
    DWORD volume;
    DWORD index_high;
    DWORD index_low;
};

// Precondition: `handle` is an open handle of a file or directory.
bool identify(HANDLE handle, FileIdentity* identity)
{
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(handle, &information)) return false;
    *identity = {information.dwVolumeSerialNumber, information.nFileIndexHigh,
                 information.nFileIndexLow};
    return true;
}

}  // namespace

bool names_same_file(FILE* open_file, const char* path)
{
    FileIdentity open_identity;
    const auto open_handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(open_file)));
    if (open_handle == INVALID_HANDLE_VALUE || !identify(open_handle, &open_identity)) return false;

    // No access asked for and every sharing allowed: the probe never stands in the way of the
    // input being open, nor of the output opened after it. The flag lets it open directories.
    const HANDLE path_handle =
        CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (path_handle == INVALID_HANDLE_VALUE) return false;
    FileIdentity path_identity;
    const bool identified = identify(path_handle, &path_identity);
    CloseHandle(path_handle);
    return identified && open_identity.volume == path_identity.volume &&
           open_identity.index_high == path_identity.index_high &&
           open_identity.index_low == path_identity.index_low;
}

void use_binary_console_output()
{
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}
