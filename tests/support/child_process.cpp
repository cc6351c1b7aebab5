/*
 * Forks to run a callback with descriptors 1 and 2 pointed at temporary files, waits for it, then
 * reads both back.
 */
#include "child_process.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

std::string read_and_close(FILE* file)
{
    std::string text;
    // The child wrote through the same shared file offset, which therefore stands at the end.
    std::rewind(file);
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text.push_back(char(c));
    std::fclose(file);
    return text;
}

ChildResult run_in_child(const std::function<void()>& body)
{
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    // Text left buffered here would be duplicated into the child.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(fileno(out), 1);
        dup2(fileno(err), 2);
        body();
        std::fflush(stdout);
        _exit(200);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ChildResult result;
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = read_and_close(out);
    result.err = read_and_close(err);
    return result;
}
