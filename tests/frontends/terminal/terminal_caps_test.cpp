/*
 * Tests how the colour mode and character set of a terminal are chosen, in two halves. The first
 * feeds hand-built environments to DecideTerminalCaps, so its table does not depend on the machine
 * it runs on. The second sets real process variables and checks what ReadTerminalEnvironment
 * gathers from them and from the terminal descriptions installed on the system. Those tests change
 * state shared by the whole process, so each change is held by a scoped object that undoes it at
 * the end of its block.
 */
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/terminal_caps.h"

namespace {

using frontends::Charset;
using frontends::ColorMode;
using frontends::DecideTerminalCaps;
using frontends::TerminalEnvironment;

// An environment from "NAME=value" words: TERM, TERM_PROGRAM, COLORTERM, LC_ALL, LC_CTYPE and
// LANG as the process has them, COLORS for the override, and the terminal description's "RGB"
// flag and "colors=N".
TerminalEnvironment Environment(std::initializer_list<const char*> words)
{
    // Fields that no word names keep their defaults, so Environment({}) stands for a process with
    // none of these set.
    TerminalEnvironment e;
    for (const std::string word : words) {
        // Split at the first equals sign, so a value may hold more of them. A bare word such as
        // "RGB" has none: npos makes the name the whole word, and the value is set to empty.
        const std::size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : word.substr(equals + 1);
        if (name == "TERM") {
            e.term = value;
        } else if (name == "TERM_PROGRAM") {
            e.term_program = value;
        } else if (name == "COLORTERM") {
            e.colorterm = value;
        } else if (name == "LC_ALL") {
            e.lc_all = value;
        } else if (name == "LC_CTYPE") {
            e.lc_ctype = value;
        } else if (name == "LANG") {
            e.lang = value;
        } else if (name == "COLORS") {
            e.colors_override = value;
        } else if (name == "RGB") {
            // The flag counts by being present; a value after it would be ignored.
            e.terminfo_rgb = true;
        } else if (name == "colors") {
            // std::stoi throws on text that does not start with a number, so "colors=" needs its
            // digits.
            e.terminfo_colors = std::stoi(value);
        } else {
            // Catches a misspelt name in the table, which would otherwise test a different
            // environment from the one written. ADD_FAILURE records the failure and goes on, and
            // unlike FAIL it can be used in a function that returns a value.
            ADD_FAILURE() << "unknown word " << word;
        }
    }
    return e;
}

// Gives the character set as text, so that a failed comparison prints a name.
const char* CharsetName(Charset charset)
{
    return charset == Charset::Utf8 ? "UTF-8" : "CP437";
}

TEST(TerminalCaps, ChosenFromTermColortermLocaleAndOverride)
{
    // One row of the table: the environment and the two answers expected from it. Colour and
    // character set are checked separately, as in the row with TERM=linux, COLORTERM=truecolor,
    // COLORS=256 and LANG=C: the override sets the colour to Xterm256, while the locale alone
    // gives Cp437.
    struct Case {
        TerminalEnvironment environment;
        ColorMode color;
        Charset charset;
    };
    // clang-format off
    const Case cases[] = {
        // 24-bit colour: COLORTERM, the description's RGB or Tc, a -direct entry, kitty, iTerm2.
        {Environment({"TERM=xterm-256color", "COLORTERM=truecolor", "LANG=en_US.UTF-8"}), ColorMode::Rgb24, Charset::Utf8},
        {Environment({"TERM=xterm", "COLORTERM=24bit", "LANG=de_DE.utf8"}), ColorMode::Rgb24, Charset::Utf8},
        {Environment({"TERM=xterm", "COLORTERM=TrueColor", "LANG=C.UTF-8"}), ColorMode::Rgb24, Charset::Utf8},
        {Environment({"TERM=xterm", "RGB", "colors=8", "LANG=C.UTF-8"}), ColorMode::Rgb24, Charset::Utf8},
        {Environment({"TERM=xterm-direct", "LANG=C.UTF-8"}), ColorMode::Rgb24, Charset::Utf8},
        {Environment({"TERM=xterm-kitty", "LANG=C.UTF-8"}), ColorMode::Rgb24, Charset::Utf8},
        {Environment({"TERM=xterm-256color", "TERM_PROGRAM=iTerm.app", "LANG=C.UTF-8"}), ColorMode::Rgb24, Charset::Utf8},
        // 256 colours: the name, or a description with at least 256.
        {Environment({"TERM=xterm-256color", "LANG=C.UTF-8"}), ColorMode::Xterm256, Charset::Utf8},
        {Environment({"TERM=tmux-256color", "COLORTERM=yes", "LANG=C.UTF-8"}), ColorMode::Xterm256, Charset::Utf8},
        {Environment({"TERM=screen-256color", "LANG=C.UTF-8"}), ColorMode::Xterm256, Charset::Utf8},
        {Environment({"TERM=screen", "colors=256", "LANG=C.UTF-8"}), ColorMode::Xterm256, Charset::Utf8},
        // 16 colours for the rest.
        {Environment({"TERM=xterm", "LANG=C.UTF-8"}), ColorMode::Ansi16, Charset::Utf8},
        {Environment({"TERM=linux", "colors=8", "LANG=C"}), ColorMode::Ansi16, Charset::Cp437},
        {Environment({"TERM=vt100"}), ColorMode::Ansi16, Charset::Cp437},
        {Environment({"TERM=ansi", "LANG=en_US.ISO-8859-1"}), ColorMode::Ansi16, Charset::Cp437},
        {Environment({}), ColorMode::Ansi16, Charset::Cp437},
        // The character set: LC_ALL before LC_CTYPE before LANG, an empty one counting as not
        // set; UTF-8 only when the codeset says so; no locale at all is the C locale.
        {Environment({"LANG=POSIX"}), ColorMode::Ansi16, Charset::Cp437},
        {Environment({"TERM=xterm-256color", "LC_ALL=C", "LANG=en_US.UTF-8"}), ColorMode::Xterm256, Charset::Cp437},
        {Environment({"TERM=xterm-256color", "LC_CTYPE=en_GB.UTF-8", "LANG=C"}), ColorMode::Xterm256, Charset::Utf8},
        {Environment({"LC_ALL=", "LANG=C"}), ColorMode::Ansi16, Charset::Cp437},
        {Environment({"LC_ALL=", "LANG=C.UTF-8"}), ColorMode::Ansi16, Charset::Utf8},
        {Environment({"TERM=xterm", "LANG=UTF-8"}), ColorMode::Ansi16, Charset::Utf8},
        {Environment({"TERM=xterm", "LANG=sr_RS.UTF-8@latin"}), ColorMode::Ansi16, Charset::Utf8},
        {Environment({"TERM=xterm", "LANG=en_US.utf8x"}), ColorMode::Ansi16, Charset::Cp437},
        {Environment({"TERM=xterm", "LANG=de_DE@euro"}), ColorMode::Ansi16, Charset::Cp437},
        // The override wins either way; one that means nothing is passed over.
        {Environment({"TERM=xterm-256color", "COLORTERM=truecolor", "COLORS=16", "LANG=C.UTF-8"}), ColorMode::Ansi16, Charset::Utf8},
        {Environment({"TERM=linux", "COLORTERM=truecolor", "COLORS=256", "LANG=C"}), ColorMode::Xterm256, Charset::Cp437},
        {Environment({"TERM=xterm", "COLORS=256"}), ColorMode::Xterm256, Charset::Cp437},
        {Environment({"TERM=vt100", "COLORS=24bit", "LANG=C"}), ColorMode::Rgb24, Charset::Cp437},
        {Environment({"TERM=linux", "COLORS=truecolor"}), ColorMode::Rgb24, Charset::Cp437},
        {Environment({"TERM=linux", "COLORS=lots", "LANG=C"}), ColorMode::Ansi16, Charset::Cp437},
        {Environment({"TERM=xterm-256color", "COLORS=lots"}), ColorMode::Xterm256, Charset::Cp437},
    };
    // clang-format on
    for (const Case& c : cases) {
        const frontends::TerminalCaps caps = DecideTerminalCaps(c.environment);
        const TerminalEnvironment& e = c.environment;
        // The rows have no names, so the trace spells out the whole environment to show which one
        // failed. It lasts until the end of the loop's pass and covers both checks below.
        SCOPED_TRACE("TERM=" + e.term + " TERM_PROGRAM=" + e.term_program +
                     " COLORTERM=" + e.colorterm + " LC_ALL=" + e.lc_all +
                     " LC_CTYPE=" + e.lc_ctype + " LANG=" + e.lang +
                     " override=" + e.colors_override + " RGB=" + std::to_string(e.terminfo_rgb) +
                     " colors=" + std::to_string(e.terminfo_colors));
        // Compared as strings, by content and not by pointer. EXPECT and not ASSERT, so one wrong
        // row does not hide the rows after it.
        EXPECT_STREQ(frontends::ColorModeName(caps.color), frontends::ColorModeName(c.color));
        EXPECT_STREQ(CharsetName(caps.charset), CharsetName(c.charset));
    }
}

// Sets or clears variables for one test and puts back what was there.
class ScopedVariables {
public:
    // A null value clears the variable, while an empty string sets it to empty. Name each variable
    // once in a list: the destructor restores in the order of saving, so the last value saved for
    // a name is the one that stays.
    ScopedVariables(std::initializer_list<std::pair<const char*, const char*>> values)
    {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name);
            // Saved before the change, and copied into a string because a later setenv or unsetenv
            // may invalidate the pointer from getenv. nullopt records "was not set", which the
            // destructor must tell apart from "was empty".
            m_saved.push_back(
                    {name, old == nullptr ? std::nullopt : std::optional(std::string(old))});
            if (value == nullptr) {
                ::unsetenv(name);
            } else {
                ::setenv(name, value, 1);
            }
        }
    }
    ~ScopedVariables()
    {
        // Variables that did not exist before are removed again, not left behind as empty ones.
        for (const auto& [name, value] : m_saved) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// The names passed in are tried in order, and with no argument JOINFORM_COLORS is the one read.
// Each block has its own variables, restored at its closing brace before the next block sets
// others.
TEST(TerminalCaps, OverrideReadFromTheFirstNamedVariableThatIsSet)
{
    {
        ScopedVariables set({
                { "RIPSHOW_COLORS",  "16"},
                {"JOINFORM_COLORS", "256"}
        });
        // Both variables are set, so the order of the names decides: "16" comes from the first.
        EXPECT_EQ(frontends::ReadTerminalEnvironment({"RIPSHOW_COLORS", "JOINFORM_COLORS"})
                          .colors_override,
                  "16");
        EXPECT_EQ(frontends::ReadTerminalEnvironment().colors_override, "256");
    }
    {
        ScopedVariables set({
                { "RIPSHOW_COLORS",      ""},
                {"JOINFORM_COLORS", "24bit"}
        });
        // The first variable exists but is empty, which counts as not set, so the second supplies
        // "24bit".
        EXPECT_EQ(frontends::ReadTerminalEnvironment({"RIPSHOW_COLORS", "JOINFORM_COLORS"})
                          .colors_override,
                  "24bit");
    }
    {
        // JOINFORM_COLORS is cleared explicitly, so a setting in the tester's own shell cannot
        // reach the check.
        ScopedVariables set({
                { "RIPSHOW_COLORS",    "16"},
                {"JOINFORM_COLORS", nullptr}
        });
        // RIPSHOW_COLORS still holds "16" here, but it is not read unless the caller names it.
        EXPECT_EQ(frontends::ReadTerminalEnvironment().colors_override, "");
    }
}

// TERMINFO is cleared because it can point the lookup at another directory of descriptions, whose
// entries might differ from the standard ones.
TEST(TerminalCaps, TerminalDescriptionLookedUpForTerm)
{
    // The descriptions of ncurses-base, which every system with ncurses has.
    ScopedVariables set({
            {    "TERM", "xterm-256color"},
            {"TERMINFO",          nullptr}
    });
    const TerminalEnvironment xterm = frontends::ReadTerminalEnvironment();
    EXPECT_EQ(xterm.terminfo_colors, 256);
    // Laid over the first object, which stays alive. Destruction runs in reverse, so TERM goes
    // back to xterm-256color first and then to its value from before the test.
    ScopedVariables linux_console({
            {"TERM", "linux"}
    });
    // A second read in the same process must follow the new TERM: 8 colours now, where a result
    // kept from the first lookup would still say 256.
    const TerminalEnvironment console = frontends::ReadTerminalEnvironment();
    EXPECT_EQ(console.terminfo_colors, 8);
    EXPECT_FALSE(console.terminfo_rgb);
}

} // namespace
