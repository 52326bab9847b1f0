#include "console_fixture.h"

namespace {

using KeysTest = ConsoleTest;

TEST_F(KeysTest, ExtendedKeyGivesZeroThenItsScanCode)
{
    host.Script({pc::ExtendedKey(pc::scan::Up), pc::KeyForCharacter('a')});
    EXPECT_EQ(console.ReadKey(), 0);
    EXPECT_TRUE(console.KeyPressed()); // the kept-back scan code counts
    EXPECT_EQ(console.ReadKey(), pc::scan::Up);
    EXPECT_EQ(console.ReadKey(), 'a');
    EXPECT_EQ(host.KeyWaits(), 2);
}

TEST_F(KeysTest, KeyPressedSeesQueuedKeysWithoutTakingThem)
{
    EXPECT_FALSE(console.KeyPressed());
    machine.keyboard.Push(pc::KeyForCharacter('x'));
    EXPECT_TRUE(console.KeyPressed());
    EXPECT_TRUE(console.KeyPressed());
    EXPECT_EQ(console.ReadKey(), 'x');
    EXPECT_FALSE(console.KeyPressed());
}

TEST_F(KeysTest, ResetConsoleDropsAKeptBackScanCode)
{
    machine.keyboard.Push(pc::ExtendedKey(pc::scan::F1));
    EXPECT_EQ(console.ReadKey(), 0);
    console.ResetConsole();
    EXPECT_FALSE(console.KeyPressed());
}

TEST_F(KeysTest, CtrlBreakAtAKeyReadWritesCaretCAndEnds)
{
    console.TextAttr = 0x1E;
    console.GotoXY(5, 2);
    host.Script({pc::KeyForCharacter('a')});
    machine.keyboard.Push(pc::KeyForCharacter('q'));
    machine.keyboard.PressCtrlBreak();
    EXPECT_EQ(ExitCodeOf([&] { console.ReadKey(); }), 255);
    EXPECT_EQ(Text(5, 6, 2), "^C");
    EXPECT_EQ(AttrAt(5, 2), 0x1E);
    EXPECT_EQ(CursorX(), 1);
    EXPECT_EQ(CursorY(), 3);
    EXPECT_TRUE(machine.keyboard.Empty());
    EXPECT_FALSE(machine.keyboard.BreakPending());
    EXPECT_EQ(host.ConsoleOutput(), "^C\r\n");
}

TEST_F(KeysTest, CtrlBreakDuringAKeyWaitEnds)
{
    // The scripted host presses Ctrl-Break once its keys are used up.
    host.Script({pc::KeyForCharacter('a')});
    EXPECT_EQ(console.ReadKey(), 'a');
    EXPECT_EQ(ExitCodeOf([&] { console.ReadKey(); }), 255);
    EXPECT_EQ(Row(1), "^C");
}

TEST_F(KeysTest, EndOfInputInAReaderThatIgnoresBreakStillWritesCaretCAndEnds)
{
    // The keyboard BIOS gives 0000h for Ctrl-Break and a caller may drop it and wait again;
    // with the script used up no key can come, so the pending break is acted on there.
    int reads = 0;
    EXPECT_EQ(ExitCodeOf([&] {
                  for (;;) {
                      pc::Registers regs;
                      pc::KeyboardInterrupt(machine, regs);
                      ++reads;
                  }
              }),
              255);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(Row(1), "^C");
}

TEST_F(KeysTest, CtrlBreakAtKeyPressedAndAtAWrite)
{
    machine.keyboard.PressCtrlBreak();
    EXPECT_EQ(ExitCodeOf([&] { console.KeyPressed(); }), 255);

    console.ClrScr();
    machine.keyboard.Push(pc::ExtendedKey(pc::scan::Down));
    EXPECT_EQ(console.ReadKey(), 0);
    machine.keyboard.Push(pc::KeyForCharacter('z'));
    machine.keyboard.PressCtrlBreak();
    EXPECT_EQ(ExitCodeOf([&] { console.Write("never shown"); }), 255);
    EXPECT_EQ(Row(1), "^C");
    EXPECT_EQ(Row(2), "");
    EXPECT_TRUE(machine.keyboard.Empty());
    // The kept-back scan code went with the other pending keys.
    EXPECT_FALSE(console.KeyPressed());
}

TEST_F(KeysTest, DelayWaitsThroughTheMachineClock)
{
    console.Delay(25);
    console.Delay(4);
    EXPECT_EQ(machine.clock.DelayedMs(), 29u);
    EXPECT_EQ(machine.clock.DelayCount(), 2u);
    EXPECT_EQ(machine.clock.NowMs(), 29u);
}

} // namespace

namespace {

// The break action that InitConsole installs must not reach a console that has gone: the
// machine then ends the program by itself, with nothing written.
TEST(ConsoleLifetime, MachineOutlivingItsConsoleStillEndsAtABreak)
{
    pc::Machine machine;
    const auto screen = machine.ActiveText();
    {
        console::Console console(machine);
        console.InitConsole();
    }
    machine.keyboard.PressCtrlBreak();
    int code = -1;
    try {
        machine.InputEnded();
    } catch (const pc::ProgramExit& exit) {
        code = exit.code;
    }
    EXPECT_EQ(code, 255);
    EXPECT_EQ(machine.ActiveText(), screen);
}

} // namespace
