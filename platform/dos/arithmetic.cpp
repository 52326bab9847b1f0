#include <cmath>

#include "dos/dos.h"

namespace dos {

namespace {

// Run-time error of a floating-point result that no integer holds.
constexpr int InvalidFloatingPointOperation = 207;

} // namespace

int32_t RunTime::Round(double value)
{
    const double rounded = std::round(value); // halves away from zero
    if (!std::isfinite(rounded) || rounded < -2147483648.0 || rounded > 2147483647.0) {
        RunError(InvalidFloatingPointOperation);
    }
    return static_cast<int32_t>(rounded);
}

} // namespace dos
