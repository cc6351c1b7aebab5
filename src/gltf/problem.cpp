/*
 * Joins file, line and message, leaving the line out when it is 0.
 */
#include "problem.h"

std::string problem_text(const Problem& problem)
{
    if (problem.line == 0) return problem.file + ": " + problem.what;
    return problem.file + ":" + std::to_string(problem.line) + ": " + problem.what;
}
