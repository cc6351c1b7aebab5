/*
 * Decides when a followed input is due for conversion by comparing file stamps taken at each poll.
 * Two lists of stamps drive it: those last seen and those last converted. A difference between
 * them marks a change, and the time since the seen ones last moved tells whether it has settled.
 * Notices of whole saves only shorten that wait and never make an input due by themselves. The
 * state has no lock of its own.
 */
#include "file_follower.h"

#include "save_notifier.h"

#include <algorithm>

#include <sys/stat.h>

FileStamp stamp_of(const std::string& path)
{
    struct stat status {};
    // Whatever makes stat fail, the stamp is the default one, so a file that stays missing
    // compares equal from poll to poll.
    if (::stat(path.c_str(), &status) != 0) return FileStamp{};
    FileStamp stamp;
    stamp.exists = true;
    stamp.size = uint64_t(status.st_size);
    stamp.modified_ns = int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    stamp.device = uint64_t(status.st_dev);
    stamp.inode = uint64_t(status.st_ino);
    return stamp;
}

void follow_files(FollowedFiles* files, const std::vector<std::string>& paths)
{
    FollowedFiles followed;
    followed.paths = paths;
    for (const std::string& path : paths) {
        const auto known = std::find(files->paths.begin(), files->paths.end(), path);
        const size_t k = size_t(known - files->paths.begin());
        if (known != files->paths.end() && k < files->seen.size() && k < files->converted.size()) {
            followed.seen.push_back(files->seen[k]);
            followed.converted.push_back(files->converted[k]);
        } else {
            followed.seen.push_back(stamp_of(path));
            followed.converted.push_back(followed.seen.back());
        }
    }
    followed.seen_since = std::chrono::steady_clock::now();
    // A path that was kept may still carry a change not yet converted, which stays due, though its
    // settling time starts again from now.
    followed.changed = followed.seen != followed.converted;
    followed.saved_whole = files->saved_whole && followed.changed;
    *files = std::move(followed);
}

void note_saves(FollowedFiles* files, const std::vector<std::string>& saved)
{
    for (const std::string& path : files->paths)
        if (std::find(saved.begin(), saved.end(), saved_name_of(path)) != saved.end())
            files->saved_whole = true;
}

bool poll_files(FollowedFiles* files, std::chrono::steady_clock::time_point now)
{
    std::vector<FileStamp> stamps;
    for (const std::string& path : files->paths) stamps.push_back(stamp_of(path));
    if (stamps != files->seen) {
        files->seen = std::move(stamps);
        files->seen_since = now;
        files->changed = files->seen != files->converted;
    }
    if (!files->changed) {
        // A notice with no change in the stamps is dropped, or it would cut short the wait of some
        // later, unrelated change.
        files->saved_whole = false;
        return false;
    }
    bool all_exist = true;
    for (const FileStamp& stamp : files->seen) all_exist = all_exist && stamp.exists;
    const auto saved_settle =
        files->paths.size() > 1 ? SAVED_SETTLE_TIME : std::chrono::milliseconds{0};
    // A missing file outranks a save notice: one absent path makes the whole input wait the full
    // second.
    const auto settle = !all_exist            ? MISSING_SETTLE_TIME
                        : files->saved_whole ? saved_settle
                                             : SETTLE_TIME;
    // With no notice, a change seen at 0 ms and another at 60 ms make the input due at the first
    // poll from 160 ms on. A wait of zero passes in the very poll that saw the change.
    if (now - files->seen_since < settle) return false;
    // Taken before the caller converts, so a write during the conversion differs from these stamps
    // and is found by the next poll.
    files->converted = files->seen;
    files->changed = false;
    files->saved_whole = false;
    return true;
}
