#include "file_bytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

TEST(FileWindow, EveryReadGivesWhatReadBytesAtGives)
{
    // A file of two and a half windows, every byte telling its offset.
    const int64_t size = int64_t(FileWindow::CAPACITY) * 5 / 2;
    FILE* file = std::tmpfile();
    for (int64_t k = 0; k < size; ++k) std::fputc(int(k * 7 % 251), file);
    const FileBytes bytes = file_bytes(file);
    auto window = std::make_unique<FileWindow>();
    start_window(window.get(), bytes);

    struct Read {
        int64_t offset;
        size_t count;
        int64_t read_end;
    };
    const int64_t capacity = int64_t(FileWindow::CAPACITY);
    const Read reads[] = {
        {100, 40, 4000},                        // fills the window with 3900 bytes
        {3000, 960, 4000},                      // inside
        {3990, 40, 4000},                       // runs past what the window holds: refill
        {4000, 0, 4000},                        // nothing
        {3000, 10, 0},                          // before the window, read_end below it
        {size - 50, 200, size + 1000},          // past the end of the file: zeros
        {-30, 60, 100},                         // before the start of the file: zeros
        {10, size_t(capacity) + 9, 0},          // more than the window holds
        {capacity - 5, 10, capacity * 3},       // the window is as full as it can be
        {2 * capacity - 20, 20, capacity * 3},  // its last bytes
        {2 * capacity - 19, 20, capacity * 3},  // one byte past it
    };
    for (const Read& read : reads) {
        std::vector<uint8_t> expected(read.count + 1, 0xEE), actual(read.count + 1, 0xEE);
        read_bytes_at(bytes, read.offset, expected.data(), read.count);
        read_window_bytes(window.get(), read.offset, actual.data(), read.count, read.read_end);
        EXPECT_EQ(actual, expected) << read.offset << " " << read.count;
    }
    std::fclose(file);
}

}  // namespace
