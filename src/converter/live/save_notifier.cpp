/*
 * Turns inotify events on folders into the names of saved files. The descriptor and the map from
 * watch to folder, both in SaveNotifier, link the calls: watch_folders fills them, wait_for_saves
 * reads them and close_notifier resets them. Without inotify, waiting is a plain sleep that
 * reports nothing.
 */
#include "save_notifier.h"

#include <filesystem>
#include <thread>

#ifdef __linux__
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>
#endif

std::string folder_of(const std::string& path)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare "a.png" gives ".", so saved_name_of makes "./a.png", the same spelling that
    // wait_for_saves builds from an event.
    return folder.empty() ? "." : folder;
}

std::string saved_name_of(const std::string& path)
{
    return folder_of(path) + "/" + std::filesystem::path(path).filename().string();
}

#ifdef __linux__

void watch_folders(SaveNotifier* notifier, const std::vector<std::string>& paths)
{
    if (notifier->fd < 0) notifier->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notifier->fd < 0) return;
    for (const std::string& path : paths) {
        const std::string folder = folder_of(path);
        const int watch = inotify_add_watch(notifier->fd, folder.c_str(),
                                            IN_CLOSE_WRITE | IN_MOVED_TO | IN_ONLYDIR);
        if (watch >= 0) notifier->folders[watch] = folder;
    }
}

std::vector<std::string> wait_for_saves(SaveNotifier* notifier, std::chrono::milliseconds wait)
{
    std::vector<std::string> saved;
    if (notifier->fd < 0) {
        std::this_thread::sleep_for(wait);
        return saved;
    }
    pollfd entry{notifier->fd, POLLIN, 0};
    if (::poll(&entry, 1, int(wait.count())) <= 0) return saved;
    alignas(inotify_event) char buffer[16384];
    // The descriptor is non-blocking, so the loop ends once the queue is drained instead of
    // waiting for another event.
    for (ssize_t got; (got = ::read(notifier->fd, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            const auto folder = notifier->folders.find(event->wd);
            // An event without a name concerns the folder itself; a queue overflow carries watch
            // -1, which the map never holds.
            if (event->len > 0 && folder != notifier->folders.end())
                saved.push_back(folder->second + "/" + event->name);
            // len counts the null padding after the name too, so this lands on the next event.
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    return saved;
}

void close_notifier(SaveNotifier* notifier)
{
    if (notifier->fd >= 0) ::close(notifier->fd);
    notifier->fd = -1;
    notifier->folders.clear();
}

#else

void watch_folders(SaveNotifier*, const std::vector<std::string>&) {}

std::vector<std::string> wait_for_saves(SaveNotifier*, std::chrono::milliseconds wait)
{
    std::this_thread::sleep_for(wait);
    return {};
}

void close_notifier(SaveNotifier*) {}

#endif
