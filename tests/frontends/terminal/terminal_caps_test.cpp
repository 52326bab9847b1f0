#include <gtest/gtest.h>

#include "terminal/terminal_caps.h"

namespace {

using frontends::Charset;
using frontends::ColorMode;
using frontends::DecideTerminalCaps;
using frontends::TerminalEnvironment;

TEST(TerminalCaps, ChosenFromTermColortermLocaleAndOverride)
{
    struct Case {
        const char* name;
        TerminalEnvironment environment;
        ColorMode color;
        Charset charset;
    };
    auto env = [](std::string term,
                  std::string colorterm,
                  std::string lc_all,
                  std::string lc_ctype,
                  std::string lang,
                  std::string colors = {},
                  bool terminfo_rgb = false,
                  int terminfo_colors = -1) {
        TerminalEnvironment e;
        e.term = std::move(term);
        e.colorterm = std::move(colorterm);
        e.lc_all = std::move(lc_all);
        e.lc_ctype = std::move(lc_ctype);
        e.lang = std::move(lang);
        e.colors_override = std::move(colors);
        e.terminfo_rgb = terminfo_rgb;
        e.terminfo_colors = terminfo_colors;
        return e;
    };
    // clang-format off
    const Case cases[] = {
            {"xterm-256color with truecolor", env("xterm-256color", "truecolor", "", "", "en_US.UTF-8"),
             ColorMode::Rgb24, Charset::Utf8},
            {"COLORTERM=24bit", env("xterm", "24bit", "", "", "de_DE.utf8"), ColorMode::Rgb24,
             Charset::Utf8},
            {"xterm-256color alone", env("xterm-256color", "", "", "", "C.UTF-8"),
             ColorMode::Xterm256, Charset::Utf8},
            {"tmux-256color", env("tmux-256color", "", "", "", "C.UTF-8"), ColorMode::Xterm256,
             Charset::Utf8},
            {"terminfo says 256", env("screen", "", "", "", "C.UTF-8", "", false, 256),
             ColorMode::Xterm256, Charset::Utf8},
            {"terminfo RGB flag", env("xterm", "", "", "", "C.UTF-8", "", true, 8),
             ColorMode::Rgb24, Charset::Utf8},
            {"xterm-direct", env("xterm-direct", "", "", "", "C.UTF-8"), ColorMode::Rgb24,
             Charset::Utf8},
            {"Linux console, C locale", env("linux", "", "", "", "C", "", false, 8),
             ColorMode::Ansi16, Charset::Cp437},
            {"vt100, no locale at all", env("vt100", "", "", "", ""), ColorMode::Ansi16,
             Charset::Cp437},
            {"ansi BBS terminal, Latin-1", env("ansi", "", "", "", "en_US.ISO-8859-1"),
             ColorMode::Ansi16, Charset::Cp437},
            {"LC_ALL wins over LANG", env("xterm-256color", "", "C", "", "en_US.UTF-8"),
             ColorMode::Xterm256, Charset::Cp437},
            {"LC_CTYPE wins over LANG", env("xterm-256color", "", "", "en_GB.UTF-8", "C"),
             ColorMode::Xterm256, Charset::Utf8},
            {"UTF-8 in the codeset only", env("xterm", "", "", "", "UTF-8"), ColorMode::Ansi16,
             Charset::Cp437},
            {"locale with modifier", env("xterm", "", "", "", "sr_RS.UTF-8@latin"),
             ColorMode::Ansi16, Charset::Utf8},
            {"override 16", env("xterm-256color", "truecolor", "", "", "C.UTF-8", "16"),
             ColorMode::Ansi16, Charset::Utf8},
            {"override 256", env("linux", "truecolor", "", "", "C", "256"), ColorMode::Xterm256,
             Charset::Cp437},
            {"override 24bit", env("vt100", "", "", "", "C", "24bit"), ColorMode::Rgb24,
             Charset::Cp437},
            {"unknown override ignored", env("linux", "", "", "", "C", "lots"), ColorMode::Ansi16,
             Charset::Cp437},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const frontends::TerminalCaps caps = DecideTerminalCaps(c.environment);
        EXPECT_EQ(frontends::ColorModeName(caps.color), frontends::ColorModeName(c.color));
        EXPECT_EQ(caps.charset == Charset::Utf8, c.charset == Charset::Utf8);
    }
}

} // namespace
