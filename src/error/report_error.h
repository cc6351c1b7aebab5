// The one way a run ends on a fatal condition. Every layer may call it, so it stands below all
// of them and uses nothing but the standard streams.
#pragma once

#include "error_codes.h"

// Writes the message of `code` to standard error in one write. For a known code the process
// then ends through exit(code), which flushes and closes every open stream; for any other value
// a warning is written and 0 is returned, so the caller carries on.
int report_error(int code);
