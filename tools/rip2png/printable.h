#pragma once

#include <string>

namespace rip2png {

// text as a terminal may be shown it: each control byte (C0, DEL, and C1 in UTF-8), and each
// byte that is not part of valid UTF-8, becomes "?", so that a file name cannot send escape
// sequences or line breaks to the terminal. Printable UTF-8 stays as it is.
std::string Printable(const std::string& text);

} // namespace rip2png
