// Fuzz target: the application generator driven by a random key sequence. Each input byte is one
// key at one key wait of the program (see KeyFeed); when the bytes run out, the next key wait
// presses Ctrl-Break. After every run the target checks that the program ended in one of its
// documented ways and that the application file, if any, has the layout of its role: whole
// when the program closed it, a correct beginning when Ctrl-Break or a run-time error left it
// unclosed.

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "../common/fuzz_entry.h"
#include "../common/scratch_dir.h"
#include "application_layout.h"
#include "dos/dos.h"
#include "headless/headless_host.h"
#include "joinform/joinform.h"
#include "pc/keyboard.h"
#include "pc/machine.h"

namespace {

constexpr int ExitNormal = 0;
constexpr int ExitBreak = 255;
// Keys of one run; longer inputs are cut, since a whole questionnaire takes a few hundred.
constexpr std::size_t MaxKeys = 8192;
constexpr uint8_t CtrlBreakByte = 0xFF;

// The keys that the program's menus and editors treat specially, for the bytes 0xF0 to 0xFE.
constexpr std::array<pc::KeyStroke, 15> ExtendedKeys = {
        pc::ExtendedKey(pc::scan::Up),
        pc::ExtendedKey(pc::scan::Down),
        pc::ExtendedKey(pc::scan::Left),
        pc::ExtendedKey(pc::scan::Right),
        pc::ExtendedKey(pc::scan::Home),
        pc::ExtendedKey(pc::scan::End),
        pc::ExtendedKey(pc::scan::PageUp),
        pc::ExtendedKey(pc::scan::PageDown),
        pc::ExtendedKey(pc::scan::Insert),
        pc::ExtendedKey(pc::scan::Delete),
        pc::ExtendedKey(pc::scan::F1),
        pc::ExtendedKey(pc::scan::F11),
        pc::KeyStroke{ 0, 0x2D}, // Alt-X
        pc::KeyStroke{13, 0x1C}, // Enter
        pc::KeyStroke{27, 0x01}, // Esc
};

// Bytes 0 to 0xEF are the characters of a US keyboard (those above 127 typed with Alt and the
// keypad), 0xF0 to 0xFE the keys above, 0xFF a Ctrl-Break.
struct KeyFeed {
    const uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t next = 0;

    void OnKeyWait(pc::Machine& machine)
    {
        if (next >= size) {
            // End of input is a Ctrl-Break. A reader that takes it as the empty key (the comment
            // box reads through the BIOS) leaves it to the console's next write, which a person
            // would cause with the next key; one plain key stands for that.
            if (machine.keyboard.BreakPending()) {
                machine.keyboard.Push(pc::KeyForCharacter('x'));
            } else {
                machine.keyboard.PressCtrlBreak();
            }
            return;
        }
        const uint8_t byte = data[next++];
        if (byte == CtrlBreakByte) {
            machine.keyboard.PressCtrlBreak();
        } else if (byte >= 0xF0) {
            machine.keyboard.Push(ExtendedKeys[static_cast<std::size_t>(byte - 0xF0)]);
        } else {
            machine.keyboard.Push(pc::KeyForCharacter(byte));
        }
    }
};

bool IsRunTimeError(int code)
{
    switch (code) {
    case dos::error::PathNotFound:
    case dos::error::TooManyOpenFiles:
    case dos::error::AccessDenied:
    case dos::error::DiskWriteError:
    case dos::error::WriteProtected:
    case dos::error::DriveNotReady:
    case dos::error::DeviceWriteFault:
    case dos::error::HardwareFailure: return true;
    default: return false;
    }
}

// The characters of the text screen, row after row.
std::string ScreenText(const pc::Machine& machine)
{
    std::string text;
    const auto& memory = machine.color_text;
    for (std::size_t i = 0; i < memory.size(); i += 2) {
        text.push_back(static_cast<char>(memory[i]));
    }
    return text;
}

std::string ReadFile(const std::filesystem::path& path)
{
    // Read in blocks: a string built from istreambuf_iterators makes GCC see a null stream
    // buffer dereferenced on a path where the buffer reports a character and then the end.
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    char block[4096];
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        bytes.append(block, static_cast<std::size_t>(in.gcount()));
    }
    return bytes;
}

void Report(int code, int role, const std::string& problem)
{
    std::fprintf(stderr, "exit code %d, role %d: %s\n", code, role, problem.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const fuzz_support::ScratchDirScope in_scratch;
    fuzz_support::EmptyScratchDir();

    KeyFeed feed{data, size < MaxKeys ? size : MaxKeys, 0};
    auto machine = std::make_unique<pc::Machine>();
    frontends::HeadlessHost host(frontends::HeadlessHost::EndOfInput::CtrlBreak);
    host.on_key_wait = [&feed](pc::Machine& m) { feed.OnKeyWait(m); };
    machine->host = &host;
    const int code = joinform::Run(*machine, {"joinform"});
    machine->host = nullptr;

    const bool error_end = IsRunTimeError(code);
    FUZZ_CHECK(code == ExitNormal || code == ExitBreak || error_end);
    if (error_end) {
        FUZZ_CHECK(ScreenText(*machine).find("Runtime error ") != std::string::npos);
    }

    // At most one application file, named for its role, and nothing else in the directory.
    int role_found = 0;
    std::error_code ignored;
    for (const auto& entry :
         std::filesystem::directory_iterator(fuzz_support::ScratchDir(), ignored)) {
        const std::string name = entry.path().filename().string();
        int role = 0;
        for (int r = 1; r <= 6; ++r) {
            if (name == fuzz_support::ApplicationFileName(r)) {
                role = r;
            }
        }
        if (role == 0 || role_found != 0) {
            Report(code, role, "unexpected file " + name);
        }
        FUZZ_CHECK(role != 0);
        FUZZ_CHECK(role_found == 0);
        role_found = role;
    }
    std::string bytes;
    if (role_found != 0) {
        bytes = ReadFile(std::filesystem::path(fuzz_support::ScratchDir()) /
                         std::string(fuzz_support::ApplicationFileName(role_found)));
    }
    if (fuzz_support::Verbose()) {
        std::fprintf(stderr,
                     "exit code %d, application file of role %d, %zu bytes\n",
                     code,
                     role_found,
                     bytes.size());
    }
    if (role_found == 0) {
        return 0;
    }
    const std::string whole = fuzz_support::CheckApplicationFile(role_found, bytes, false);
    if (code == ExitNormal) {
        // The program ends normally only from the menu (no file) or after closing the file.
        if (!whole.empty()) {
            Report(code, role_found, whole);
        }
        FUZZ_CHECK(whole.empty());
        return 0;
    }
    if (whole.empty()) {
        return 0;
    }
    const std::string partial = fuzz_support::CheckApplicationFile(role_found, bytes, true);
    if (!partial.empty()) {
        Report(code, role_found, partial);
    }
    FUZZ_CHECK(partial.empty());
    return 0;
}
