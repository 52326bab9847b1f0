#pragma once

#include <initializer_list>
#include <string>

namespace frontends {

// How many colours the terminal shows: the 16 ANSI colours, the xterm 256-colour palette, or
// 24-bit colour.
enum class ColorMode {
    Ansi16,
    Xterm256,
    Rgb24,
};

// How the terminal's bytes are read: UTF-8, or one byte per character in code page 437, as the
// terminal of a BBS caller on telnet has it.
enum class Charset {
    Utf8,
    Cp437,
};

struct TerminalCaps {
    ColorMode color = ColorMode::Rgb24;
    Charset charset = Charset::Utf8;
    friend bool operator==(const TerminalCaps&, const TerminalCaps&) = default;
};

// What the terminal's environment says. Empty strings stand for unset variables.
struct TerminalEnvironment {
    std::string term;
    std::string term_program;
    std::string colorterm;
    std::string lc_all;
    std::string lc_ctype;
    std::string lang;
    // The user's choice when detection is wrong: "16", "256" or "24bit".
    std::string colors_override;
    // From the terminal description: the RGB or Tc flag, and max_colors (-1 when unknown).
    bool terminfo_rgb = false;
    int terminfo_colors = -1;
};

// Pure: the colour mode and character set for an environment. Colours: the override when it
// is valid; else 24-bit when COLORTERM is "truecolor" or "24bit", TERM ends in "-direct", the
// terminal description has RGB or Tc, or the terminal is kitty (TERM "xterm-kitty") or iTerm2
// (TERM_PROGRAM "iTerm.app"); else 256 when TERM names 256 colours or the description gives at
// least 256; else 16. Characters: the first of LC_ALL, LC_CTYPE and LANG that is set decides;
// UTF-8 when its codeset (the part after the dot, or the whole name when it has none, as in
// "UTF-8") names that encoding, else code page 437: "C", "POSIX", other codesets, and no locale
// at all, which is the C locale.
TerminalCaps DecideTerminalCaps(const TerminalEnvironment& environment);

// The environment of this process, with the terminal description looked up for TERM. The
// override is the first of override_names that is set and not empty.
TerminalEnvironment ReadTerminalEnvironment(std::initializer_list<const char*> override_names = {
                                                    "JOINFORM_COLORS"});

const char* ColorModeName(ColorMode mode);

enum class ColorLayer {
    Foreground,
    Background,
};

// The SGR parameters for one of the 16 ANSI colours (0 to 7 normal, 8 to 15 bright, in ANSI
// order), the one rule of joinform and ripshow's terminal view. A code page 437 terminal is a
// BBS caller's, which follows ANSI.SYS: bold is bright, so a bright foreground is "1;30" to
// "1;37" and a normal one "22;30" to "22;37"; there are no bright backgrounds (without iCE
// colour the bit is blink), so a bright background is sent as its normal colour, "40" to "47".
// A UTF-8 terminal gets the bright codes "90" to "97" and "100" to "107", which do not depend
// on the terminal brightening bold.
std::string Ansi16Parameters(ColorLayer layer, int index, Charset charset);
// The colour index that Ansi16Parameters makes the terminal show.
int Ansi16Shown(ColorLayer layer, int index, Charset charset);

} // namespace frontends
