/*
 * Works out what a terminal can show from environment variables and its terminfo entry, and builds
 * SGR colour parameters to match. ReadTerminalEnvironment does the lookups in the process and the
 * terminfo database; DecideTerminalCaps then works only on the struct it is given, so the same
 * input gives the same result. Ansi16Parameters takes its colour from Ansi16Shown, which keeps the
 * codes sent and the colour reported as shown in step.
 */
#include "terminal_caps.h"

#include <cstdio>
#include <cstdlib>

#include <curses.h>
#include <term.h>

namespace frontends {

namespace {

// Changes ASCII letters only, whatever the C locale; bytes of multi-byte characters pass through
// unchanged.
std::string Lower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + 32);
        }
    }
    return text;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    // The size test must come first: for a shorter text the subtraction would wrap and compare
    // would throw std::out_of_range.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A locale name of the form language_TERRITORY.codeset@modifier names UTF-8 in its codeset; a
// name of a codeset alone ("UTF-8", as macOS sets LC_CTYPE and ssh passes it on) is its own.
bool NamesUtf8(const std::string& locale)
{
    const std::string lower = Lower(locale);
    const std::size_t dot = lower.find('.');
    const std::size_t start = dot == std::string::npos ? 0 : dot + 1;
    // For "de_DE.UTF-8@euro" the codeset starts at 6 and the "@" is at 11, so the five characters
    // "utf-8" are compared.
    const std::size_t at = lower.find('@', start);
    const std::string codeset =
            lower.substr(start, at == std::string::npos ? std::string::npos : at - start);
    return codeset == "utf-8" || codeset == "utf8";
}

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    // A std::string must not be built from a null pointer; an unset variable therefore reads the
    // same as an empty one.
    return value == nullptr ? std::string() : std::string(value);
}

} // namespace

TerminalCaps DecideTerminalCaps(const TerminalEnvironment& environment)
{
    TerminalCaps caps;
    const std::string colors = Lower(environment.colors_override);
    const std::string colorterm = Lower(environment.colorterm);
    const std::string term = Lower(environment.term);
    if (colors == "16") {
        caps.color = ColorMode::Ansi16;
    } else if (colors == "256") {
        caps.color = ColorMode::Xterm256;
    } else if (colors == "24bit" || colors == "truecolor") {
        caps.color = ColorMode::Rgb24;
    } else if (colorterm == "truecolor" || colorterm == "24bit" || EndsWith(term, "-direct") ||
               environment.terminfo_rgb || term == "xterm-kitty" ||
               environment.term_program == "iTerm.app") {
        caps.color = ColorMode::Rgb24;
    } else if (term.find("256col") != std::string::npos || environment.terminfo_colors >= 256) {
        caps.color = ColorMode::Xterm256;
    } else {
        caps.color = ColorMode::Ansi16;
    }

    // The first non-empty name decides alone: LC_ALL "C" gives code page 437 even when LANG names
    // UTF-8.
    const std::string* locale = &environment.lang;
    if (!environment.lc_all.empty()) {
        locale = &environment.lc_all;
    } else if (!environment.lc_ctype.empty()) {
        locale = &environment.lc_ctype;
    }
    caps.charset = NamesUtf8(*locale) ? Charset::Utf8 : Charset::Cp437;
    return caps;
}

TerminalEnvironment ReadTerminalEnvironment(std::initializer_list<const char*> override_names)
{
    TerminalEnvironment environment;
    environment.term = Variable("TERM");
    environment.term_program = Variable("TERM_PROGRAM");
    environment.colorterm = Variable("COLORTERM");
    environment.lc_all = Variable("LC_ALL");
    environment.lc_ctype = Variable("LC_CTYPE");
    environment.lang = Variable("LANG");
    for (const char* name : override_names) {
        environment.colors_override = Variable(name);
        if (!environment.colors_override.empty()) {
            break;
        }
    }
    if (!environment.term.empty()) {
        // The description is only read; the terminal itself is not touched (fd -1).
        int error = 0;
        // With an error pointer, setupterm returns ERR for an unknown terminal instead of printing
        // a message and ending the process; the defaults then stay.
        if (setupterm(environment.term.c_str(), -1, &error) == OK) {
            // tigetflag can return -1 as well as 0, so only a positive result counts.
            environment.terminfo_rgb = tigetflag("RGB") > 0 || tigetflag("Tc") > 0;
            environment.terminfo_colors = tigetnum("colors");
            del_curterm(cur_term);
        }
    }
    return environment;
}

int Ansi16Shown(ColorLayer layer, int index, Charset charset)
{
    const int colour = index & 15;
    return layer == ColorLayer::Background && charset == Charset::Cp437 ? colour & 7 : colour;
}

std::string Ansi16Parameters(ColorLayer layer, int index, Charset charset)
{
    const int colour = Ansi16Shown(layer, index, charset);
    const bool bright = colour >= 8;
    char text[16];
    if (layer == ColorLayer::Background) {
        std::snprintf(text, sizeof text, "%d", (bright ? 100 : 40) + colour % 8);
    } else if (charset == Charset::Cp437) {
        // Bold stays in force until it is reset, so a normal colour needs "22": index 12 gives
        // "1;34", and index 4 after it "22;34".
        std::snprintf(text, sizeof text, "%s;%d", bright ? "1" : "22", 30 + colour % 8);
    } else {
        std::snprintf(text, sizeof text, "%d", (bright ? 90 : 30) + colour % 8);
    }
    return text;
}

const char* ColorModeName(ColorMode mode)
{
    switch (mode) {
    case ColorMode::Ansi16: return "16";
    case ColorMode::Xterm256: return "256";
    case ColorMode::Rgb24: return "24bit";
    }
    return "?";
}

} // namespace frontends
