/*
 * Turns the argument words into a Settings and an Action, or into one error sentence. A single
 * pass over the words sets options and collects the names; what the names mean, and which options
 * exclude each other, is decided only after the pass, because options may follow the names they
 * affect. Help and version leave before those checks, --info has its own shorter set, and the rest
 * splits into the -o form, where each name is an input, and the two-name form. The number readers
 * return nothing for text they refuse, and the caller words the message.
 */
#include "command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace rip2png {

const char* const Usage =
        "usage: rip2png [OPTION]... INPUT OUTPUT.png\n"
        "       rip2png [OPTION]... INPUT... -o DIR\n"
        "       rip2png --animate [OPTION]... INPUT OUTPUT.gif|OUTPUT.png\n"
        "       rip2png --info [--json] INPUT...\n"
        "       rip2png --help | --version\n"
        "\n"
        "Draws each RIPscrip file as the ripshow viewer does and writes the 640 x 350\n"
        "screen as a 16-colour PNG image, in the colours of the palette as the picture\n"
        "leaves it, marked to be shown at 4:3. INPUT is a Linux path taken as it is;\n"
        "- reads standard input, and - as OUTPUT writes standard output. A folder as\n"
        "INPUT stands for the files in it whose names end in .rip in any case. An\n"
        "existing file is replaced only when it is a PNG image, never when it is an\n"
        "input of the same run, and only once the new image is complete.\n"
        "\n"
        "  -o DIR            write one image for each input into DIR, named after the\n"
        "                    input with .png; DIR and its parents are made if missing\n"
        "  -n, --no-clobber  keep images that exist already\n"
        "  -j, --jobs N      draw N pictures at a time (default: one a processor)\n"
        "      --aspect      write 640 x 480 images with square pixels (rows repeated\n"
        "                    where needed) for viewers that ignore the pixel aspect\n"
        "      --size WxH    write W x H thumbnails in RGB, each pixel the average of\n"
        "                    the screen area it covers (1 to 4096 each way)\n"
        "      --complete    draw every RIPscrip 1.54 command, as ripshow --complete\n"
        "      --icon-dir DIR  look for icons in DIR after the picture's own folder\n"
        "      --max-work N  stop drawing a picture once it has made N units of work\n"
        "                    (bytes read and pixels drawn; default 280000000): its image\n"
        "                    shows what was drawn, with a warning\n"
        "      --no-metadata  leave out the text chunks: the SAUCE title, author, group\n"
        "                    and comments (as Title, Author, Description and Comment)\n"
        "                    and the input's file name (as Source)\n"
        "      --info        write no image; print for each INPUT its SAUCE record, size,\n"
        "                    command count, RIPscrip 1.54 commands and warnings\n"
        "      --json        with --info, one JSON object a line for each INPUT\n"
        "      --strict      end with exit code 1 when a warning was given\n"
        "      --animate     write the picture as it drew itself when its bytes came over\n"
        "                    a modem, as an animated GIF (an OUTPUT ending in .png or\n"
        "                    .apng: animated PNG; - : GIF on standard output): a frame\n"
        "                    every 1/F second of that time, each holding only what\n"
        "                    changed; it plays once and holds the finished picture\n"
        "      --baud N      --animate at N bits per second, 10 bits a byte (50 to\n"
        "                    10000000; default 14400)\n"
        "      --fps F       --animate taking F frames a second (0.1 to 50; default 10)\n"
        "  -q, --quiet       show no progress line\n"
        "  -h, --help        show this help\n"
        "      --version     show the version\n"
        "\n"
        "Warnings (exit code 0 unless --strict): the stroked fonts were not found, an\n"
        "input holds no RIPscrip command, or a picture reached the work limit.\n"
        "Exit code: 0 when every image was written or kept; 1 when an input could not\n"
        "be read or an image not written (the other pictures are still converted), or\n"
        "when the run was refused before anything was written (it would replace an\n"
        "input or a file that is not a PNG image, or two inputs would give one name);\n"
        "2 for a wrong command line.\n";

