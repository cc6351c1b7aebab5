/*
 * Cuts the image into R x R rooms and writes each as an object with its own material. For every
 * room it reads the samples, writing colours and vertices as it goes and keeping the alpha values,
 * then writes the texture coordinates, and last the faces that those alpha values allow. Face
 * numbers are relative to the room's last vertex, so the order of these steps matters.
 */
#include "plain_writer.h"

#include <cstdint>
#include <vector>

int plain_terrain(FILE* input, FILE* geometry, FILE* material, const ImageEntry* entry,
                  const TerrainOptions* options)
{
    int short_reads = 0;
    const int W = entry->width, H = entry->height, R = options->rooms;
    std::fprintf(material, "# Sorvakel - Local Material File\n%s", CREDIT_LINE);
    // Comes before the divisions by R; the material file has its header by then.
    if (R < 1) return short_reads;
    const int C = W / R, B = W * H / R;
    // With several rooms each takes one extra column and row, shared with its neighbour. For W = H
    // = 256 and R = 4, C is 64, L and Q are 65, and B is 16384 samples, or 64 rows.
    const int L = R == 1 ? W : C + 1, Q = R == 1 ? H : H / R + 1, V = Q * L;
    std::vector<uint8_t> alpha(static_cast<size_t>(V), 0);
    for (int r = 0; r < R; ++r) {
        for (int c = 0; c < R; ++c) {
            const int N = r * R + c + 1;
            std::fprintf(material, "newmtl local%i\n", N);
            std::fprintf(geometry, "usemtl local%i\n", N);
            std::fprintf(geometry, "o %s%i\n", "room_", N);
            for (int n = 0; n < Q; ++n) {
                const int G = r * B + n * W;
                for (int j = 0; j < L; ++j) {
                    const int i = c * C + j;
                    uint8_t b[4] = {0, 0, 0, 0};
                    // The extra column or row of the outermost rooms falls outside the image. Such
                    // a sample stays all zero: black, height -127, and unoccupied for the faces.
                    if (i < W && G + i < W * H) {
                        std::fseek(input, entry->pixel_offset + 4 * (G + i), SEEK_SET);
                        if (std::fread(b, 1, 4, input) != 4u) ++short_reads;
                    }
                    std::fprintf(material, "Kd %f %f %f\n", b[2] / 255.0, b[1] / 255.0, b[0] / 255.0);
                    std::fprintf(geometry, "v %f %f %f\n",
                                 double(int64_t(options->scale) * (i - entry->origin_x)),
                                 double(b[3] - 127),
                                 double(int64_t(options->scale) * (G / W - entry->origin_y)));
                    alpha[size_t(n * L + j)] = b[3];
                }
            }
            // A room one sample wide or high would divide by zero, so its coordinate is 0 instead.
            for (int n = 0; n < Q; ++n)
                for (int j = 0; j < L; ++j)
                    std::fprintf(geometry, "vt %f %f\n",
                                 L == 1 ? 0.0 : double(options->texture_s * j) / (L - 1),
                                 Q == 1 ? 0.0 : double(options->texture_t * n) / (Q - 1));
            for (int n = 1; n < Q; ++n) {
                for (int j = 1; j < L; ++j) {
                    // With L = Q = 65, V is 4225; the first square has cc = -4159 and pp = -4225,
                    // the room's first vertex. Adding V turns a number back into an index of
                    // `alpha`.
                    const int cc = n * L + j - V, cp = cc - 1, pc = cc - L, pp = pc - 1;
                    const bool occ_cc = alpha[size_t(cc + V)], occ_cp = alpha[size_t(cp + V)];
                    const bool occ_pc = alpha[size_t(pc + V)], occ_pp = alpha[size_t(pp + V)];
                    auto face = [&](int a, int b2, int c2) {
                        std::fprintf(geometry, "f %i/%i %i/%i %i/%i\n", a, a, b2, b2, c2, c2);
                    };
                    const bool cw = options->clockwise != 0;
                    // Four occupied corners give two triangles, three give the one that avoids the
                    // empty corner, and fewer give none.
                    const int count = occ_cc + occ_cp + occ_pc + occ_pp;
                    if (count == 4) {
                        if (cw) { face(pp, pc, cc); face(cc, cp, pp); }
                        else { face(cc, pc, pp); face(pp, cp, cc); }
                    } else if (count == 3) {
                        if (!occ_pp) cw ? face(pc, cc, cp) : face(pc, cp, cc);
                        else if (!occ_pc) cw ? face(pp, cc, cp) : face(pp, cp, cc);
                        else if (!occ_cp) cw ? face(pp, pc, cc) : face(pp, cc, pc);
                        else cw ? face(pp, pc, cp) : face(pp, cp, pc);
                    }
                }
            }
        }
    }
    return short_reads;
}
