// A small picture with text in three stroked fonts (triplex, script, bold), horizontal and
// vertical, drawn through the rip2png path and checked pixel for pixel against its golden.
#include <string>

#include <gtest/gtest.h>

#include "headless/headless_host.h"
#include "pc/machine.h"
#include "png/png_writer.h"
#include "ripshow/ripshow.h"
#include "support/golden.h"

namespace {

TEST(StrokedTextPicture, ThreeFontsMatchTheGolden)
{
    pc::Machine machine;
    frontends::HeadlessHost host;
    machine.host = &host;
    const std::string picture =
            std::string(PROJECT_SOURCE_DIR) + "/tests/platform/graph_fonts/golden/three_fonts.rip";
    const std::string program = std::string(PROJECT_BINARY_DIR) + "/bin/rip2png";
    ASSERT_EQ(ripshow::RenderPicture(machine, program, picture), 0);
    EXPECT_TRUE(test_support::MatchesGolden(frontends::FrameToRgb(machine),
                                            "tests/platform/graph_fonts/golden/three_fonts.png"));
    machine.host = nullptr;
}

} // namespace
