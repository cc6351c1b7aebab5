// Follows files on disk by polling: a file counts as saved once it has changed and then stayed
// as it is for a while, whether it was written in place, replaced by a rename, or deleted and
// written again.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// What a poll sees of one file; two equal stamps mean the file did not change between them.
struct FileStamp {
    bool exists = false;
    uint64_t size = 0;
    int64_t modified_ns = 0;  // the time of the last change of its content
    uint64_t device = 0;      // with inode, which file the name leads to
    uint64_t inode = 0;
    bool operator==(const FileStamp&) const = default;
};

// The files of one input (the geometry file, then its material file once known).
struct FollowedFiles {
    std::vector<std::string> paths;
    std::vector<FileStamp> converted;  // as they were when last converted
    std::vector<FileStamp> seen;       // as the last poll saw them
    std::chrono::steady_clock::time_point seen_since;  // when `seen` last changed
    bool changed = false;  // `seen` differs from `converted`
    bool saved_whole = false;  // the system said that one of them was saved whole
};

// How long a changed file must stay as it is before it counts as saved; when the system said it
// was saved whole, no time for an input of one file, and a moment for one of several, so that
// a geometry file and its material file saved one after the other are converted once; and how
// long a file that went missing, in case it is being written again.
constexpr std::chrono::milliseconds SETTLE_TIME{100};
constexpr std::chrono::milliseconds SAVED_SETTLE_TIME{5};
constexpr std::chrono::milliseconds MISSING_SETTLE_TIME{1000};

// The stamp of the file at `path` now.
FileStamp stamp_of(const std::string& path);

// Sets `files` to follow `paths`. A path it follows already keeps its stamps, so that a change
// made while the input was converted stays due; a new one is taken as converted as it is now.
void follow_files(FollowedFiles* files, const std::vector<std::string>& paths);

// Notes which of `files` the system said were saved whole (`saved`, as save_notifier.h names
// files).
void note_saves(FollowedFiles* files, const std::vector<std::string>& saved);

// Polls `files` at `now`; true when they have changed since their last conversion and have
// since stayed as they are long enough, or were said to be saved whole, and so are due to be
// converted again (then they count as converted as they are now).
bool poll_files(FollowedFiles* files, std::chrono::steady_clock::time_point now);
