#include "picture_terrain.h"

#include "page_faults.h"
#include "parallel_jobs.h"

#include <algorithm>
#include <utility>

namespace {

constexpr double TOOL_SCALE = 16;  // vorn-terrain's default

// Samples a job sets at least, in whole rows: a picture of a few rows a job.
constexpr int64_t BAND_SAMPLES = int64_t(1) << 16;

// The place of a sample `offset` pixels from the origin: a whole product is never -0, as the
// tool prints it from integers.
float place(double scale, int64_t offset) { return float(scale * double(offset) + 0.0); }

// The values of one texture axis of a room of `count` samples: end * k / (count - 1), never
// -0; a single sample has 0.
void add_texture_axis(double end, uint32_t count, std::vector<float>* values)
{
    for (uint32_t k = 0; k < count; ++k)
        values->push_back(count > 1 ? printed_value((end * k + 0.0) / double(count - 1)) : 0.0f);
}

// Adds grid room `number` of `columns` x `rows` samples at the end of `terrain`, its heights
// to be set, its squares to come after all rooms' samples (add_squares); returns its first
// sample.
size_t add_room(Terrain* terrain, int number, uint32_t columns, uint32_t rows, uint64_t* squares)
{
    TerrainRoom room{"room_" + std::to_string(number), 0, terrain->vertex_count,
                     columns * rows, terrain->vertex_count, 0};
    start_grid_room(*terrain, columns, rows, &room);
    room.first_square = *squares;
    *squares += uint64_t(columns - 1) * (rows - 1);
    terrain->vertex_count += room.vertex_count;
    terrain->rooms.push_back(room);
    const size_t first = terrain->heights.size();
    terrain->heights.resize(first + room.vertex_count);
    return first;
}

// As add_room, with the room's colours to be set as well.
size_t start_room(Terrain* terrain, int number, uint32_t columns, uint32_t rows,
                  uint64_t* squares)
{
    const size_t first = add_room(terrain, number, columns, rows, squares);
    terrain->colour_bytes.resize(terrain->colour_bytes.size() +
                                 3 * size_t(terrain->rooms.back().vertex_count));
    return first;
}

// Sets the `count` samples at `heights` and `colours` (three bytes each) to the pixels at
// `rgba` (four bytes each, all 0 outside the picture).
void set_samples(const uint8_t* rgba, size_t count, float* heights, uint8_t* colours)
{
    for (size_t k = 0; k < count; ++k, rgba += 4, colours += 3) {
        heights[k] = float(int(rgba[3]) - 127);
        colours[0] = rgba[0], colours[1] = rgba[1], colours[2] = rgba[2];
    }
}

// Sets sample `sample` of `terrain` to the pixel `rgba`.
inline void set_sample(Terrain* terrain, size_t sample, const uint8_t* rgba)
{
    set_samples(rgba, 1, &terrain->heights[sample], &terrain->colour_bytes[3 * sample]);
}

// Adds the texture coordinates of the last room.
void add_texture_axes(Terrain* terrain, const PictureOptions& options)
{
    const TerrainRoom& room = terrain->rooms.back();
    add_texture_axis(options.texture_s, room.columns, &terrain->column_s);
    add_texture_axis(options.texture_t, room.rows, &terrain->row_t);
}

// Sets `marks[j]` to 1 for each of the `count` samples at `heights` that has alpha (a height
// above -127), else to 0.
void mark_alpha(const float* heights, uint32_t count, uint8_t* marks)
{
    for (uint32_t j = 0; j < count; ++j) marks[j] = heights[j] != -127.0f;
}

// Sets the halves bytes of the `count` squares at `squares` between two sample rows, whose
// alpha marks (mark_alpha) are `previous` and `current`, count + 1 each, as
// square_halves_of_cover cuts them; returns the corners of their triangles. Reckoned, not
// looked up by cover, so that the loop runs many squares at once: a picture's transparent
// pixels follow no pattern that a branch could learn.
uint32_t cut_square_row(const uint8_t* previous, const uint8_t* current, uint32_t count,
                        uint8_t* squares)
{
    uint32_t corners = 0;
    for (uint32_t j = 0; j < count; ++j) {
        const uint8_t pp = previous[j], pc = previous[j + 1], cp = current[j],
                      cc = current[j + 1];
        const uint8_t covered = uint8_t(pp + pc + cp + cc);
        // With three corners covered, the one triangle is the half without the fourth.
        const uint8_t missing = uint8_t((pp ^ 1) << CORNER_PP | (pc ^ 1) << CORNER_PC |
                                        (cp ^ 1) << CORNER_CP | (cc ^ 1) << CORNER_CC);
        const uint8_t three = covered == 3, four = covered == 4;
        squares[j] = uint8_t(four * FULL_SQUARE_HALVES | three * missing);
        corners += uint32_t(3 * three + 6 * four);
    }
    return corners;
}

// Sets the squares of every room, once all samples are in: a square is cut as the tool cuts it,
// by which of its corners have alpha (a height above -127).
void add_squares(Terrain* terrain, uint64_t squares)
{
    terrain->squares.reserve(squares);
    map_pages_ahead(terrain->squares.data(), terrain->squares.capacity());
    terrain->squares.resize(squares);
    for (TerrainRoom& room : terrain->rooms) {
        const uint32_t L = room.columns, Q = room.rows;
        if (Q < 2) continue;
        const float* const height = terrain->heights.data() + room.first_sample;
        uint8_t* const room_squares = terrain->squares.data() + room.first_square;
        // Bands of square rows side by side, each counting its own corners.
        const uint32_t band = uint32_t(std::max<int64_t>(1, BAND_SAMPLES / int64_t(L)));
        const size_t bands = (Q - 2) / band + 1;
        std::vector<uint64_t> corners(bands, 0);
        run_jobs(bands, 0, [&](size_t job) {
            const uint32_t from = 1 + uint32_t(job) * band;
            const uint32_t to = std::min<uint32_t>(Q, from + band);
            uint8_t* square = room_squares + size_t(from - 1) * (L - 1);
            std::vector<uint8_t> previous(L), current(L);
            mark_alpha(height + size_t(from - 1) * L, L, previous.data());
            uint64_t count = 0;
            for (uint32_t n = from; n < to; ++n, square += L - 1) {
                mark_alpha(height + size_t(n) * L, L, current.data());
                count += cut_square_row(previous.data(), current.data(), L - 1, square);
                previous.swap(current);
            }
            corners[job] = count;
        });
        room.corner_count = 0;
        for (const uint64_t count : corners) room.corner_count += count;
    }
}

// vorn-terrain's rooms: R bands of B = W * H / R pixels of the stored (bottom-up) pixel array,
// each cut into R room columns of C = W / R columns; a room takes one sample row and column
// beyond its share. Sample (n, j) of room (r, c) is stored pixel r * B + n * W + c * C + j,
// placed at column c * C + j and stored row (r * B + n * W) / W; a sample outside the picture
// takes all bytes 0.
void tool_rooms(const Picture& picture, const PictureOptions& options, double scale,
                Terrain* terrain, uint64_t* squares)
{
    const int64_t W = picture.width, H = picture.height, R = options.rooms;
    const int64_t C = W / R, B = W * H / R;
    const uint32_t L = uint32_t(R == 1 ? W : C + 1), Q = uint32_t(R == 1 ? H : H / R + 1);
    static const uint8_t outside[4] = {0, 0, 0, 0};
    for (int64_t r = 0; r < R; ++r) {
        for (int64_t c = 0; c < R; ++c) {
            size_t sample = start_room(terrain, int(r * R + c + 1), L, Q, squares);
            for (int64_t j = 0; j < L; ++j)
                terrain->column_x.push_back(place(scale, c * C + j - picture.origin_x));
            for (int64_t n = 0; n < Q; ++n) {
                const int64_t row_start = r * B + n * W;
                terrain->row_z.push_back(place(scale, row_start / W - picture.origin_y));
                for (int64_t j = 0; j < L; ++j, ++sample) {
                    const int64_t column = c * C + j;
                    const int64_t stored = row_start + column;
                    if (column >= W || stored >= W * H) {
                        set_sample(terrain, sample, outside);
                        continue;
                    }
                    // Stored pixel P lies in the picture's row H - 1 - P / W from the top.
                    const int64_t top_row = H - 1 - stored / W;
                    set_sample(terrain, sample,
                               picture.rgba.data() + 4 * size_t(top_row * W + stored % W));
                }
            }
            add_texture_axes(terrain, options);
        }
    }
}

// The first sample of room k of `rooms` along a side of `samples`; k = rooms gives the last.
int64_t room_start(int64_t samples, int64_t rooms, int64_t k)
{
    return k * (samples - 1) / rooms;
}

void drawn_rooms(const Picture& picture, const PictureOptions& options, double scale,
                 Terrain* terrain, uint64_t* squares)
{
    const int64_t W = picture.width, H = picture.height, R = options.rooms;
    for (int64_t r = 0; r < R; ++r) {
        const int64_t top = room_start(H, R, r), bottom = room_start(H, R, r + 1);
        for (int64_t c = 0; c < R; ++c) {
            const int64_t left = room_start(W, R, c), right = room_start(W, R, c + 1);
            const size_t first = start_room(terrain, int(r * R + c + 1),
                                            uint32_t(right - left + 1),
                                            uint32_t(bottom - top + 1), squares);
            for (int64_t column = left; column <= right; ++column)
                terrain->column_x.push_back(place(scale, column - picture.origin_x));
            for (int64_t row = top; row <= bottom; ++row)
                terrain->row_z.push_back(place(scale, row - picture.origin_y));
            // Bands of rows side by side: each sample is set once, wherever its band runs.
            const size_t columns = size_t(right - left + 1);
            const int64_t band = std::max<int64_t>(1, BAND_SAMPLES / int64_t(columns));
            // The arrays' starts held here: the colour bytes written could otherwise be the
            // terrain's pointers to them, read again for every sample.
            float* const heights = terrain->heights.data() + first;
            uint8_t* const colours = terrain->colour_bytes.data() + 3 * first;
            run_jobs(size_t((bottom - top) / band + 1), 0, [&](size_t job) {
                const int64_t from = top + int64_t(job) * band;
                const int64_t to = std::min(bottom + 1, from + band);
                for (int64_t row = from; row < to; ++row) {
                    const uint8_t* const pixels =
                        picture.rgba.data() + 4 * size_t(row * W + left);
                    const size_t sample = size_t(row - top) * columns;
                    set_samples(pixels, columns, heights + sample, colours + 3 * sample);
                }
            });
            add_texture_axes(terrain, options);
        }
    }
}

}  // namespace

