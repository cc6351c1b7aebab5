// The image is cut into R bands of B = W*H/R pixels, and every band into R room columns of
// C = W/R image columns. A room has Q sample rows of L samples; with more than one room it takes
// one column and one row beyond its share, so neighbouring rooms share their edge samples.
// Sample (n, j) of room (r, c) is pixel P = r*B + n*W + c*C + j of the pixel array; its vertex
// stands at image column c*C + j and stored row (r*B + n*W) / W. When B is not a whole number
// of rows, P lies further along the array than that row and column: the vertex keeps its place
// and takes the pixel at P. A sample outside the image (column W or beyond, or P of W*H or more)
// reads nothing and takes blue, green, red and alpha 0.
#include "terrain_writer.h"

#include "file_bytes.h"
#include "report_error.h"
#include "room_faces.h"
#include "text_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

struct RoomShape {
    int rooms_per_side;  // R
    int column_width;    // C
    int band_length;     // B, in pixels
    int row_length;      // L
    int sample_rows;     // Q
    int vertex_count;    // V = Q * L
};

// The writer's only memory for an image, taken once and given back at its end: the two output
// buffers, the face step's corner rows, and the numbers of the lines as texts, each with the
// space before it, formatted once for the image.
struct Scratch {
    TextBuffer geometry;      // the lines of the geometry file, handed to it in big writes
    TextBuffer material;      // the lines of the material file
    CornerRows corner_rows;   // zero-filled with the rest, as write_room_faces needs
    uint8_t* occupancy;       // V alpha bytes of the current room
    uint8_t* pixel_row;       // L * 4 bytes: one sample row of the current room
    TextPiece* column_x;      // W + 1 texts: x of image column i, the same in every band
    TextPiece* texture_s;     // L texts: s of texture column j, the same in every room
    TextPiece* texture_t;     // Q texts: t of texture row n
    TextPiece colour[256];    // a colour byte divided by 255
    TextPiece height[256];    // y of an alpha byte: the byte less 127
    FileWindow pixels;        // the pixel array, up to a band's sample rows at a time
};

RoomShape room_shape(const ImageEntry& entry, int rooms)
{
    const int width = entry.width;
    const int height = entry.height;
    RoomShape shape;
    shape.rooms_per_side = rooms;
    shape.column_width = width / rooms;
    shape.band_length = width * height / rooms;
    shape.row_length = rooms == 1 ? width : shape.column_width + 1;
    shape.sample_rows = rooms == 1 ? height : height / rooms + 1;
    shape.vertex_count = shape.sample_rows * shape.row_length;
    return shape;
}

// `count` evenly spaced values from 0 to `end`; a single value is 0 (never 0/0).
void format_texture_axis(int end, int count, TextPiece* out)
{
    for (int k = 0; k < count; ++k) {
        const double value = count == 1 ? 0.0 : double(int64_t(end) * k) / double(count - 1);
        add_text(&out[k], " ");
        add_fixed6(&out[k], value);
    }
}

void format_whole_number(int64_t value, TextPiece* out)
{
    add_text(out, " ");
    add_integer_fixed6(out, value);
}

Scratch* take_scratch(const ImageEntry& entry, const RoomShape& shape,
                      const TerrainOptions& options)
{
    const size_t cells = size_t(shape.vertex_count);
    const size_t columns = size_t(shape.row_length);
    const size_t rows = size_t(shape.sample_rows);
    const size_t image_columns = size_t(entry.width) + 1;
    const size_t bytes = sizeof(Scratch) + (image_columns + columns + rows) * sizeof(TextPiece) +
                         cells + columns * 4;
    // Zero-filled, so that every text starts empty.
    auto* scratch = static_cast<Scratch*>(std::calloc(1, bytes));
    if (!scratch) report_error(ERR_ALLOC);

    scratch->column_x = reinterpret_cast<TextPiece*>(scratch + 1);
    scratch->texture_s = scratch->column_x + image_columns;
    scratch->texture_t = scratch->texture_s + columns;
    scratch->occupancy = reinterpret_cast<uint8_t*>(scratch->texture_t + rows);
    scratch->pixel_row = scratch->occupancy + cells;
    // Room column c's samples lie in image columns c*C to c*C + L - 1, never past column W.
    for (size_t column = 0; column < image_columns; ++column)
        format_whole_number(int64_t(options.scale) * (int64_t(column) - entry.origin_x),
                            &scratch->column_x[column]);
    format_texture_axis(options.texture_s, shape.row_length, scratch->texture_s);
    format_texture_axis(options.texture_t, shape.sample_rows, scratch->texture_t);
    for (int byte = 0; byte < 256; ++byte) {
        add_text(&scratch->colour[byte], " ");
        add_fixed6(&scratch->colour[byte], byte / 255.0);
        format_whole_number(byte - 127, &scratch->height[byte]);
    }
    return scratch;
}

