// One conversion of the live preview run in a child process, so that stopping the preview
// need not wait for it: the child is ended at once and its temporary files are removed.
#pragma once

#include "input_conversion.h"

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

// What convert_input gave in the child.
struct ChildResult {
    bool converted = false;
    Problem problem;                      // when not converted
    std::vector<ConvertedOutput> outputs;  // what it wrote
    std::string material_file;            // as convert_input set it
};

struct ConversionChild {
    pid_t pid = -1;      // -1 when none runs
    int result_fd = -1;  // the read end of the pipe that the child writes its result to
    std::string bytes;   // of the result, as read so far
};

// Starts converting `input` as `settings` say in a child process; `material_file` is the one
// found before ("" for none). False with `problem` set when no child can be started.
// Precondition: `child` runs none.
bool start_conversion_child(ConversionChild* child, const std::string& input,
                            const ConversionSettings& settings, const std::string& material_file,
                            Problem* problem);

// Waits up to `wait` for the child to end; true once it has, with what it gave in `result`
// (not converted, with a problem naming `input`, when it ended without a result). A signal
// cuts the wait short.
// Precondition: `child` runs one.
bool wait_for_conversion_child(ConversionChild* child, const std::string& input,
                               std::chrono::milliseconds wait, ChildResult* result);

// Ends the child at once and removes the temporary files it may have left beside the outputs
// of `input` (see whole_files.h).
// Precondition: `child` runs one.
void end_conversion_child(ConversionChild* child, const std::string& input,
                          const ConversionSettings& settings);
