#include <string>

#include <gtest/gtest.h>

#include "png/png_writer.h"
#include "ripshow/ripshow.h"
#include "support/golden.h"
#include "viewer_fixture.h"

namespace {

// Small pictures of our own, drawn through the rip2png path and checked pixel for pixel. "sauced"
// ends in a Ctrl-Z, a comment block and a SAUCE record, none of which may draw.
class GoldenTest : public ViewerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(GoldenTest, PictureMatchesItsGolden)
{
    const std::string name = GetParam();
    const std::string picture =
            std::string(PROJECT_SOURCE_DIR) + "/tests/ripshow/golden/" + name + ".rip";
    const std::string program = std::string(PROJECT_BINARY_DIR) + "/bin/rip2png";
    ASSERT_EQ(ripshow::RenderPicture(*machine, program, picture), 0) << host.ConsoleOutput();
    EXPECT_TRUE(test_support::MatchesGolden(frontends::FrameToRgb(*machine),
                                            "tests/ripshow/golden/" + name + ".png"));
}

INSTANTIATE_TEST_SUITE_P(Pictures,
                         GoldenTest,
                         ::testing::Values("direct", "shapes", "palette_text", "sauced"),
                         [](const ::testing::TestParamInfo<const char*>& param_info) {
                             return std::string(param_info.param);
                         });

} // namespace
