// Word from the system that a file was saved whole: on Linux, inotify's "closed after writing"
// and "moved in" events of the folders that hold the followed files. Elsewhere, or when inotify
// cannot be had, there is no word, and polling alone tells (see file_follower.h).
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

struct SaveNotifier {
    int fd = -1;                               // the inotify instance, -1 for none
    std::map<int, std::string> folders;        // each watch's folder, as folder_of gives it
};

// The folder of `path` as the notifier names it: its parent, "." for a bare name.
std::string folder_of(const std::string& path);

// `path` as the notifier names a file: folder_of(path) + "/" + its last part.
std::string saved_name_of(const std::string& path);

// Starts watching the folders of `paths` (again: a folder already watched is kept).
void watch_folders(SaveNotifier* notifier, const std::vector<std::string>& paths);

// Waits up to `wait` for word of saves; returns the files saved whole since the last call,
// each as saved_name_of names it. Without a notifier it only waits.
std::vector<std::string> wait_for_saves(SaveNotifier* notifier, std::chrono::milliseconds wait);

// Stops watching.
void close_notifier(SaveNotifier* notifier);
