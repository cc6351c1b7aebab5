// Error codes shared by every part of the tool; report_error (src/error) ends a run on one.
#pragma once

// A known code ends the process with the code as its exit status; see report_error.
inline constexpr int ERR_SIZE_MISMATCH = 1;
inline constexpr int ERR_COMPRESSED = 2;
inline constexpr int ERR_FORMAT = 3;
inline constexpr int ERR_ALLOC = 4;
inline constexpr int ERR_NOT_ICON = 100;
// Standard input ended while a prompt waited for a file name.
inline constexpr int ERR_INPUT_ENDED = 101;
// An output file could not be written or closed completely.
inline constexpr int ERR_WRITE = 102;
