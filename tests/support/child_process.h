// Runs a piece of the tool in a child process, to see what it writes and how it exits.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

struct ChildResult {
    int exit_status;  // -1 when the child did not exit normally
    std::string out;  // everything written to standard output
    std::string err;  // everything written to standard error
};

// Runs `body` in a forked child whose standard output and error go to files; a body that
// returns ends the child with status 200.
ChildResult run_in_child(const std::function<void()>& body);

// Everything in `file` from its start to its end; closes it.
std::string read_and_close(FILE* file);
