#pragma once

#include <ostream>

#include "ripshow/library.h"

namespace ripshow {

// Shows recorded calls as Line(0, 0, 37, 37) in test failure messages.
inline void PrintTo(const RecordedCall& call, std::ostream* out)
{
    *out << ToString(call);
}

} // namespace ripshow
