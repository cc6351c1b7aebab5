#include "octahedral_normals.h"

#include <algorithm>
#include <cmath>

namespace {

// The filter's value of 1.0 in the third byte: a signed 8-bit normalized 1.
constexpr int ONE = 127;
constexpr uint32_t FOUND = 1u << 31, AGREED = 1u << 30;

// Sets `bytes` to what the octahedral filter makes of input x, y (in [-127, 127]) and ONE, as
// meshoptimizer's scalar decoder computes it; false when a component lies within a thousandth
// of a rounding tie, where a decoder that rounds half to even (the vectorised ones) could
// differ.
bool filter_result(int x_in, int y_in, int8_t bytes[3])
{
    float x = float(x_in), y = float(y_in);
    const float z = float(ONE) - std::fabs(x) - std::fabs(y);
    const float t = z >= 0.f ? 0.f : z;
    x += x >= 0.f ? t : -t;
    y += y >= 0.f ? t : -t;
    const float scale = float(ONE) / std::sqrt(x * x + y * y + z * z);
    const float scaled[3] = {x * scale, y * scale, z * scale};
    for (int k = 0; k < 3; ++k) {
        // Truncations, not std::floor: the magnitudes are below 128.
        const float magnitude = std::fabs(scaled[k]);
        if (std::fabs(magnitude - float(int(magnitude)) - 0.5f) < 1e-3f) return false;
        bytes[k] = int8_t(int(scaled[k] + (scaled[k] >= 0.f ? 0.5f : -0.5f)));
    }
    return true;
}

// The result of input x, y as filter_result gives it, from `results` once found; false when
// decoders could differ on it.
bool known_result(OctahedralResults* results, int x, int y, int8_t bytes[3])
{
    uint32_t& entry = results->packed[size_t(x + ONE) * (2 * ONE + 1) + size_t(y + ONE)];
    if (!(entry & FOUND)) {
        int8_t found[3];
        entry = FOUND;
        if (filter_result(x, y, found))
            entry |= AGREED | uint32_t(uint8_t(found[0])) | uint32_t(uint8_t(found[1])) << 8 |
                     uint32_t(uint8_t(found[2])) << 16;
    }
    for (int k = 0; k < 3; ++k) bytes[k] = int8_t(uint8_t(entry >> (8 * k)));
    return entry & AGREED;
}

// The octahedral input nearest to the unit vector `unit`, as meshoptimizer's encoder maps it.
void nearest_input(const float unit[3], int* x, int* y)
{
    const double sum = std::fabs(unit[0]) + std::fabs(unit[1]) + std::fabs(unit[2]);
    double u = sum > 0 ? unit[0] / sum : 0, v = sum > 0 ? unit[1] / sum : 0;
    if (unit[2] < 0) {
        const double fu = (1 - std::fabs(v)) * (u >= 0 ? 1 : -1);
        v = (1 - std::fabs(u)) * (v >= 0 ? 1 : -1);
        u = fu;
    }
    *x = int(u * ONE + (u >= 0 ? 0.5 : -0.5));
    *y = int(v * ONE + (v >= 0 ? 0.5 : -0.5));
}

// Calls visit(x, y, bytes) for each input within one step of the nearest to `unit` whose
// result every decoder agrees on, the nearest first, until visit returns true.
template <typename Visit>
void visit_inputs_near(OctahedralResults* results, const float unit[3], Visit visit)
{
    int x0 = 0, y0 = 0;
    nearest_input(unit, &x0, &y0);
    static constexpr int STEPS[9][2] = {{0, 0},  {1, 0},  {-1, 0}, {0, 1},  {0, -1},
                                        {1, 1},  {1, -1}, {-1, 1}, {-1, -1}};
    for (const auto& step : STEPS) {
        const int x = x0 + step[0], y = y0 + step[1];
        int8_t bytes[3];
        if (x < -ONE || x > ONE || y < -ONE || y > ONE || !known_result(results, x, y, bytes))
            continue;
        if (visit(x, y, bytes)) return;
    }
}

}  // namespace

void octahedral_bytes(OctahedralResults* results, const float unit[3], int8_t bytes[3])
{
    // Should no input near it decode alike everywhere, the plain rounding (which --compress
    // then stores without the filter).
    for (int k = 0; k < 3; ++k) {
        const float scaled = std::clamp(unit[k], -1.0f, 1.0f) * float(ONE);
        bytes[k] = int8_t(int(scaled + (scaled >= 0 ? 0.5f : -0.5f)));
    }
    // The best has the largest cosine, dot / length: compared as dot * |dot| / length², by
    // cross multiplication, with no root and no division.
    float best_signed = -2, best_squared = 1;
    visit_inputs_near(results, unit, [&](int, int, const int8_t* result) {
        const float dot = float(result[0]) * unit[0] + float(result[1]) * unit[1] +
                          float(result[2]) * unit[2];
        const float squared = float(result[0] * result[0] + result[1] * result[1] +
                                    result[2] * result[2]);
        if (dot * std::fabs(dot) * best_squared > best_signed * squared) {
            best_signed = dot * std::fabs(dot), best_squared = squared;
            std::copy(result, result + 3, bytes);
        }
        return false;
    });
}

bool octahedral_source(OctahedralResults* results, const int8_t bytes[3], int8_t source[3])
{
    const float length = std::sqrt(float(bytes[0] * bytes[0] + bytes[1] * bytes[1] +
                                         bytes[2] * bytes[2]));
    if (length == 0) return false;
    const float unit[3] = {bytes[0] / length, bytes[1] / length, bytes[2] / length};
    bool found = false;
    visit_inputs_near(results, unit, [&](int x, int y, const int8_t* result) {
        if (!std::equal(result, result + 3, bytes)) return false;
        source[0] = int8_t(x), source[1] = int8_t(y), source[2] = int8_t(ONE);
        found = true;
        return true;
    });
    return found;
}
