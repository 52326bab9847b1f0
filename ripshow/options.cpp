/*
 * Turns the words after the picture name into the settings of one run. ParseViewerOptions walks
 * them in order, splits each "--" word into a name and a value, and gives numbers, sizes and
 * terminal names to small parsers that accept the whole text or refuse it. The first error ends
 * the walk, while an unknown option only adds a warning, so a caller has to look at error before
 * it uses options. ParseWorkLimit can also be called on its own.
 */
#include "options.h"

#include <charconv>

namespace ripshow {

namespace {

// from_chars accepts no leading space or plus sign and stops at the first character that is not a
// digit, so the test rest == end refuses "96k". A number too large for long comes back as an
// error. value may have been written even when the result is false, as it is for "0".
bool ParsePositive(const std::string& text, long& value)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto [rest, error] = std::from_chars(begin, end, value);
    return error == std::errc() && rest == end && value > 0;
}

// "COLSxROWS", both at least 1 and at most 10000.
bool ParseCells(const std::string& text, int& columns, int& rows)
{
    // The split is at the first cross, so "80x25x3" leaves "25x3" for the rows and is refused
    // there.
    const std::size_t cross = text.find_first_of("xX");
    if (cross == std::string::npos) {
        return false;
    }
    long c = 0;
    long r = 0;
    if (!ParsePositive(text.substr(0, cross), c) || !ParsePositive(text.substr(cross + 1), r) ||
        c > 10000 || r > 10000) {
        return false;
    }
    // Both results are stored only once both numbers are good, so a refused size leaves the
    // caller's values unchanged.
    columns = static_cast<int>(c);
    rows = static_cast<int>(r);
    return true;
}

std::optional<TerminalOutput> TerminalOutputNamed(const std::string& name)
{
    if (name == "auto") {
        return TerminalOutput::Auto;
    }
    if (name == "kitty") {
        return TerminalOutput::Kitty;
    }
    if (name == "sixel" || name == "sixels") {
        return TerminalOutput::Sixel;
    }
    if (name == "iterm" || name == "iterm2") {
        return TerminalOutput::Iterm;
    }
    if (name == "symbols") {
        return TerminalOutput::Symbols;
    }
    return std::nullopt;
}

} // namespace

std::optional<uint64_t> ParseWorkLimit(const std::string& text)
{
    uint64_t value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    // The empty test has to come first, because front() of an empty string is undefined.
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return std::nullopt;
    }
    const auto [rest, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || rest != end || value < 1 || value > MaxWorkLimit) {
        return std::nullopt;
    }
    return value;
}

ParsedViewerOptions ParseViewerOptions(const std::vector<std::string>& arguments, std::size_t first)
{
    ParsedViewerOptions parsed;
    ViewerOptions& options = parsed.options;
    for (std::size_t i = first; i < arguments.size() && !parsed.error; ++i) {
        const std::string& word = arguments[i];
        if (word.rfind("--", 0) != 0) {
            continue;
        }
        std::string name = word;
        std::optional<std::string> value;
        // Only the first equals sign splits the word: "--icon-dir=a=b" gives the value "a=b".
        const std::size_t equals = word.find('=');
        if (equals != std::string::npos) {
            name = word.substr(0, equals);
            value = word.substr(equals + 1);
        }
        const bool takes_value = name == "--icon-dir" || name == "--terminal" || name == "--size" ||
                                 name == "--baud" || name == "--max-work";
        // Without an equals sign the next word is the value, whatever it looks like: in "--baud
        // --complete" the second word is taken as the rate and refused. Advancing i keeps that
        // word from being read again as an option.
        if (takes_value && !value) {
            if (i + 1 >= arguments.size()) {
                parsed.error = name + " needs a value";
                break;
            }
            value = arguments[++i];
        }
        // "--complete=yes" has a value, so it falls through to the warning in the last branch. The
        // branches between can use *value without a test, since the step above has filled it for
        // every name that takes one.
        if (name == "--complete" && !value) {
            options.render.command_set = CommandSet::Complete;
        } else if (name == "--icon-dir") {
            // "--icon-dir=" is one way to get here with an empty value.
            if (value->empty()) {
                parsed.error = "--icon-dir needs a folder";
            }
            options.render.icon_dir = *value;
        } else if (name == "--terminal") {
            const std::optional<TerminalOutput> output = TerminalOutputNamed(*value);
            if (!output) {
                parsed.error = "--terminal takes kitty, sixel, iterm, symbols or auto, not \"" +
                               *value + "\"";
            } else {
                options.terminal = *output;
            }
        } else if (name == "--size") {
            if (!ParseCells(*value, options.terminal_columns, options.terminal_rows)) {
                parsed.error = "--size takes COLSxROWS, for example 80x25, not \"" + *value + "\"";
            }
        } else if (name == "--baud") {
            // The number is already in options.baud when its upper bound is tested; a rate that is
            // too high also sets error, which ends the loop.
            if (!ParsePositive(*value, options.baud) || options.baud > 100'000'000) {
                parsed.error =
                        "--baud takes bits per second, for example 14400, not \"" + *value + "\"";
            }
        } else if (name == "--max-work") {
            const std::optional<uint64_t> limit = ParseWorkLimit(*value);
            if (!limit) {
                parsed.error = "--max-work takes a number of work units from 1 to " +
                               std::to_string(MaxWorkLimit) + ", not \"" + *value + "\"";
            } else {
                options.render.max_work = *limit;
            }
        } else {
            parsed.warnings.push_back("ignoring unknown option " + word);
        }
    }
    return parsed;
}

// Printed alone for help and straight after the message for a bad command line, so it has to end
// with a newline. The --max-work default is spelled out in the text and does not follow a change
// of the setting.
const char ViewerUsage[] =
        "usage: ripshow PICTURE [--complete] [--icon-dir DIR] [--baud N] [--max-work N]\n"
        "               [--terminal=auto|kitty|sixel|iterm|symbols] [--size COLSxROWS]\n"
        "       ripshow -h | --help | --version\n"
        "\n"
        "Shows the RIPscrip picture PICTURE on the 640 x 350, 16-colour screen: in a window when\n"
        "a display is there, else in the terminal. A bare name is looked for as NAME.RIP in the\n"
        "RIP folder beside the program, whatever its case on disk.\n"
        "\n"
        "The options come after the picture name, as in: ripshow demo --baud 9600\n"
        "\n"
        "  --complete         draw every RIPscrip 1.54 command (buttons, polylines, text window,\n"
        "                     icons); by default only the viewer's own command set is drawn\n"
        "  --icon-dir DIR     look for icons in DIR after the picture's own folder\n"
        "  --baud N           draw the picture as fast as it arrived over an N bit/s modem\n"
        "  --max-work N       stop drawing once the picture has made N units of work (bytes\n"
        "                     read and pixels drawn; default 280000000) and show what was drawn\n"
        "  --terminal=KIND    force the terminal picture protocol\n"
        "  --size COLSxROWS   size of the terminal picture in character cells\n";

} // namespace ripshow
