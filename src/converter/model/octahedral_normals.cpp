#include "octahedral_normals.h"

#include <algorithm>
#include <cmath>

namespace {

// The filter's value of 1.0 in the third byte: a signed 8-bit normalized 1.
constexpr int ONE = 127;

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
        const float magnitude = std::fabs(scaled[k]);
        if (std::fabs(magnitude - std::floor(magnitude) - 0.5f) < 1e-3f) return false;
        bytes[k] = int8_t(int(scaled[k] + (scaled[k] >= 0.f ? 0.5f : -0.5f)));
    }
    return true;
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
    *x = int(std::lround(u * ONE));
    *y = int(std::lround(v * ONE));
}

// Calls visit(x, y, bytes) for each input within one step of the nearest to `unit` whose
// result every decoder agrees on.
template <typename Visit>
void visit_inputs_near(const float unit[3], Visit visit)
{
    int x0 = 0, y0 = 0;
    nearest_input(unit, &x0, &y0);
    for (int x = std::max(x0 - 1, -ONE); x <= std::min(x0 + 1, ONE); ++x)
        for (int y = std::max(y0 - 1, -ONE); y <= std::min(y0 + 1, ONE); ++y) {
            int8_t bytes[3];
            if (filter_result(x, y, bytes)) visit(x, y, bytes);
        }
}

}  // namespace

void octahedral_bytes(const float unit[3], int8_t bytes[3])
{
    // Should no input near it decode alike everywhere, the plain rounding (which --compress
    // then stores without the filter).
    for (int k = 0; k < 3; ++k)
        bytes[k] = int8_t(std::lround(std::clamp(unit[k], -1.0f, 1.0f) * float(ONE)));
    double best = -2;
    visit_inputs_near(unit, [&](int, int, const int8_t* result) {
        const double length = std::sqrt(double(result[0]) * result[0] +
                                        double(result[1]) * result[1] +
                                        double(result[2]) * result[2]);
        const double cosine =
            (result[0] * double(unit[0]) + result[1] * double(unit[1]) +
             result[2] * double(unit[2])) / length;
        if (cosine > best) {
            best = cosine;
            std::copy(result, result + 3, bytes);
        }
    });
}

bool octahedral_source(const int8_t bytes[3], int8_t source[3])
{
    const double length = std::sqrt(double(bytes[0]) * bytes[0] + double(bytes[1]) * bytes[1] +
                                    double(bytes[2]) * bytes[2]);
    if (length == 0) return false;
    const float unit[3] = {float(bytes[0] / length), float(bytes[1] / length),
                           float(bytes[2] / length)};
    bool found = false;
    visit_inputs_near(unit, [&](int x, int y, const int8_t* result) {
        if (found || !std::equal(result, result + 3, bytes)) return;
        source[0] = int8_t(x), source[1] = int8_t(y), source[2] = int8_t(ONE);
        found = true;
    });
    return found;
}
