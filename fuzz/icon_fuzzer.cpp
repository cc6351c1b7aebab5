// libFuzzer target: arbitrary bytes as the input file of a whole conversion (the container
// reader, the listing and the mesh writer on the viable entries), with the options drawn from
// the input too (see fuzz_input.h). Everything is written to /dev/null.
#include "fuzz_input.h"
#include "icon_reader.h"
#include "image_listing.h"
#include "terrain_writer.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The writer's work grows with the rooms (up to 100 x 100 of them) and every entry of a
// directory may name the same pixels. Writing the first viable entries up to four of them, and
// up to one image's worth of 100 x 100 rooms, keeps every execution well under a second. The
// writer keeps nothing from one image to the next, so later entries would only repeat the work.
constexpr int MAX_WRITTEN_ENTRIES = 4;
constexpr int64_t MAX_WRITTEN_ROOMS = 100 * 100;

// One stream for every output, opened at the first call; the fuzzer cannot go on without it.
FILE* null_output()
{
    static FILE* sink = std::fopen("/dev/null", "w");
    if (!sink) std::abort();
    return sink;
}

// The writer reads a viable entry's pixels without further checks, so the reader must never
// call an entry viable whose pixel array is not wholly inside the file.
void check_entry(const ImageEntry& entry, size_t file_size)
{
    const bool sides_valid =
        entry.width >= 1 && entry.width <= 256 && entry.height >= 1 && entry.height <= 256;
    const int64_t pixel_end = int64_t(entry.pixel_offset) + int64_t(entry.width) * entry.height * 4;
    const bool inside = entry.pixel_offset >= 0 && pixel_end <= int64_t(file_size);
    if (sides_valid && (!entry.viable || inside)) return;
    std::fprintf(stderr, "bad entry: %ux%u at %d, viable %d, file of %zu bytes\n",
                 unsigned(entry.width), unsigned(entry.height), int(entry.pixel_offset),
                 int(entry.viable), file_size);
    std::abort();
}

}  // namespace

// `data` holds `size` bytes of any value; returns 0 as libFuzzer expects.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < OPTION_BYTES) return 0;
    const TerrainOptions options = decode_options(data);
    // The header check ends the process on these files; the tool's exit is right there, but the
    // fuzzer must go on, so they are passed over before the reader sees them.
    const std::vector<uint8_t> file(data + OPTION_BYTES, data + size);
    if (file.size() < 6 || (file[2] & 3) == 0) return 0;

    // A read-only memory stream: fmemopen does not write to it, and its size is what
    // seeking to its end tells.
    FILE* input = fmemopen(const_cast<uint8_t*>(file.data()), file.size(), "rb");
    if (!input) std::abort();
    const IconHeader header = read_icon_header(input);
    std::vector<ImageEntry> entries(size_t(header.count), ImageEntry{});
    read_image_entries(input, entries.data(), header.count, header.type);
    print_listing(null_output(), entries.data(), header.count);

    const int64_t rooms_per_image = options.rooms < 1 ? 0 : int64_t(options.rooms) * options.rooms;
    int written = 0;
    for (const ImageEntry& entry : entries) {
        check_entry(entry, file.size());
        if (!entry.viable || written == MAX_WRITTEN_ENTRIES) continue;
        if ((written + 1) * rooms_per_image > MAX_WRITTEN_ROOMS) continue;
        write_obj_terrain(input, null_output(), null_output(), &entry, &options);
        ++written;
    }
    std::fclose(input);
    return 0;
}
