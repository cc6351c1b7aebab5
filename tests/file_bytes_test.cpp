#include "file_bytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Byte k of the test file; every byte outside it reads as 0.
uint8_t byte_at(int64_t k) { return uint8_t(k * 7 % 251 + 1); }

TEST(FileBytes, WindowAndDirectReadsGiveTheFileAndZerosOutsideIt)
{
    // A file of two and a half windows.
    const int64_t size = int64_t(FileWindow::CAPACITY) * 5 / 2;
    FILE* file = std::tmpfile();
    for (int64_t k = 0; k < size; ++k) std::fputc(byte_at(k), file);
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
        {size - 50, 200, size + 1000},          // past the end of the file
        {-30, 60, 100},                         // before the start of the file
        {-10, 5, 100},                          // wholly before it
        {10, size_t(capacity) + 9, 0},          // more than the window holds
        {capacity - 5, 10, capacity * 3},       // the window is as full as it can be
        {2 * capacity - 20, 20, capacity * 3},  // its last bytes
        {2 * capacity - 19, 20, capacity * 3},  // one byte past it
    };
    for (const Read& read : reads) {
        std::vector<uint8_t> expected(read.count + 1, 0xEE);
        for (size_t k = 0; k < read.count; ++k) {
            const int64_t at = read.offset + int64_t(k);
            expected[k] = at >= 0 && at < size ? byte_at(at) : 0;
        }
        std::vector<uint8_t> direct(read.count + 1, 0xEE), windowed(read.count + 1, 0xEE);
        read_bytes_at(bytes, read.offset, direct.data(), read.count);
        read_window_bytes(window.get(), read.offset, windowed.data(), read.count, read.read_end);
        EXPECT_EQ(direct, expected) << read.offset << " " << read.count;
        EXPECT_EQ(windowed, expected) << read.offset << " " << read.count;
    }
    std::fclose(file);
}

}  // namespace
