// How long the live preview waits after a change before it converts again: at once when the
// system said the one file of an input was saved whole, a moment when an input has several
// files, and longer when there was no word or a file is missing.
#include "file_follower.h"
#include "save_notifier.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Writes `text` as the whole of the file at `path`.
void write_text(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

TEST(FileFollowerTest, WaitsAsLongAsTheWordOfTheSaveAllows)
{
    struct Case {
        const char* what;
        size_t files;     // followed for the input
        bool said_saved;  // the system said the first was saved whole
        bool removed;     // the first is gone instead of written again
        std::chrono::milliseconds due;  // after the change was seen
    };
    const Case cases[] = {
        {"one file saved whole", 1, true, false, 0ms},
        {"two files, one saved whole", 2, true, false, SAVED_SETTLE_TIME},
        {"one file, no word", 1, false, false, SETTLE_TIME},
        {"two files, no word", 2, false, false, SETTLE_TIME},
        {"one file gone", 1, true, true, MISSING_SETTLE_TIME},
    };
    const fs::path folder = fs::path(testing::TempDir()) / "file_follower_test";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::vector<std::string> paths;
        for (size_t k = 0; k < c.files; ++k) {
            paths.push_back((folder / ("file" + std::to_string(k))).string());
            write_text(paths.back(), "before");
        }
        FollowedFiles files;
        follow_files(&files, paths);
        if (c.removed)
            fs::remove(paths[0]);
        else
            write_text(paths[0], "after, longer");
        if (c.said_saved) note_saves(&files, {saved_name_of(paths[0])});
        const auto seen = std::chrono::steady_clock::now();
        if (c.due > 0ms) {
            EXPECT_FALSE(poll_files(&files, seen));
            EXPECT_FALSE(poll_files(&files, seen + c.due - 1ms));
        }
        EXPECT_TRUE(poll_files(&files, seen + c.due));
        EXPECT_FALSE(poll_files(&files, seen + c.due + 1ms)) << "due once only";
    }
    fs::remove_all(folder);
}

// A conversion may find the input's material file and add it to the files followed; a save of
// the geometry file made while that conversion ran must still come due.
TEST(FileFollowerTest, ASaveDuringAConversionThatAddsAFileStaysDue)
{
    const fs::path folder = fs::path(testing::TempDir()) / "file_follower_added";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string geometry = (folder / "t.obj").string(), material = (folder / "t.mtl").string();
    write_text(geometry, "before");
    write_text(material, "colours");
    FollowedFiles files;
    follow_files(&files, {geometry});
    write_text(geometry, "saved while it converted");
    follow_files(&files, {geometry, material});
    const auto now = std::chrono::steady_clock::now();
    EXPECT_FALSE(poll_files(&files, now));
    EXPECT_TRUE(poll_files(&files, now + SETTLE_TIME));
    EXPECT_FALSE(poll_files(&files, now + SETTLE_TIME + 1ms)) << "due once only";
    fs::remove_all(folder);
}

}  // namespace
