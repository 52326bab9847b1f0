#pragma once

#include "ripshow/options.h"

namespace fuzz_support {

// Shows the picture file picture_name of the current folder through the viewer's own entry, as
// the program shows a file, with Enter answering the key wait, and checks that it ended as every
// picture must: exit code 0, the two closing lines last, back in text mode.
void ShowAndCheckTheEnd(const char* picture_name, const ripshow::RenderOptions& options);

} // namespace fuzz_support
