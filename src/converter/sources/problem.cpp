#include "problem.h"

#include <utility>

std::string problem_text(const Problem& problem)
{
    if (problem.line == 0) return problem.file + ": " + problem.what;
    return problem.file + ":" + std::to_string(problem.line) + ": " + problem.what;
}

bool fail(Problem* problem, const std::string& file, uint64_t line, std::string what)
{
    problem->file = file;
    problem->line = line;
    problem->what = std::move(what);
    return false;
}
