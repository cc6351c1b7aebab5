#include "dialogue.h"

#include "report_error.h"

#include <algorithm>
#include <cstdio>

namespace {

// One line of standard input, as ask_for_name describes it. False at the end of the input.
bool read_reply(std::string* line)
{
    line->clear();
    int c = std::getchar();
    if (c == EOF) return false;
    for (; c != EOF && c != '\n'; c = std::getchar()) line->push_back(char(c));
    if (!line->empty() && line->back() == '\r') line->pop_back();
    line->resize(std::min(line->size(), line->find('\0')));
    return true;
}

}  // namespace

void ask_for_name(const char* prompt, std::string* name)
{
    std::fputs(prompt, stdout);
    std::fflush(stdout);
    if (!read_reply(name)) report_error(ERR_INPUT_ENDED);
}
