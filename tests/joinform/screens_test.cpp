/*
 * Checks the built-in text screens as plain data, with no machine started. CharAt and AttrAt take
 * the column first, while RowText takes the row first.
 */
#include <gtest/gtest.h>

#include "joinform/screens.h"
#include "joinform_test_support.h"

namespace joinform_test {
namespace {

using joinform::ClosingImage;
using joinform::FrameImage;
using joinform::FrameImageCopy;
using joinform::MenuImage;

// The built-in screens as the program relies on them (the converter refuses art that breaks
// these; this checks the data that reached the program).
TEST(Screens, FrameImageCopyIsTheFrame)
{
    EXPECT_EQ(CompareScreens(FrameImageCopy, FrameImage), "");
}

TEST(Screens, MenuMarkerCellsAreUnselected)
{
    for (int role = 1; role <= 7; ++role) {
        // Roles stand on every second row: role 1 on row 10, role 7 on row 22.
        const int row = 8 + 2 * role;
        EXPECT_EQ(CharAt(MenuImage, 19, row), 254) << "role " << role;
        EXPECT_EQ(AttrAt(MenuImage, 19, row), 0x70) << "role " << role;
        EXPECT_EQ(RowText(MenuImage, row, 24, 34), "I wanna be ") << "role " << role;
    }
}

TEST(Screens, FrameFieldAndClosingTopAreBlankWhiteOnBlack)
{
    for (int row = 18; row <= 22; ++row) {
        // The blank field is not a rectangle: rows 18, 19 and 21 are checked from column 10 to 69,
        // rows 20 and 22 only from 12 to 67.
        const bool wide = row == 18 || row == 19 || row == 21;
        for (int column = wide ? 10 : 12; column <= (wide ? 69 : 67); ++column) {
            EXPECT_EQ(CharAt(FrameImage, column, row), ' ') << column << ", " << row;
            EXPECT_EQ(AttrAt(FrameImage, column, row), 0x0F) << column << ", " << row;
        }
    }
    for (int row = 1; row <= 5; ++row) {
        for (int column = 1; column <= 80; ++column) {
            EXPECT_EQ(CharAt(ClosingImage, column, row), ' ') << column << ", " << row;
            EXPECT_EQ(AttrAt(ClosingImage, column, row), 0x0F) << column << ", " << row;
        }
    }
}

} // namespace
} // namespace joinform_test
