// The live preview's HTTP server: on 127.0.0.1 only, answering GET and HEAD of its own few
// paths to clients that name it by its own loopback name and port, with every header,
// connection and wait bounded.
//   /                the page
//   /live.js         the page's script
//   /events          the board's state as server-sent events, one at every change
//   /terrain/K.glb   the current terrain of input K (0 for the first)
#pragma once

#include "live_board.h"

#include <memory>
#include <string>

struct LiveServer;

struct LiveServerEnd {
    void operator()(LiveServer* server) const;  // stops it, then frees it
};
using LiveServerHandle = std::unique_ptr<LiveServer, LiveServerEnd>;

// Starts serving `board` (which must outlive the server), the page `page` and its script
// `script`, on port `port` of 127.0.0.1 (0: any free one), in threads of its own. Returns null
// with `error` set when it cannot listen.
LiveServerHandle start_live_server(LiveBoard* board, std::string page, std::string script,
                                   int port, std::string* error);

// The port it listens on.
int live_server_port(const LiveServer& server);