double picture_scale(const Picture& picture, const PictureOptions& options)
{
    if (options.scale != 0) return options.scale;
    if (options.tool_axes) return TOOL_SCALE;
    return 512.0 / double(std::max(picture.width, picture.height));
}

namespace {

// Fills `terrain` with `picture`'s rooms as picture_terrain does, all but their squares, whose
// number it returns.
uint64_t picture_samples(const Picture& picture, const PictureOptions& options,
                         Terrain* terrain, PictureFrame* frame)
{
    const double scale = picture_scale(picture, options);
    // A room takes at most one sample more than its share along each side.
    const uint64_t samples =
        (uint64_t(picture.width) + options.rooms) * (uint64_t(picture.height) + options.rooms);
    terrain->heights.reserve(samples);
    terrain->colour_bytes.reserve(3 * samples);
    map_pages_ahead(terrain->heights.data(), sizeof(float) * terrain->heights.capacity());
    map_pages_ahead(terrain->colour_bytes.data(), terrain->colour_bytes.capacity());
    terrain->clockwise = options.clockwise;
    frame->width = picture.width;
    frame->height = picture.height;
    frame->origin_x = picture.origin_x;
    frame->step_x = scale;
    uint64_t squares = 0;
    if (options.tool_axes) {
        // z = scale * (stored row - origin_y), the stored row being height - 1 - r.
        tool_rooms(picture, options, scale, terrain, &squares);
        frame->origin_y = double(picture.height) - 1 - picture.origin_y;
        frame->step_z = -scale;
    } else {
        drawn_rooms(picture, options, scale, terrain, &squares);
        frame->origin_y = picture.origin_y;
        frame->step_z = scale;
    }
    return squares;
}

}  // namespace

