/*
 * Checks the fader against the emulated DAC: saving the palette, scaling it to a level, and fading
 * in and out over 64 levels. The fixture loads a few telling entries and saves them, and every
 * level is computed from that saved copy, not from what the DAC shows at the moment. Results are
 * judged by reading the DAC back. The fade tests also sample it from the host's delay callback,
 * which sees each level while the fade is still under way.
 */
#include <vector>

#include <gtest/gtest.h>

#include "joinform/fader.h"
#include "joinform_test_support.h"

namespace joinform_test {
namespace {

class Fader : public ::testing::Test {
protected:
    void SetUp() override
    {
        // StartDirect creates the Program, so it has to come before anything that uses
        // rig.program.
        rig.StartDirect();
        // A palette with the interesting components: 62, 63 and 1 in the first entries.
        rig.machine.dac.SetEntry(0, pc::Rgb666{62, 63, 1});
        rig.machine.dac.SetEntry(1, pc::Rgb666{1, 0, 63});
        rig.machine.dac.SetEntry(255, pc::Rgb666{33, 17, 5});
        // Levels scale from this copy, so a test that changes the DAC afterwards has to save
        // again, as LevelsScaleAndTruncate does.
        rig.program->fader.SavePalette();
    }

    Rig rig;
};

TEST_F(Fader, SavePaletteReadsEveryEntryThroughThePorts)
{
    for (int index = 0; index < 256; ++index) {
        const pc::Rgb666 dac = rig.machine.dac.Entry(index);
        const joinform::DacEntry& saved =
                rig.program->fader.DacPalette[static_cast<std::size_t>(index)];
        EXPECT_EQ((pc::Rgb666{saved.red, saved.green, saved.blue}), dac) << "entry " << index;
    }
}

TEST_F(Fader, LevelsScaleAndTruncate)
{
    // Every level against every component of 0 to 63: component * level / 63, remainder dropped.
    for (int component = 0; component <= 63; ++component) {
        rig.machine.dac.SetEntry(7, pc::Rgb666{static_cast<uint8_t>(component), 0, 0});
        rig.program->fader.SavePalette();
        for (int level = 0; level <= 63; ++level) {
            rig.program->fader.SetPaletteLevel(static_cast<uint8_t>(level));
            // For example, component 33 at level 32 gives 1056 / 63 = 16; rounding to nearest
            // would give 17.
            ASSERT_EQ(rig.machine.dac.Entry(7).red6, component * level / 63)
                    << "component " << component << ", level " << level;
        }
    }
}

TEST_F(Fader, EdgeLevels)
{
    rig.program->fader.SetPaletteLevel(1);
    EXPECT_EQ(rig.machine.dac.Entry(0), (pc::Rgb666{0, 1, 0})); // 62 -> 0, 63 -> 1, 1 -> 0
    rig.program->fader.SetPaletteLevel(62);
    EXPECT_EQ(rig.machine.dac.Entry(1), (pc::Rgb666{0, 0, 62})); // 1 stays 0 up to level 62
    // The full level gives back the saved values exactly, although the DAC held the coarser values
    // of level 62 just before.
    rig.program->fader.SetPaletteLevel(63);
    EXPECT_EQ(rig.machine.dac.Entry(0), (pc::Rgb666{62, 63, 1}));
    EXPECT_EQ(rig.machine.dac.Entry(1), (pc::Rgb666{1, 0, 63}));
    EXPECT_EQ(rig.machine.dac.Entry(255), (pc::Rgb666{33, 17, 5}));
    rig.program->fader.SetPaletteLevel(0);
    for (int index = 0; index < 256; ++index) {
        EXPECT_EQ(rig.machine.dac.Entry(index), (pc::Rgb666{})) << "entry " << index;
    }
}

struct FadeCase {
    bool in;
    int step_ms;
};

// Inherits the palette of Fader; its green 63 in entry 0 is what makes the levels readable below.
class Fades : public Fader, public ::testing::WithParamInterface<FadeCase> {};

TEST_P(Fades, Take64LevelsEachFollowedByTheStepDelay)
{
    const FadeCase test = GetParam();
    SCOPED_TRACE(std::string(test.in ? "FadeIn" : "FadeOut") + "(" + std::to_string(test.step_ms) +
                 ")");
    std::vector<int> levels_seen; // entry 0's green component is 63, so it shows the level
    // The callback runs inside the delay, after the fader has set a level and before it sets the
    // next one.
    rig.host.on_delay = [&levels_seen](pc::Machine& machine, int) {
        levels_seen.push_back(machine.dac.Entry(0).green6);
    };
    const uint64_t delays_before = rig.machine.clock.DelayCount();
    const uint64_t ms_before = rig.machine.clock.DelayedMs();
    if (test.in) {
        rig.program->fader.FadeIn(static_cast<uint8_t>(test.step_ms));
    } else {
        rig.program->fader.FadeOut(static_cast<uint8_t>(test.step_ms));
    }
    EXPECT_EQ(rig.machine.clock.DelayCount() - delays_before, 64U);
    EXPECT_EQ(rig.machine.clock.DelayedMs() - ms_before, 64U * static_cast<uint64_t>(test.step_ms));
    // delays_ms holds everything since the rig was made, so this also shows that starting the
    // console took no delay.
    EXPECT_EQ(rig.host.delays_ms, std::vector<int>(64, test.step_ms));
    ASSERT_EQ(levels_seen.size(), 64U);
    for (int step = 0; step < 64; ++step) {
        // Both end levels are shown, hence 64 steps and not 63: step 10 is level 10 when fading in
        // and 53 when fading out.
        EXPECT_EQ(levels_seen[static_cast<std::size_t>(step)], test.in ? step : 63 - step)
                << "step " << step;
    }
    for (int index = 0; index < 256; ++index) {
        const joinform::DacEntry& saved =
                rig.program->fader.DacPalette[static_cast<std::size_t>(index)];
        const pc::Rgb666 expected =
                test.in ? pc::Rgb666{saved.red, saved.green, saved.blue} : pc::Rgb666{};
        EXPECT_EQ(rig.machine.dac.Entry(index), expected) << "entry " << index;
    }
}

INSTANTIATE_TEST_SUITE_P(Steps,
                         Fades,
                         ::testing::Values(FadeCase{true, 4},
                                           FadeCase{true, 2},
                                           FadeCase{true, 1},
                                           FadeCase{false, 4},
                                           FadeCase{false, 1}));

TEST_F(Fader, FadeInStartsFromBlackWhateverTheDacShows)
{
    std::vector<pc::Rgb666> first;
    rig.host.on_delay = [&first](pc::Machine& machine, int) {
        // Only the first delay counts here; the later ones show the rising levels.
        if (first.empty()) {
            first.push_back(machine.dac.Entry(1));
        }
    };
    rig.program->fader.FadeIn(1); // the DAC shows full colours already
    ASSERT_EQ(first.size(), 1U);
    EXPECT_EQ(first[0], (pc::Rgb666{}));
}

} // namespace
} // namespace joinform_test
