/*
 * Runs report_error in child processes, because a known code ends the process that reports it.
 * Each child's exit status and captured output are then compared in the parent. Known codes must
 * end the child through a normal exit that flushes stdio, while unknown ones only print a warning
 * and return.
 */
#include "child_process.h"
#include "error_codes.h"
#include "report_error.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

struct FatalCase {
    int code;
    const char* message;
    // Counts the leading newline but not the terminating null, so a change in the double spaces
    // shows here too.
    size_t byte_count;
};

const FatalCase FATAL_CASES[] = {
    {ERR_SIZE_MISMATCH, "\nIt is mandatory that the width and height of all images match!", 63},
    {ERR_COMPRESSED, "\nSorry, but I can't accept compressed images...  Lament.", 56},
    {ERR_FORMAT, "\nFunky image format.\n  I prefer 32bit color images for the main image.", 70},
    {ERR_ALLOC, "\nHorrible allocation error!  Must abort!", 40},
    {ERR_NOT_ICON, "\nThe file must either be an .ico or .cur file.", 46},
    {ERR_INPUT_ENDED, "\nThe input ended before a file could be opened.", 47},
    {ERR_WRITE, "\nThe output is incomplete!  Must abort!", 39},
};

TEST(ReportError, KnownCodeWritesItsMessageAndExitsWithTheCode)
{
    for (const FatalCase& fatal : FATAL_CASES) {
        const ChildResult result = run_in_child([&] {
            std::printf("before");  // still buffered: the exit must flush it
            report_error(fatal.code);
        });
        EXPECT_EQ(result.exit_status, fatal.code);
        EXPECT_EQ(result.err, fatal.message);
        EXPECT_EQ(result.err.size(), fatal.byte_count);
        EXPECT_EQ(result.out, "before");
    }
}

TEST(ReportError, KnownCodeFlushesOpenFilesOnExit)
{
    // A writable array, since mkstemp replaces the X characters in place.
    char path[] = "/tmp/report_error_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    const ChildResult result = run_in_child([&] {
        FILE* file = std::fopen(path, "w");
        // These four bytes stay in the stream's buffer, and the child never closes the file; only
        // an exit that flushes stdio gets them to disk.
        std::fputs("kept", file);
        report_error(ERR_ALLOC);
    });
    EXPECT_EQ(result.exit_status, ERR_ALLOC);
    FILE* file = std::fopen(path, "r");
    char text[8] = {};
    // Asks for eight bytes and must get four; the zeroed rest of the array terminates the string.
    ASSERT_EQ(std::fread(text, 1, sizeof text, file), 4u);
    std::fclose(file);
    std::remove(path);
    EXPECT_STREQ(text, "kept");
}

TEST(ReportError, UnknownCodeWarnsAndReturnsZero)
{
    for (int code : {0, 5, 99, -1, 103, 1000}) {
        const ChildResult result = run_in_child([&] {
            const int returned = report_error(code);
            std::printf("returned %d", returned);
        });
        // The status of a child whose body ran to its end, which shows that report_error came
        // back.
        EXPECT_EQ(result.exit_status, 200) << code;
        EXPECT_EQ(result.err, "\nAn unknown (non-lethal) error occured.") << code;
        EXPECT_EQ(result.err.size(), 39u);
        EXPECT_EQ(result.out, "returned 0");
    }
}

}  // namespace
