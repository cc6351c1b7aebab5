// What the live preview shows: the current terrain of each input, or the message of its last
// failed conversion, with a number that goes up at every change, for the pages to follow.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct LiveTerrain {
    std::string name;                      // as the page shows it (ConvertedOutput's name)
    std::shared_ptr<const std::string> glb;  // the last good .glb's bytes; null before the first
    uint64_t version = 0;                  // the count of good conversions
    std::string message;                   // the last conversion's failure, "" when it was good
};

struct LiveBoard {
    std::mutex mutex;
    std::condition_variable changed;  // notified at every change and when closing
    std::vector<LiveTerrain> terrains;  // each input's, in the command line's order
    uint64_t sequence = 1;              // goes up at every change
    bool closing = false;               // the server is stopping: every stream ends
};

// One terrain of a conversion: its name, as the page's picker shows it, and its .glb's bytes.
struct LiveOutput {
    std::string name;
    std::string glb;
};

// Puts `outputs` in place of the `count` terrains from `first` (those of one input), each
// without a message. A terrain that keeps the name of the one in its place counts one version
// more; any other starts at the board's new sequence, higher than any version given before, so
// that a page never takes it for the terrain it showed there.
// Precondition: first + count <= board->terrains.size().
void post_terrains(LiveBoard* board, size_t first, size_t count, std::vector<LiveOutput> outputs);

// Puts `message` as the failure of terrain `k`, keeping its last good .glb.
// Precondition: k < board->terrains.size().
void post_message(LiveBoard* board, size_t k, const std::string& message);

// Marks the board closing and wakes every stream that waits on it.
void close_board(LiveBoard* board);

// The state of every input as one line of JSON, what the pages receive at each change:
// {"sequence":S,"terrains":[{"name":"N","version":V,"message":"M" or null}, ...]}.
// Precondition: the caller holds board->mutex.
std::string board_json(const LiveBoard& board);
