#include "live_board.h"

#include <cstdio>

namespace {

// `text` as a JSON string, quotes included; bytes from 0x80 up pass as they are (UTF-8).
std::string json_string(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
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

void post_terrain(LiveBoard* board, size_t k, std::string glb)
{
    auto bytes = std::make_shared<const std::string>(std::move(glb));
    {
        const std::lock_guard lock(board->mutex);
        LiveTerrain& terrain = board->terrains[k];
        terrain.glb = std::move(bytes);
        ++terrain.version;
        terrain.message.clear();
        ++board->sequence;
    }
    board->changed.notify_all();
}

void post_message(LiveBoard* board, size_t k, const std::string& message)
{
    {
        const std::lock_guard lock(board->mutex);
        board->terrains[k].message = message;
        ++board->sequence;
    }
    board->changed.notify_all();
}

void close_board(LiveBoard* board)
{
    {
        const std::lock_guard lock(board->mutex);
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
