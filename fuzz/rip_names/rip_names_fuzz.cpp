// Fuzz target: the viewer's handling of names and numbers on arbitrary strings. Each input is
// taken as one string and given to DecodeMegaNum, SplitPath, UpperCase, and the run time's
// name resolution (ResolvePath, GetFileAttributes, FileExists), with checks of what each must
// always give. The input's bytes also pick one of a few fixture files and change the case of
// its letters and its separators: the resolution must then find exactly that file. Last, a
// name that stays inside the scratch directory is given to the viewer as its argument: it must
// end with one of its documented lines and exit codes.

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "../common/fuzz_entry.h"
#include "../common/scratch_dir.h"
#include "dos/dos.h"
#include "headless/headless_host.h"
#include "pc/machine.h"
#include "ripshow/reader.h"
#include "ripshow/ripshow.h"
#include "ripshow/startup.h"

namespace {

constexpr uint16_t AttributeVolume = 0x08;
constexpr uint16_t AttributeDirectory = 0x10;

// Files and directories of the scratch directory, as Linux names with mixed case.
struct Fixture {
    const char* path;
    bool is_directory;
};
constexpr std::array<Fixture, 5> Fixtures = {
        {
         {"RIP/Castle.rip", false},
         {"pics.old/castle.RIP", false},
         {"Sub/Deeper/File.TXT", false},
         {"PICS.RIP", true},
         {"Sub/Deeper", true},
         }
};

void MakeFixtures()
{
    for (const Fixture& fixture : Fixtures) {
        if (fixture.is_directory) {
            std::filesystem::create_directories(fixture.path);
        } else {
            std::filesystem::create_directories(std::filesystem::path(fixture.path).parent_path());
            fuzz_support::WriteWholeFile(fixture.path, "!|c0F\r\n", 7);
        }
    }
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

char AsciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

char FlipCase(char c)
{
    if (c >= 'a' && c <= 'z') {
        return static_cast<char>(c - 32);
    }
    if (c >= 'A' && c <= 'Z') {
        return static_cast<char>(c + 32);
    }
    return c;
}

void CheckMegaNum(std::string_view text)
{
    const uint16_t value = ripshow::DecodeMegaNum(text);
    std::string upper(text);
    for (char& c : upper) {
        c = AsciiUpper(c);
    }
    FUZZ_CHECK(ripshow::DecodeMegaNum(upper) == value);
    if (text.empty()) {
        FUZZ_CHECK(value == 0);
    }
    // Two base-36 digits are 0 to 1295.
    if (text.size() == 2) {
        bool digits = true;
        for (char c : upper) {
            digits = digits && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'));
        }
        if (digits) {
            FUZZ_CHECK(value <= 1295);
        }
    }
}

void CheckSplitPath(std::string_view path)
{
    const ripshow::PathParts parts = ripshow::SplitPath(path);
    // The directory is the path up to its last separator.
    FUZZ_CHECK(path.substr(0, parts.dir.size()) == parts.dir);
    FUZZ_CHECK(parts.dir.empty() || IsSeparator(parts.dir.back()));
    const std::string_view rest = path.substr(parts.dir.size());
    for (char c : rest) {
        FUZZ_CHECK(!IsSeparator(c));
    }
    // Then the name, then nothing, or the last dot and at most three characters after it.
    FUZZ_CHECK(rest.substr(0, parts.name.size()) == parts.name);
    FUZZ_CHECK(parts.ext.size() <= 3);
    if (rest.size() == parts.name.size()) {
        FUZZ_CHECK(parts.ext.empty());
        return;
    }
    FUZZ_CHECK(rest[parts.name.size()] == '.');
    const std::string_view after_dot = rest.substr(parts.name.size() + 1);
    FUZZ_CHECK(after_dot.find('.') == std::string_view::npos);
    FUZZ_CHECK(parts.ext == after_dot.substr(0, 3));
}

void CheckUpperCase(std::string_view text)
{
    const std::string upper = ripshow::UpperCase(text);
    FUZZ_CHECK(upper.size() == text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        FUZZ_CHECK(upper[i] == AsciiUpper(text[i]));
    }
}

void CheckResolution(std::string_view name)
{
    const std::string path = dos::ResolvePath(name);
    FUZZ_CHECK(path.find('\\') == std::string::npos);
    FUZZ_CHECK(path.find('\0') == std::string::npos);
    const std::optional<uint16_t> attributes = dos::RunTime::GetFileAttributes(name);
    const bool exists = ripshow::FileExists(name);
    if (exists) {
        FUZZ_CHECK(attributes.has_value());
        FUZZ_CHECK((*attributes & (AttributeDirectory | AttributeVolume)) == 0);
    }
    if (name.empty()) {
        FUZZ_CHECK(!exists);
    }
}

// A fixture's name with the case of each letter and the kind of each separator chosen by the
// input's bits: the resolution must find that fixture whatever they are.
void CheckFixtureVariant(const uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return;
    }
    const Fixture& fixture = Fixtures[data[0] % Fixtures.size()];
    std::string name = fixture.path;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const std::size_t bit = i + 8;
        const bool set = bit / 8 < size && ((data[bit / 8] >> (bit % 8)) & 1) != 0;
        if (name[i] == '/') {
            name[i] = set ? '\\' : '/';
        } else if (set) {
            name[i] = FlipCase(name[i]);
        }
    }
    FUZZ_CHECK(dos::ResolvePath(name) == fixture.path);
    FUZZ_CHECK(ripshow::FileExists(name) == !fixture.is_directory);
}