// Reads sample row `row_start` (G) of a room starting at image column `first_column` (X0) into
// scratch->pixel_row. Samples beyond the image's columns or its pixel array stay 0. `band_end`
// is the pixel index after the band's last sample row: the rooms of the band read nothing
// beyond it, so the window need not hold more.
void read_sample_row(Scratch* scratch, const ImageEntry& entry, const RoomShape& shape,
                     int64_t row_start, int first_column, int64_t band_end)
{
    const int64_t width = entry.width;
    const int64_t pixel_count = width * entry.height;
    const int64_t first_pixel = row_start + first_column;
    const int64_t inside =
        std::clamp<int64_t>(std::min(width - first_column, pixel_count - first_pixel), 0,
                            shape.row_length);
    std::memset(scratch->pixel_row + inside * 4, 0, size_t(shape.row_length - inside) * 4);
    const int64_t pixel_array = entry.pixel_offset;
    read_window_bytes(&scratch->pixels, pixel_array + first_pixel * 4, scratch->pixel_row,
                      size_t(inside) * 4, pixel_array + std::min(band_end, pixel_count) * 4);
}

void write_room(TextBuffer* geometry, TextBuffer* material, const ImageEntry& entry,
                const TerrainOptions& options, const RoomShape& shape, Scratch* scratch,
                int band, int room_column)
{
    const int room_number = band * shape.rooms_per_side + room_column + 1;
    char* out = start_line(material);
    out = put_text(out, "newmtl local");
    out = put_integer(out, room_number);
    end_line(material, put_text(out, "\n"));
    out = start_line(geometry);
    out = put_text(out, "usemtl local");
    out = put_integer(out, room_number);
    out = put_text(out, "\no room_");
    out = put_integer(out, room_number);
    end_line(geometry, put_text(out, "\n"));

    const int64_t width = entry.width;
    const int64_t band_start = int64_t(band) * shape.band_length;
    const int first_column = room_column * shape.column_width;
    const TextPiece* column_x = scratch->column_x + first_column;
    const int64_t band_end = band_start + shape.sample_rows * width;
    uint8_t* cell = scratch->occupancy;
    for (int n = 0; n < shape.sample_rows; ++n) {
        const int64_t row_start = band_start + n * width;
        TextPiece z{};
        format_whole_number(int64_t(options.scale) * (row_start / width - entry.origin_y), &z);
        read_sample_row(scratch, entry, shape, row_start, first_column, band_end);
        for (int j = 0; j < shape.row_length; ++j) {
            const uint8_t* pixel = scratch->pixel_row + 4 * j;  // blue, green, red, alpha
            out = start_line(material);
            out = put_text(out, "Kd");
            out = put_piece(out, scratch->colour[pixel[2]]);
            out = put_piece(out, scratch->colour[pixel[1]]);
            out = put_piece(out, scratch->colour[pixel[0]]);
            end_line(material, put_text(out, "\n"));

            out = start_line(geometry);
            out = put_text(out, "v");
            out = put_piece(out, column_x[j]);
            out = put_piece(out, scratch->height[pixel[3]]);
            out = put_piece(out, z);
            end_line(geometry, put_text(out, "\n"));
            *cell++ = pixel[3];
        }
    }

    for (int n = 0; n < shape.sample_rows; ++n) {
        for (int j = 0; j < shape.row_length; ++j) {
            out = start_line(geometry);
            out = put_text(out, "vt");
            out = put_piece(out, scratch->texture_s[j]);
            out = put_piece(out, scratch->texture_t[n]);
            end_line(geometry, put_text(out, "\n"));
        }
    }

    write_room_faces(geometry, &scratch->corner_rows, scratch->occupancy, shape.row_length,
                     shape.sample_rows, shape.vertex_count, options);
}

// The material header: a title line and the credit line.
void write_material_header(TextBuffer* material)
{
    char* out = start_line(material);
    out = put_text(out, "# Sorvakel - Local Material File\n");
    end_line(material, put_text(out, CREDIT_LINE));
}

}  // namespace

void write_obj_terrain(FILE* input, FILE* geometry, FILE* material, const ImageEntry* entry,
                       const TerrainOptions* options)
{
    const int rooms = options->rooms;
    const RoomShape shape = room_shape(*entry, rooms < 1 ? 1 : rooms);
    Scratch* scratch = take_scratch(*entry, shape, *options);
    TextBuffer* geometry_text = &scratch->geometry;
    TextBuffer* material_text = &scratch->material;
    start_text(geometry_text, geometry);
    start_text(material_text, material);
    write_material_header(material_text);

    start_window(&scratch->pixels, file_bytes(input));
    for (int band = 0; band < rooms; ++band)
        for (int room_column = 0; room_column < rooms; ++room_column)
            write_room(geometry_text, material_text, *entry, *options, shape, scratch, band,
                       room_column);

    flush_text(material_text);
    flush_text(geometry_text);
    std::free(scratch);
}
