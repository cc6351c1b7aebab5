#include "report_error.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

struct ErrorMessage {
    int code;
    std::string_view text;
};

// Every message begins with a newline and ends without one, like all console output.
constexpr ErrorMessage ERROR_MESSAGES[] = {
    {ERR_SIZE_MISMATCH, "\nIt is mandatory that the width and height of all images match!"},
    {ERR_COMPRESSED, "\nSorry, but I can't accept compressed images...  Lament."},
    {ERR_FORMAT, "\nFunky image format.\n  I prefer 32bit color images for the main image."},
    {ERR_ALLOC, "\nHorrible allocation error!  Must abort!"},
    {ERR_NOT_ICON, "\nThe file must either be an .ico or .cur file."},
    {ERR_INPUT_ENDED, "\nThe input ended before a file could be opened."},
    {ERR_WRITE, "\nThe output is incomplete!  Must abort!"},
};

constexpr std::string_view UNKNOWN_ERROR = "\nAn unknown (non-lethal) error occured.";

}  // namespace

int report_error(int code)
{
    const ErrorMessage* known = nullptr;
    for (const ErrorMessage& message : ERROR_MESSAGES)
        if (message.code == code) known = &message;

    // Whatever the tool printed so far comes before the message on a shared console.
    std::fflush(stdout);
    const std::string_view text = known ? known->text : UNKNOWN_ERROR;
    std::fwrite(text.data(), 1, text.size(), stderr);  // stderr is unbuffered: one write
    if (!known) return 0;
    std::exit(code);
}