void picture_terrain(const Picture& picture, const PictureOptions& options, Terrain* terrain,
                     PictureFrame* frame)
{
    add_squares(terrain, picture_samples(picture, options, terrain, frame));
}

namespace {

// Sets heights[k] and the colour k of `bytes` from pixel k of `bytes`, for k from `from` to
// `to`, in that order: the colour (three bytes at 3k) is written over the pixels before it
// (four bytes at 4k), each pixel read before its colour is written.
void take_pixels(uint8_t* bytes, float* heights, size_t from, size_t to)
{
    for (size_t k = from; k < to; ++k) {
        const uint8_t* const pixel = bytes + 4 * k;
        const uint8_t red = pixel[0], green = pixel[1], blue = pixel[2], alpha = pixel[3];
        heights[k] = float(int(alpha) - 127);
        uint8_t* const colour = bytes + 3 * k;
        colour[0] = red, colour[1] = green, colour[2] = blue;
    }
}

// The one room of a picture as drawn, its colours made in the picture's own array, from
// its pixels: one sample per pixel in the same order, so that the pixels and the colours are
// never held at once (a quarter of the peak memory of a large picture). Returns its squares.
uint64_t one_room_taking_pixels(Picture* picture, const PictureOptions& options,
                                Terrain* terrain, PictureFrame* frame)
{
    const double scale = picture_scale(*picture, options);
    const uint32_t W = picture->width, H = picture->height;
    const size_t samples = size_t(W) * H;
    terrain->heights.reserve(samples);
    map_pages_ahead(terrain->heights.data(), sizeof(float) * samples);
    terrain->clockwise = options.clockwise;
    *frame = PictureFrame{W, H, double(picture->origin_x), double(picture->origin_y), scale,
                          scale};
    uint64_t squares = 0;
    add_room(terrain, 1, W, H, &squares);
    for (int64_t column = 0; column < W; ++column)
        terrain->column_x.push_back(place(scale, column - picture->origin_x));
    for (int64_t row = 0; row < H; ++row)
        terrain->row_z.push_back(place(scale, row - picture->origin_y));
    terrain->colour_bytes = std::move(picture->rgba);
    picture->rgba = std::vector<uint8_t>();
    uint8_t* const bytes = terrain->colour_bytes.data();
    float* const heights = terrain->heights.data();
    // The first pixels one after another; then in waves, each of pixels up to a third more
    // than all before it, whose colours therefore fall on pixels already taken: its bands run
    // side by side.
    size_t done = std::min<size_t>(samples, size_t(BAND_SAMPLES));
    take_pixels(bytes, heights, 0, done);
    while (done < samples) {
        const size_t end = std::min(samples, done + done / 3);
        const size_t band = size_t(BAND_SAMPLES);
        run_jobs((end - done + band - 1) / band, 0, [&](size_t job) {
            const size_t from = done + job * band;
            take_pixels(bytes, heights, from, std::min(end, from + band));
        });
        done = end;
    }
    // The array's last quarter, where the pixels lay, holds nothing now: it would stay
    // resident through every later stage.
    terrain->colour_bytes.resize(3 * samples);
    release_pages(bytes + 3 * samples, samples);
    add_texture_axes(terrain, options);
    return squares;
}

}  // namespace

void picture_terrain_taking_pixels(Picture* picture, const PictureOptions& options,
                                   Terrain* terrain, PictureFrame* frame)
{
    if (options.rooms == 1 && !options.tool_axes) {
        add_squares(terrain, one_room_taking_pixels(picture, options, terrain, frame));
        return;
    }
    const uint64_t squares = picture_samples(*picture, options, terrain, frame);
    // The squares come from the heights alone: the pixels, a third of what a large picture
    // holds here, go before they are made.
    picture->rgba = std::vector<uint8_t>();
    add_squares(terrain, squares);
}
