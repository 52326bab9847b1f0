/*
 * Lets a test drive the program in-process and look at the outcome: it makes keystrokes, records
 * delays and console writes, holds the machine with its program, provides a scratch directory, and
 * reads or compares text screens. A test usually scripts keys on the rig's host, runs the program
 * and then examines the machine and the Program, which both stay alive after the run. The screen
 * functions share one layout, found through Index: 25 rows of 80 cells, each a character byte
 * followed by its attribute byte.
 */
#include "joinform_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

namespace joinform_test {

pc::KeyStroke Key(char character)
{
    return pc::KeyForCharacter(static_cast<uint8_t>(character));
}

pc::KeyStroke Byte(uint8_t character)
{
    return pc::KeyStroke{character, 0};
}

std::vector<pc::KeyStroke> Text(std::string_view text)
{
    std::vector<pc::KeyStroke> keys;
    for (char c : text) {
        keys.push_back(Key(c));
    }
    return keys;
}

void RecordingHost::WaitForKey(pc::Machine& machine)
{
    // Both conditions are needed: while keys are left, or before a break is pending, the wait goes
    // to HeadlessHost as usual.
    if (ScriptUsedUp() && machine.keyboard.BreakPending()) {
        throw pc::ProgramExit{254};
    }
    HeadlessHost::WaitForKey(machine);
}

void RecordingHost::Delay(pc::Machine& machine, int delay_ms)
{
    delays_ms.push_back(delay_ms);
    // The callback comes before the base class handles the delay, so it sees the machine just as
    // the program left it.
    if (on_delay) {
        on_delay(machine, delay_ms);
    }
    HeadlessHost::Delay(machine, delay_ms);
}

void RecordingHost::ConsoleText(pc::Machine& machine, std::string_view text)
{
    // The order is the reverse of Delay: the callback sees the machine after the base class has
    // handled the text.
    HeadlessHost::ConsoleText(machine, text);
    if (on_console_text) {
        on_console_text(machine, text);
    }
}

Rig::Rig()
{
    // The machine points at a member of the same Rig, so a copied Rig would still use the first
    // one's host; copying is deleted for that reason.
    machine.host = &host;
}

int Rig::RunProgram()
{
    // Destroys the old Program first; the assignment alone would build the new one while the old
    // one still exists on the same machine.
    program.reset();
    program = std::make_unique<joinform::Program>(machine, std::vector<std::string>{});
    return program->Run();
}

void Rig::StartDirect()
{
    program.reset();
    program = std::make_unique<joinform::Program>(machine, std::vector<std::string>{});
    // Run is not called on this path, so the console has to be started here.
    program->console.InitConsole();
}

TemporaryDirectory::TemporaryDirectory()
{
    // Must be read before the directory changes, since the destructor goes back to it.
    m_previous = std::filesystem::current_path().string();
    std::string pattern =
            (std::filesystem::temp_directory_path() / "joinform-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so pattern holds the real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    m_path = pattern;
    std::filesystem::current_path(m_path);
}

TemporaryDirectory::~TemporaryDirectory()
{
    // Leaves the directory before removing it; the error_code overload keeps a failed removal from
    // throwing out of the destructor.
    std::filesystem::current_path(m_previous);
    std::error_code ignored;
    // Read-only files and directories inside do not stop the removal: the directory is ours.
    std::filesystem::remove_all(m_path, ignored);
}

std::vector<std::string> TemporaryDirectory::Entries() const
{
    std::vector<std::string> names;
    // Names come in no particular order, and subdirectories are not entered.
    for (const auto& entry : std::filesystem::directory_iterator(m_path)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

std::string ReadWholeFile(const std::string& path)
{
    std::string text;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    // A file that can't be opened gives the same empty string as an empty file.
    if (file == nullptr) {
        return text;
    }
    char chunk[4096];
    for (std::size_t got = 0; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
        text.append(chunk, got);
    }
    std::fclose(file);
    return text;
}

Screen Snapshot(const pc::Machine& machine)
{
    return machine.color_text;
}

namespace {

std::size_t Index(int column, int row)
{
    // Column 16 of row 19 is (18 * 80 + 15) * 2 = 2910, with its attribute at 2911. Callers keep
    // to columns 1 to 80 and rows 1 to 25.
    return static_cast<std::size_t>(((row - 1) * 80 + (column - 1)) * 2);
}

char Shown(uint8_t c)
{
    // One printable character per cell keeps the columns of a dump aligned with the hex digits
    // below them.
    return c >= 32 && c < 127 ? static_cast<char>(c) : (c == 0 ? ' ' : '?');
}

} // namespace

uint8_t CharAt(const Screen& screen, int column, int row)
{
    return screen[Index(column, row)];
}

uint8_t AttrAt(const Screen& screen, int column, int row)
{
    return screen[Index(column, row) + 1];
}

void SetCell(Screen& screen, int column, int row, uint8_t character, uint8_t attribute)
{
    screen[Index(column, row)] = character;
    screen[Index(column, row) + 1] = attribute;
}

std::string RowText(const Screen& screen, int row, int from_column, int to_column)
{
    std::string text;
    // Both ends are included, so columns 16 to 31 give 16 characters. A cell holding 0 stays a NUL
    // in the string.
    for (int column = from_column; column <= to_column; ++column) {
        text += static_cast<char>(CharAt(screen, column, row));
    }
    return text;
}

std::string AllText(const Screen& screen)
{
    std::string text;
    for (int row = 1; row <= 25; ++row) {
        text += RowText(screen, row, 1, 80);
    }
    return text;
}

std::string Dump(const Screen& screen)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    for (int row = 1; row <= 25; ++row) {
        char label[8] = {};
        // The label is four characters wide, like "bg  " and "fg  ", so the three lines of a row
        // align.
        std::snprintf(label, sizeof label, "%2d  ", row);
        std::string chars = label;
        std::string backgrounds = "bg  ";
        std::string foregrounds = "fg  ";
        for (int column = 1; column <= 80; ++column) {
            chars += Shown(CharAt(screen, column, row));
            // Attribute 0x7C shows as 7 in the background line and C in the foreground line.
            backgrounds += hex[AttrAt(screen, column, row) >> 4];
            foregrounds += hex[AttrAt(screen, column, row) & 15];
        }
        out += chars + "\n" + backgrounds + "\n" + foregrounds + "\n";
    }
    return out;
}

std::string CompareScreens(const Screen& actual, const Screen& expected)
{
    std::string differences;
    int count = 0;
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            if (CharAt(actual, column, row) == CharAt(expected, column, row) &&
                AttrAt(actual, column, row) == AttrAt(expected, column, row)) {
                continue;
            }
            // Every difference is counted but only the first 20 are listed; the dumps show the
            // rest.
            if (++count <= 20) {
                char line[96] = {};
                std::snprintf(line,
                              sizeof line,
                              "  column %d, row %d: %d in %02X, expected %d in %02X\n",
                              column,
                              row,
                              CharAt(actual, column, row),
                              AttrAt(actual, column, row),
                              CharAt(expected, column, row),
                              AttrAt(expected, column, row));
                differences += line;
            }
        }
    }
    if (count == 0) {
        return {};
    }
    return std::to_string(count) + " cell(s) differ:\n" + differences + "actual screen:\n" +
           Dump(actual) + "expected screen:\n" + Dump(expected);
}

} // namespace joinform_test
