/*
 * Turns a cubic curve into a chain of straight lines. Both entry points run the same template,
 * which cuts its inputs to 16 bits, derives three polynomial coefficients per axis and evaluates
 * them at each step as an offset from the first point. The library type decides whether the lines
 * are drawn or recorded.
 */
#include "bezier.h"

#include <cstdint>

#include "library.h"

namespace ripshow {

namespace {

// Keeps the low 16 bits as a signed value, so 40000 becomes -25536.
int16_t Wrap16(int32_t value)
{
    return static_cast<int16_t>(value);
}

// The offset at step i of n from the three coefficients, by Horner's scheme with one division
// by n per coefficient: ((K3 * t + K2) * t + K1) * t with t = i / n never formed on its own.
double Offset(int16_t k3, int16_t k2, int16_t k1, int16_t i, int16_t n)
{
    // The product is formed in 32 bits, where two 16-bit factors always fit; the rest is done in
    // double.
    double value = static_cast<double>(static_cast<int32_t>(k3) * i) / n;
    value = ((k2 + value) * i) / n;
    value = ((k1 + value) * i) / n;
    return value;
}

template<typename Library>
void Draw(Library& library,
          int x1_in,
          int y1_in,
          int x2_in,
          int y2_in,
          int x3_in,
          int y3_in,
          int x4_in,
          int y4_in,
          int n_in)
{
    const int16_t x1 = Wrap16(x1_in), y1 = Wrap16(y1_in), x2 = Wrap16(x2_in), y2 = Wrap16(y2_in);
    const int16_t x3 = Wrap16(x3_in), y3 = Wrap16(y3_in), x4 = Wrap16(x4_in), y4 = Wrap16(y4_in);
    const int16_t n = Wrap16(n_in);
    // Tested after wrapping, so n = 65536 counts as 0. It also keeps the divisions in Offset from
    // dividing by zero.
    if (n <= 0) {
        return;
    }
    // For x = 0, 0, 30, 30 the coefficients are -60, 90 and 0. With n = 2 and i = 1, Offset goes
    // -30, 30, 15, which is the middle of the curve.
    const int16_t kx3 = Wrap16(3 * (x2 - x3) + x4 - x1);
    const int16_t kx2 = Wrap16(3 * ((x1 + x3) - 2 * x2));
    const int16_t kx1 = Wrap16(3 * (x2 - x1));
    const int16_t ky3 = Wrap16(3 * (y2 - y3) + y4 - y1);
    const int16_t ky2 = Wrap16(3 * ((y1 + y3) - 2 * y2));
    const int16_t ky1 = Wrap16(3 * (y2 - y1));
    library.MoveTo(x1, y1);
    for (int16_t i = 1; i < n; ++i) {
        const double x = Offset(kx3, kx2, kx1, i, n);
        const double y = Offset(ky3, ky2, ky1, i, n);
        library.LineTo(Wrap16(x1 + library.Round(x)), Wrap16(y1 + library.Round(y)));
    }
    // The last point is used as given rather than computed, so the curve ends on it exactly; with
    // n = 1 this is the only line.
    library.LineTo(x4, y4);
}

} // namespace

void DrawBezier(
        Viewer& viewer, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int n)
{
    DirectLibrary library{viewer};
    Draw(library, x1, y1, x2, y2, x3, y3, x4, y4, n);
}

void DrawBezierRecorded(RecordingLibrary& library,
                        int x1,
                        int y1,
                        int x2,
                        int y2,
                        int x3,
                        int y3,
                        int x4,
                        int y4,
                        int n)
{
    Draw(library, x1, y1, x2, y2, x3, y3, x4, y4, n);
}

} // namespace ripshow
