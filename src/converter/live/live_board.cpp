/*
 * Keeps the shared state that the live pages are told about. Each update changes the board under
 * its mutex, then wakes the waiting streams once the lock is released, so that they do not wake
 * only to block on it. Posting terrains or a message also raises the sequence, while closing only
 * sets its flag. The JSON writer takes no lock itself and leaves out the .glb bytes, giving
 * versions from which a page can tell what is new.
 */
#include "live_board.h"

#include <cstdio>
#include <iterator>

namespace {

// `text` as a JSON string, quotes included; bytes from 0x80 up pass as they are (UTF-8).
std::string json_string(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters in the test below.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

void post_terrains(LiveBoard* board, size_t first, size_t count, std::vector<LiveOutput> outputs)
{
    {
        const std::lock_guard lock(board->mutex);
        const uint64_t sequence = ++board->sequence;
        std::vector<LiveTerrain> terrains;
        for (size_t k = 0; k < outputs.size(); ++k) {
            const LiveTerrain* old = k < count ? &board->terrains[first + k] : nullptr;
            // Compared before the name is moved out below. For example, if the sequence becomes 8,
            // a terrain keeping its name goes from version 3 to 4, while one with another name, or
            // beyond the old count, starts at 8.
            const bool same = old && old->name == outputs[k].name;
            terrains.push_back({std::move(outputs[k].name),
                                std::make_shared<const std::string>(std::move(outputs[k].glb)),
                                same ? old->version + 1 : sequence, ""});
        }
        const auto at = board->terrains.begin() + std::ptrdiff_t(first);
        // The old terrains may go only now, since the loop above reads them. When the number of
        // outputs differs from `count`, the terrains of later inputs shift, so callers must work
        // out their positions anew.
        board->terrains.erase(at, at + std::ptrdiff_t(count));
        board->terrains.insert(board->terrains.begin() + std::ptrdiff_t(first),
                               std::make_move_iterator(terrains.begin()),
                               std::make_move_iterator(terrains.end()));
    }
    board->changed.notify_all();
}

void post_message(LiveBoard* board, size_t k, const std::string& message)
{
    {
        const std::lock_guard lock(board->mutex);
        // The version stays as it was, since the .glb has not changed; only the sequence tells of
        // the message.
        board->terrains[k].message = message;
        ++board->sequence;
    }
    board->changed.notify_all();
}

void close_board(LiveBoard* board)
{
    {
        const std::lock_guard lock(board->mutex);
        // Set under the mutex so that a stream which has just tested the flag cannot miss the
        // wake-up before it sleeps.
        board->closing = true;
    }
    board->changed.notify_all();
}

std::string board_json(const LiveBoard& board)
{
    std::string json = "{\"sequence\":" + std::to_string(board.sequence) + ",\"terrains\":[";
    for (size_t k = 0; k < board.terrains.size(); ++k) {
        const LiveTerrain& terrain = board.terrains[k];
        if (k > 0) json += ',';
        json += "{\"name\":" + json_string(terrain.name) +
                ",\"version\":" + std::to_string(terrain.version) + ",\"message\":" +
                (terrain.message.empty() ? std::string("null") : json_string(terrain.message)) +
                "}";
    }
    return json + "]}";
}
