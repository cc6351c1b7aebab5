// The live preview of a build without cpp-httplib, or for Windows: none.
#include "live_preview.h"

bool have_live_preview()
{
    return false;
}

const char* live_preview_missing()
{
    return "this build has no live preview (it needs cpp-httplib and the viewer when it is "
           "built, and is not built for Windows)";
}

int run_live_preview(const LiveSettings&)
{
    return 2;
}