bool EndsWith(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool IsRunTimeError(int code)
{
    return (code >= dos::error::FileNotFound && code <= dos::error::InvalidHandle) ||
           (code >= dos::error::DiskReadError && code <= dos::error::FileNotOpenForOutput) ||
           (code >= dos::error::WriteProtected && code <= dos::error::HardwareFailure);
}

// The viewer with the text as its argument. Names that could leave the scratch directory (a
// leading separator, "..", a drive) are left out, so that no file of the system is drawn.
void CheckViewerArgument(std::string_view text)
{
    if (text.find("..") != std::string_view::npos || text.find(':') != std::string_view::npos ||
        (!text.empty() && IsSeparator(text[0]))) {
        return;
    }
    auto machine = std::make_unique<pc::Machine>();
    frontends::HeadlessHost host(frontends::HeadlessHost::EndOfInput::Enter);
    machine->host = &host;
    const int code = ripshow::Run(*machine, {"ripshow", std::string(text)});
    machine->host = nullptr;
    const std::string& out = host.ConsoleOutput();
    switch (code) {
    case 0:
        FUZZ_CHECK(EndsWith(out, std::string(65, ' ') + "\r\n" + std::string(32, ' ') + "\r\n"));
        break;
    case 252:
        FUZZ_CHECK(out == "Error: Invalid filename specified on the Command Line.\r\n");
        break;
    case 255:
        FUZZ_CHECK(out.starts_with("Error: "));
        FUZZ_CHECK(EndsWith(out, " does not exist.\r\n"));
        break;
    default:
        FUZZ_CHECK(IsRunTimeError(code));
        FUZZ_CHECK(out.starts_with("Runtime error "));
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const fuzz_support::ScratchDirScope in_scratch;
    static const bool made = [] {
        MakeFixtures();
        return true;
    }();
    (void)made;
    // Names of short strings: at most 255 characters.
    const std::string_view text(reinterpret_cast<const char*>(data), size < 255 ? size : 255);
    CheckMegaNum(text);
    CheckMegaNum(text.substr(0, 2));
    CheckSplitPath(text);
    CheckUpperCase(text);
    CheckResolution(text);
    CheckFixtureVariant(data, size);
    CheckViewerArgument(text);
    return 0;
}
