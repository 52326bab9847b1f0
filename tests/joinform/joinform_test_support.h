#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "headless/headless_host.h"
#include "joinform/joinform.h"
#include "joinform/screens.h"
#include "pc/keyboard.h"
#include "pc/machine.h"

namespace joinform_test {

// Keys as the keyboard gives them.
pc::KeyStroke Key(char character);
pc::KeyStroke Byte(uint8_t character); // a character typed with Alt and the numeric keypad
std::vector<pc::KeyStroke> Text(std::string_view text);
inline const pc::KeyStroke Up = pc::ExtendedKey(pc::scan::Up);
inline const pc::KeyStroke Down = pc::ExtendedKey(pc::scan::Down);
inline const pc::KeyStroke Left = pc::ExtendedKey(pc::scan::Left);
inline const pc::KeyStroke Right = pc::ExtendedKey(pc::scan::Right);
inline const pc::KeyStroke F1 = pc::ExtendedKey(pc::scan::F1);
inline const pc::KeyStroke Home = pc::ExtendedKey(pc::scan::Home);
inline const pc::KeyStroke Enter = pc::KeyForCharacter(13);
inline const pc::KeyStroke Escape = pc::KeyForCharacter(27);
inline const pc::KeyStroke Backspace = pc::KeyForCharacter(8);

// A headless host that also reports every Delay and every console write.
class RecordingHost : public frontends::HeadlessHost {
public:
    using HeadlessHost::HeadlessHost;
    // A program that asks for a key again after the script ran out and a Ctrl-Break is
    // pending is ignoring the break (the comment box does): the test ends it with exit code
    // 254 rather than hang.
    void WaitForKey(pc::Machine& machine) override;
    void Delay(pc::Machine& machine, int delay_ms) override;
    void ConsoleText(pc::Machine& machine, std::string_view text) override;

    std::vector<int> delays_ms;
    std::function<void(pc::Machine&, int delay_ms)> on_delay;
    std::function<void(pc::Machine&, std::string_view)> on_console_text;
};

// A machine with a recording host attached, and the program's objects of the last run (or of
// StartDirect), kept after the run for the test to look at.
struct Rig {
    Rig();
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // The program in-process, as main runs it, with a fresh Program.
    int RunProgram();
    // A fresh Program with its console started, for calling procedures directly.
    void StartDirect();

    pc::Machine machine;
    RecordingHost host;
    std::unique_ptr<joinform::Program> program;
};

// A fresh temporary directory made the current directory for the test's lifetime.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    const std::string& Path() const { return m_path; }
    std::vector<std::string> Entries() const;

private:
    std::string m_path;
    std::string m_previous;
};

std::string ReadWholeFile(const std::string& path);

using Screen = joinform::ScreenImage;
Screen Snapshot(const pc::Machine& machine);
uint8_t CharAt(const Screen& screen, int column, int row); // 1-based
uint8_t AttrAt(const Screen& screen, int column, int row);
void SetCell(Screen& screen, int column, int row, uint8_t character, uint8_t attribute);
// The characters of a row range, cut from a screen.
std::string RowText(const Screen& screen, int row, int from_column, int to_column);
// The whole screen's characters, row after row, without line ends.
std::string AllText(const Screen& screen);
// The screen as text: each row followed by two lines of hex digits, the background and the
// foreground nibble of each cell's attribute.
std::string Dump(const Screen& screen);
// Empty when equal; else the differing cells and both screens as text.
std::string CompareScreens(const Screen& actual, const Screen& expected);

} // namespace joinform_test
