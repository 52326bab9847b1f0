#pragma once

#include <gtest/gtest.h>

#include "ripshow/render.h"

namespace ripshow_test {

// Two renderings of a picture are the same: pixels, palette, warnings, whether it held
// commands, and any run-time error.
inline void ExpectSameRendering(const ripshow::Rendering& actual,
                                const ripshow::Rendering& expected)
{
    EXPECT_TRUE(actual.pixels == expected.pixels);
    EXPECT_EQ(actual.palette, expected.palette);
    EXPECT_EQ(actual.warnings, expected.warnings);
    EXPECT_EQ(actual.had_rip_commands, expected.had_rip_commands);
    EXPECT_EQ(actual.error, expected.error);
}

} // namespace ripshow_test
