/*
 * Checks how TextColor and TextBackground each replace their own bits of the console's attribute
 * byte and keep the rest.
 */
#include "console_fixture.h"

namespace {

using ColorTest = ConsoleTest;

TEST_F(ColorTest, TextColorOverEveryAttributeAndColor)
{
    for (int attr = 0; attr < 256; ++attr) {
        for (int color = 0; color < 32; ++color) {
            console.TextAttr = static_cast<uint8_t>(attr);
            console.TextColor(color);
            // Colours above 15 mean blinking: 28 gives 12 with bit 7 set, 8Ch. The blink bit
            // belongs to the foreground, so only bits 4 to 6 of the old attribute survive.
            const int foreground = color > 15 ? ((color & 15) | 0x80) : color;
            SCOPED_TRACE(testing::Message() << "attr " << attr << " color " << color);
            EXPECT_EQ(console.TextAttr, (attr & 0x70) | foreground);
        }
    }
}

TEST_F(ColorTest, TextBackgroundOverEveryAttributeAndColor)
{
    for (int attr = 0; attr < 256; ++attr) {
        for (int color = 0; color < 32; ++color) {
            console.TextAttr = static_cast<uint8_t>(attr);
            console.TextBackground(color);
            SCOPED_TRACE(testing::Message() << "attr " << attr << " color " << color);
            EXPECT_EQ(console.TextAttr, (attr & 0x8F) | ((color & 7) << 4));
        }
    }
}

TEST_F(ColorTest, ClosingScreenColoursOfTheQuestionnaire)
{
    console.TextBackground(0);
    console.TextColor(15);
    EXPECT_EQ(console.TextAttr, 0x0F);
    console.TextColor(28);
    EXPECT_EQ(console.TextAttr, 0x8C);
    // The background call keeps the blink bit, giving FCh; the TextColor(12) after it clears that
    // bit.
    console.TextBackground(7);
    console.TextColor(12);
    EXPECT_EQ(console.TextAttr, 0x7C);
    console.TextColor(0);
    EXPECT_EQ(console.TextAttr, 0x70);
}

TEST_F(ColorTest, ColourValuesAreTakenAsBytes)
{
    console.TextAttr = 0x00;
    // Cut to a byte this is 12; taken whole it would count as above 15 and set the blink bit.
    console.TextColor(256 + 12);
    EXPECT_EQ(console.TextAttr, 0x0C);
    console.TextBackground(256 + 3);
    EXPECT_EQ(console.TextAttr, 0x3C);
}

} // namespace