namespace {

// Only text is folded to lower case, so suffix must be given in lower case: a suffix of ".PNG"
// would match nothing. The folding covers A to Z and does not depend on the locale.
bool EndsWithIgnoringCase(const std::string& text, const std::string& suffix)
{
    if (text.size() < suffix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        // Lines the suffix up with the end of text: for "A.PNG" and ".png" the comparison starts
        // at index 5 - 4 = 1. The size test above keeps this subtraction from wrapping round.
        char c = text[text.size() - suffix.size() + i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != suffix[i]) {
            return false;
        }
    }
    return true;
}

// A whole decimal number in [low, high].
std::optional<int> ReadNumber(const std::string& text, int low, int high)
{
    // Nine digits give at most 999999999, which fits an int, so atoi below cannot overflow. Signs
    // and spaces are refused, and leading zeros count towards the nine: "0000000005" is refused
    // though its value is small.
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const int value = std::atoi(text.c_str());
    if (value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// A decimal number in [low, high], with a fraction or an exponent.
std::optional<double> ReadReal(const std::string& text, double low, double high)
{
    // strtod by itself would also take leading spaces, "inf", "nan" and hexadecimal numbers; this
    // set of characters keeps them out.
    if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string::npos) {
        return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // A stop before the end refuses text that is a number only in part, such as "1e" or "1.2.3",
    // and text such as "-", where nothing is read and end stays at the start. errno catches values
    // out of double's range. The range test is written as a negation so that a NaN would fail it
    // too.
    if (errno != 0 || *end != '\0' || !(value >= low && value <= high)) {
        return std::nullopt;
    }
    return value;
}

} // namespace

bool HasPngExtension(const std::string& name)
{
    return EndsWithIgnoringCase(name, ".png");
}

bool HasAnimationExtension(const std::string& name)
{
    // ".apng" needs its own test: in "x.apng" the character before "png" is an "a", so ".png" does
    // not match.
    return EndsWithIgnoringCase(name, ".gif") || EndsWithIgnoringCase(name, ".png") ||
           EndsWithIgnoringCase(name, ".apng");
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    ParsedCommandLine parsed;
    Settings& settings = parsed.settings;
    // Returns a copy of parsed with the error set, so each refusal is one return statement. The
    // settings read up to then stay in the copy, and the caller has to look at error before using
    // them.
    auto fail = [&parsed](const std::string& error) {
        parsed.error = error;
        return parsed;
    };
    // Names are only collected during the pass. Whether the last one is an output depends on -o,
    // --info and --animate, which may still follow.
    std::vector<std::string> names;
    bool aspect = false;
    bool size = false;
    bool info = false;
    bool options_end = false;
    std::optional<std::string> rate_option; // --baud or --fps, which need --animate
    // Word 0 is the program's name.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        std::string argument = arguments[i];
        // A lone "-" is a name, for a standard stream, and not an option. An empty word is kept as
        // a name as well, so that the checks after the loop can refuse it with a message of its
        // own.
        if (options_end || argument == "-" || argument.empty() || argument[0] != '-') {
            names.push_back(argument);
            continue;
        }
        if (argument == "--") {
            options_end = true;
            continue;
        }
        // "--name=value" and "-jN" carry their value; the others take the next word.
        std::optional<std::string> attached;
        if (argument.rfind("--", 0) == 0) {
            // "--size=80x60" becomes the argument "--size" with "80x60" attached. With "--size="
            // the attached value is present but empty, which is not the same as no value: the next
            // word is not taken then.
            const std::size_t equals = argument.find('=');
            if (equals != std::string::npos) {
                attached = argument.substr(equals + 1);
                argument.resize(equals);
            }
        } else if (argument.size() > 2 &&
                   (argument.rfind("-j", 0) == 0 || argument.rfind("-o", 0) == 0)) {
            // "-j8" becomes "-j" with "8", and "-oout" becomes "-o" with "out". Other short
            // options are not split, so "-nq" ends as an unknown option.
            attached = argument.substr(2);
            argument.resize(2);
        }
        // Fetches the option's value, and returns false only when the words have run out. Taking
        // the next word advances the loop's own i, so that word is not read again as a name or
        // option. It is taken whatever it looks like: in "-o -q" the folder is "-q".
        auto value = [&](std::string& out) {
            if (attached) {
                out = *attached;
                return true;
            }
            if (i + 1 >= arguments.size()) {
                return false;
            }
            out = arguments[++i];
            return true;
        };
        // Part of the condition for switches: "--strict=yes" fails its branch, falls through the
        // chain and is reported as an unknown option.
        auto takes_no_value = [&attached]() { return !attached.has_value(); };
        std::string text;
        if (argument == "-h" || argument == "--help") {
            // The pass goes on after this, so a wrong option further along still gives an error,
            // and of --help and --version the later one counts.
            parsed.action = Action::Help;
        } else if (argument == "--version" && takes_no_value()) {
            parsed.action = Action::Version;
        } else if (argument == "-o") {
            if (!value(text)) {
                return fail("-o needs a folder");
            }
            // A second folder is an error, whereas for options such as --jobs, --size or --baud
            // the last value given counts.
            if (settings.output_dir) {
                return fail("-o is given twice");
            }
            settings.output_dir = text;
        } else if (argument == "-n" || (argument == "--no-clobber" && takes_no_value())) {
            settings.no_clobber = true;
        } else if (argument == "-j" || argument == "--jobs") {
            if (!value(text)) {
                return fail(argument + " needs a number");
            }
            const std::optional<int> jobs = ReadNumber(text, 1, 1024);
            if (!jobs) {
                return fail(argument + " takes a number from 1 to 1024, not \"" + text + "\"");
            }
            settings.jobs = *jobs;
        } else if (argument == "--aspect" && takes_no_value()) {
            aspect = true;
        } else if (argument == "--size") {
            if (!value(text)) {
                return fail("--size needs WIDTHxHEIGHT");
            }
            // Splits at the first x: "80x60" gives 80 and 60. In "80x60x2" the second part is
            // "60x2", which ReadNumber refuses, and a missing side is empty and refused too.
            const std::size_t x = text.find_first_of("xX");
            const std::optional<int> width =
                    x == std::string::npos ? std::nullopt : ReadNumber(text.substr(0, x), 1, 4096);
            const std::optional<int> height =
                    x == std::string::npos ? std::nullopt : ReadNumber(text.substr(x + 1), 1, 4096);
            if (!width || !height) {
                return fail("--size takes WIDTHxHEIGHT, each 1 to 4096, not \"" + text + "\"");
            }
            size = true;
            settings.thumbnail_width = *width;
            settings.thumbnail_height = *height;
        } else if (argument == "--complete" && takes_no_value()) {
            settings.render.command_set = ripshow::CommandSet::Complete;
        } else if (argument == "--icon-dir") {
            if (!value(text) || text.empty()) {
                return fail("--icon-dir needs a folder");
            }
            settings.render.icon_dir = text;
        } else if (argument == "--max-work") {
            if (!value(text)) {
                return fail("--max-work needs a number");
            }
            const std::optional<uint64_t> limit = ripshow::ParseWorkLimit(text);
            if (!limit) {
                return fail("--max-work takes a number of work units from 1 to " +
                            std::to_string(ripshow::MaxWorkLimit) + ", not \"" + text + "\"");
            }
            settings.render.max_work = *limit;
        } else if (argument == "--no-metadata" && takes_no_value()) {
            settings.metadata = false;
        } else if (argument == "--info" && takes_no_value()) {
            info = true;
        } else if (argument == "--json" && takes_no_value()) {
            settings.json = true;
        } else if (argument == "--strict" && takes_no_value()) {
            settings.strict = true;
        } else if (argument == "-q" || (argument == "--quiet" && takes_no_value())) {
            settings.quiet = true;
        } else if (argument == "--animate" && takes_no_value()) {
            settings.animate = true;
        } else if (argument == "--baud") {
            if (!value(text)) {
                return fail("--baud needs a number");
            }
            const std::optional<int> baud = ReadNumber(text, MinBaud, MaxBaud);
            if (!baud) {
                return fail("--baud takes bits per second from 50 to 10000000, not \"" + text +
                            "\"");
            }
            settings.baud = *baud;
            // Kept as typed without its value, for the message when --animate turns out to be
            // missing. When both rate options are given, the later one is named.
            rate_option = argument;
        } else if (argument == "--fps") {
            if (!value(text)) {
                return fail("--fps needs a number");
            }
            // Both ends are allowed, and an exponent may be used: "5e-1" is half a frame a second.
            const std::optional<double> fps = ReadReal(text, MinFps, MaxFps);
            if (!fps) {
                return fail("--fps takes frames per second from 0.1 to 50, not \"" + text + "\"");
            }
            settings.fps = *fps;
            rate_option = argument;
        } else {
            // Shows the word as it was typed, since argument may have lost its "=value" by now.
            return fail("unknown option " + arguments[i]);
        }
    }
    // Help and version need no names and skip the checks on combinations, so "--help --json" is
    // accepted.
    if (parsed.action != Action::Convert) {
        return parsed;
    }
    if (settings.json && !info) {
        return fail("--json goes with --info");
    }
    if (info) {
        if (names.empty()) {
            return fail("no input given");
        }
        if (settings.output_dir) {
            return fail("--info writes no image; leave out -o");
        }
        // Unlike the image forms, --info takes no standard input, so "-" is refused here together
        // with an empty name.
        for (const std::string& name : names) {
            if (name == "-" || name.empty()) {
                return fail("--info reads files; \"" + name + "\" is none");
            }
        }
        // Returns before the checks on the shape and rate options, so with --info those are
        // accepted and settings.shape keeps its default.
        parsed.action = Action::Info;
        settings.inputs = names;
        return parsed;
    }
    if (aspect && size) {
        return fail("--aspect and --size cannot be given together");
    }
    if (rate_option && !settings.animate) {
        return fail(*rate_option + " is for --animate");
    }
    // The message names one option even when several conflict: --aspect first, then --size, then
    // -o. Past this point --animate implies the two-name form.
    if (settings.animate && (aspect || size || settings.output_dir)) {
        return fail(std::string(aspect ? "--aspect"
                                : size ? "--size"
                                       : "-o") +
                    " is for still images, not --animate");
    }
    // At most one of the two flags is set here, so the order of the tests does not matter.
    settings.shape = size ? ImageShape::Size : aspect ? ImageShape::Aspect : ImageShape::Screen;

    // The count matters only with -o; in the two-name form "-" is allowed on either side.
    int from_stdin = 0;
    for (const std::string& name : names) {
        from_stdin += name == "-" ? 1 : 0;
        if (name.empty()) {
            return fail("an empty name is not a file");
        }
    }
    if (settings.output_dir) {
        if (names.empty()) {
            return fail("no input given");
        }
        // An empty folder can only come from an empty word after -o, as the attached form needs at
        // least one character.
        if (settings.output_dir->empty()) {
            return fail("-o needs a folder");
        }
        if (from_stdin > 0) {
            return fail("standard input (-) has no name to name its image after; "
                        "write rip2png - OUTPUT.png");
        }
        settings.inputs = names;
        return parsed;
    }
    if (names.size() < 2) {
        return fail(names.empty() ? "no input given" : "no output given");
    }
    if (names.size() > 2) {
        return fail("more than two names without -o; to convert several pictures, write "
                    "rip2png INPUT... -o DIR");
    }
    if (settings.animate) {
        // "-" has no ending to check, so it passes here and in the still image branch.
        if (names[1] != "-" && !HasAnimationExtension(names[1])) {
            return fail("the animation " + names[1] + " does not end in .gif, .png or .apng");
        }
    } else if (names[1] != "-" && !HasPngExtension(names[1])) {
        // Two pictures without -o, as in "a.rip b.rip", would make the second one the output. The
        // ending tells this apart, and the message gives the command that converts both.
        return fail("the output " + names[1] +
                    " does not end in .png; to convert both pictures, write rip2png " + names[0] +
                    " " + names[1] + " -o DIR");
    }
    // Exactly two names are left: the input, then the output. With "- -" both are standard
    // streams.
    settings.inputs = {names[0]};
    settings.output = names[1];
    return parsed;
}

} // namespace rip2png
