/*
 * Checks an application file byte by byte against the line sequence expected for its role. Layout
 * builds that sequence from the question tables, and CheckApplicationFile walks it with one offset
 * into the bytes, consuming a line at a time. An empty result means the file fits; otherwise the
 * text names the first line that does not. In partial mode the file may stop at any point that a
 * correct file could still continue from.
 */
#include "application_layout.h"

#include <array>
#include <cstdio>
#include <vector>

namespace fuzz_support {

namespace {

// Counts the characters before the CR LF, not the line end itself.
constexpr std::size_t MaxAnswerBytes = 126;
constexpr std::size_t CommentRowBytes = 48;
constexpr std::size_t FileBufferBytes = 128;

constexpr std::array<std::string_view, 11> GeneralQuestions = {
        "What is your handle?",
        "What is your real name?",
        "What is your age?",
        "What is the best time to get in touch with you?",
        "How many years have you been BBSing?",
        "If a sysop, list name and number of you board.",
        "Do you belong to any other groups? Which ones?",
        "What is your voice number?",
        "Enter your city, state, and country.",
        "Enter your computer make and speed.",
        "Enter your modem make and speed.",
};

struct RoleList {
    std::string_view file_name;
    std::string_view heading;
    std::vector<std::string_view> questions;
};

// The order fixes the role numbers: role 1 is the first entry, ansi.app, and role 6 the last,
// distro.app. Moving an entry changes which file and questions a role gets.
const std::array<RoleList, 6>& Roles()
{
    static const std::array<RoleList, 6> roles = {
            {
             {"ansi.app",
             "- ANSI Questions -",
             {"How long have you been drawing ANSI?",
             "What is the best piece of art you have done?",
             "How big was your largest ANSI?",
             "How long do you spend on each ANSI?",
             "Have you ever taken any art classes? Which ones?",
             "How many good art pics could you put out a month?"}},
             {"vga.app",
             "- VGA Questions -",
             {"How long have you been drawing VGA?",
             "What is the best VGA you have done? Resolution?",
             "How long do you spend on each VGA?",
             "What VGA draw/paint program do you use?",
             "How many quality VGA pics could you produce a month?"}},
             {"coder.app",
             "- Coder Questions -",
             {"How long have you been coding?",
             "What language(s) do you code in?",
             "What types of programs have you done?",
             "What types of programs are you best at?",
             "What types of effects can you do?",
             "Can you code in VGA?",
             "Have you ever taken a programming class?"}},
             {"musician.app",
             "- Musician Questions -",
             {"How long have you been composing music?",
             "How long is your average song?",
             "Do you use original samples?",
             "What is your preferred format (s3m,mtm,669,mod,etc)?",
             "What do you use to make your music (ST3,WT,FT,etc)?",
             "How many quality songs can you compose per month?"}},
             {"courier.app",
             "- Couriering Questions -",
             {"Are you willing to call LD and pay for it?",
             "Will you call assigned boards once a week?"}},
             {"distro.app",
             "- Distribution Site Questions -",
             {"What is your handle?",
             "What is your voice number?",
             "What is your first name?",
             "What is your board's name?",
             "What is/are the number(s)?",
             "How much hard drive space do you have?",
             "What is the percentage of LD callers to your system?",
             "Would you be willing to grab the releases yourself?",
             "What nets does your board have?",
             "What affiliations does your board have?"}},
             }
    };
    return roles;
}

// Fixed lines must match their text exactly, Answer lines vary in length up to a limit, and
// CommentRow lines have a set width but free content. Only Fixed uses the text of a Line.
enum class Kind { Fixed, Answer, CommentRow };

struct Line {
    Kind kind = Kind::Fixed;
    std::string_view text;
};

// Needs a role from 1 to 6, which the callers check first. Each question takes three lines: the
// question, the answer and an empty line. Role 1 thus has 1 + 2 + 11 * 3 + 2 + 6 * 3 + 3 + 5 = 64
// lines, and role 6, without the general part, 1 + 2 + 10 * 3 + 3 + 5 = 41.
std::vector<Line> Layout(int role)
{
    std::vector<Line> lines;
    auto fixed = [&lines](std::string_view text) { lines.push_back(Line{Kind::Fixed, text}); };
    auto block = [&lines, &fixed](std::string_view question) {
        fixed(question);
        lines.push_back(Line{Kind::Answer, {}});
        fixed("");
    };
    const RoleList& list = Roles()[static_cast<std::size_t>(role - 1)];
    fixed("");
    // Role 6 has its own handle and voice number questions and skips the general ones.
    if (role == 6) {
        fixed(list.heading);
        fixed("");
    } else {
        fixed("- General Questions -");
        fixed("");
        for (std::string_view question : GeneralQuestions) {
            block(question);
        }
        fixed(list.heading);
        fixed("");
    }
    for (std::string_view question : list.questions) {
        block(question);
    }
    fixed("");
    fixed("- Further Comments -");
    fixed("");
    for (int row = 0; row < 5; ++row) {
        lines.push_back(Line{Kind::CommentRow, {}});
    }
    return lines;
}

std::string Where(int line_number, const char* what)
{
    char text[160];
    std::snprintf(text, sizeof text, "line %d: %s", line_number, what);
    return text;
}

bool IsPrefixOf(std::string_view part, std::string_view whole)
{
    return part.size() <= whole.size() && whole.substr(0, part.size()) == part;
}

} // namespace

std::string_view ApplicationFileName(int role)
{
    if (role < 1 || role > 6) {
        return {};
    }
    // The view points at a string literal, so it stays valid for the whole run.
    return Roles()[static_cast<std::size_t>(role - 1)].file_name;
}

int ApplicationLineCount(int role)
{
    return role >= 1 && role <= 6 ? static_cast<int>(Layout(role).size()) : 0;
}

std::string CheckApplicationFile(int role, std::string_view bytes, bool partial)
{
    if (role < 1 || role > 6) {
        return "no such role";
    }
    // Sizes 0, 128 and 256 pass here; 200 does not.
    if (partial && bytes.size() % FileBufferBytes != 0) {
        return "an unclosed file holds whole 128-byte buffers only";
    }
    const std::vector<Line> layout = Layout(role);
    std::size_t at = 0;
    int number = 0;
    for (const Line& line : layout) {
        ++number;
        const std::string_view rest = bytes.substr(at);
        // A partial file may end exactly between two lines. A complete file that ends early goes
        // on to the switch, where every kind of line rejects an empty rest.
        if (partial && rest.empty()) {
            return {};
        }
        switch (line.kind) {
        case Kind::Fixed: {
            const std::string expected = std::string(line.text) + "\r\n";
            // Too short for the whole line, so what is there must be its beginning: "- Gen" passes
            // where "- General Questions -" is due, "- Gem" does not.
            if (partial && rest.size() < expected.size()) {
                return IsPrefixOf(rest, expected)
                               ? std::string()
                               : Where(number, "the file stops inside a wrong line");
            }
            if (!IsPrefixOf(expected, rest)) {
                return Where(number, "a heading, question or empty line is not in its place");
            }
            at += expected.size();
            break;
        }
        case Kind::Answer: {
            // Stops at the first CR or LF, whichever comes first. An answer of no characters gives
            // end 0 and is accepted.
            const std::size_t end = rest.find_first_of("\r\n");
            if (end == std::string_view::npos) {
                // With no line end yet, up to 126 bytes can still become a valid answer; at 127
                // the limit is already broken.
                if (partial && rest.size() <= MaxAnswerBytes) {
                    return {};
                }
                return Where(number, "the answer has no line end");
            }
            if (end > MaxAnswerBytes) {
                return Where(number, "the answer is longer than 126 characters");
            }
            // The file was cut between CR and LF, so the LF may still follow. In a complete file
            // the same ending fails the next test.
            if (partial && end + 1 == rest.size() && rest[end] == '\r') {
                return {};
            }
            // A lone LF, or a CR followed by something else, counts as a break inside the answer.
            if (rest.substr(end, 2) != "\r\n") {
                return Where(number, "the answer holds a line break of its own");
            }
            at += end + 2;
            break;
        }
        case Kind::CommentRow:
            // A whole row takes 50 bytes. Up to 48 there is nothing to judge yet; with 49, the
            // last one must be the CR. The content of the row itself is not examined.
            if (partial && rest.size() < CommentRowBytes + 2) {
                return rest.size() <= CommentRowBytes || rest[CommentRowBytes] == '\r'
                               ? std::string()
                               : Where(number, "a comment row is not 48 characters long");
            }
            if (rest.size() < CommentRowBytes + 2 || rest.substr(CommentRowBytes, 2) != "\r\n") {
                return Where(number, "a comment row is not 48 characters ended by CR LF");
            }
            at += CommentRowBytes + 2;
            break;
        }
    }
    // Reached only when every line was matched in full, so this holds for partial files too:
    // nothing may come after the fifth comment row.
    if (at != bytes.size()) {
        return Where(number, "bytes follow the last line");
    }
    return {};
}

} // namespace fuzz_support
