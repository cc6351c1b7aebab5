/*
 * Runs the path helpers on literal strings and compares exact results: a table for the final
 * component, single expectations for cutting and replacing extensions.
 */
#include "path_names.h"

#include <gtest/gtest.h>

namespace {

TEST(PathNames, BasenameTakesTheFinalComponent)
{
    // Both slashes separate and trailing ones are dropped. A letter and colon form a drive prefix,
    // so "C:" gives "." but "1:x" stays whole.
    const std::pair<const char*, const char*> cases[] = {
        {"hill.mtl", "hill.mtl"},     {"out/hill.mtl", "hill.mtl"},
        {"a\\b\\c.obj", "c.obj"},     {"C:\\x\\vorn.exe", "vorn.exe"},
        {"C:name", "name"},           {"dir/", "dir"},
        {"dir//", "dir"},             {"", "."},
        {"/", "/"},                   {"C:", "."},
        {"a/b\\c", "c"},              {"1:x", "1:x"},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(path_basename(path), expected) << path;
}

TEST(PathNames, CutAndReplaceTakeTheFirstOccurrenceCaseSensitively)
{
    EXPECT_EQ(cut_at("forest.ico", ".ico"), "forest");
    EXPECT_EQ(cut_at("FOREST.ICO", ".ico"), "FOREST.ICO");
    // The match may lie inside a directory name: here at index 1, so everything after "a" goes.
    EXPECT_EQ(cut_at("a.icons/b.ico", ".ico"), "a");
    EXPECT_EQ(cut_at("maps/tree.ico", ".ico"), "maps/tree");
    EXPECT_EQ(replace_extension("a.obj.bak", ".obj", ".mtl"), "a.mtl");
    EXPECT_EQ(replace_extension("out/hill.obj", ".obj", ".mtl"), "out/hill.mtl");
    // With no match, the new extension is appended.
    EXPECT_EQ(replace_extension("plain", ".obj", ".mtl"), "plain.mtl");
    EXPECT_EQ(replace_extension("x.DL", ".DL", ".pin"), "x.pin");
    EXPECT_EQ(replace_extension("x.dl", ".DL", ".pin"), "x.dl.pin");
}

}  // namespace
