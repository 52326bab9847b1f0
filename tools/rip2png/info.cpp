/*
 * Reports on pictures without drawing them, and prepares the text that goes into a PNG image. For
 * each input, ShowInfo reads the bytes, takes the SAUCE record and runs the picture through the
 * ordinary reader with an executor that counts commands instead of carrying them out. The results
 * meet in a PictureInfo, which is then formatted as text or JSON. SAUCE strings stay in code page
 * 437 until they are output: the reports turn them into UTF-8, the PNG text into Latin-1.
 */
#include "info.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "fonts.h"
#include "printable.h"
#include "ripshow/reader.h"
#include "ripshow/viewer.h"
#include "streams.h"
#include "terminal/cp437.h"

namespace rip2png {

namespace {

struct ExtendedCommand {
    char level; // the first level digit
    char letter;
    const char* name;
};

// The RIPscrip 1.54 commands that the viewer's own set (level 0, and 1C, 1P and 1K at level 1)
// does not have. The complete set draws the first ones and reads the rest without drawing.
// clang-format off
constexpr ExtendedCommand ExtendedCommands[] = {
    {'0', 'l', "polyline"},
    {'1', 'B', "button style"},
    {'1', 'U', "button"},
    {'1', 'T', "text block"},
    {'1', 't', "text block line"},
    {'1', 'E', "end of text block"},
    {'1', 'G', "copy region"},
    {'1', 'I', "icon"},
    {'1', 'R', "scene"},
    {'0', '#', "end of scene"},
    {'1', 'M', "mouse region"},
    {'1', 'W', "write icon"},
    {'1', 'D', "define variable"},
    {'1', 'F', "file query"},
};
// clang-format on

// Counts the commands that a reader finds, the ones outside the viewer's set by name.
class CountingExecutor : public ripshow::CommandExecutor {
public:
    // Each command adds to the total, but only level 9 and the commands in the table get a count
    // of their own. An empty level means level 0, and of a longer level just the first digit
    // counts.
    void Execute(ripshow::Command& command) override
    {
        ++counts.total;
        const std::string& level = command.CommandLevel;
        const char table = level.empty() ? '0' : level.front();
        std::string key;
        if (table == '9') {
            // Level 9 commands share one key without a letter, whatever their letter is;
            // ExtendedLabel relies on this form.
            key = "9";
        } else if (!ExtendedCommandName(level, command.CommandLetter).empty()) {
            key = std::string(1, table) + command.CommandLetter;
        } else {
            return;
        }
        // A linear search in a vector keeps the order of first appearance, which a sorted map
        // would lose. The list stays short, since the table and the level 9 key bound it.
        for (auto& [name, count] : counts.extended) {
            if (name == key) {
                ++count;
                return;
            }
        }
        counts.extended.emplace_back(key, 1);
    }

    CommandCounts counts;
};

// Gives exactly one byte for each input byte, with '?' for what does not fit. A character that
// maps to U+00E9 becomes the byte 0xE9, while a box-drawing character such as U+2500 becomes '?'.
std::string Latin1(const std::string& cp437)
{
    std::string text;
    for (const char c : cp437) {
        const char32_t code = frontends::Cp437ToUnicode(static_cast<uint8_t>(c));
        // Latin-1 holds the printable characters up to 255 and the line feed; the rest of code
        // page 437 has no Latin-1 form.
        const bool printable = (code >= 32 && code < 127) || (code >= 160 && code <= 255);
        text.push_back(printable ? static_cast<char>(code) : '?');
    }
    return text;
}

// Returns the text with its surrounding quotes. Bytes from 128 up pass unchanged, so UTF-8
// sequences stay whole.
std::string JsonString(const std::string& utf8)
{
    std::string out = "\"";
    for (const char c : utf8) {
        const auto byte = static_cast<uint8_t>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 32 || byte == 127) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Expects a key made by CountingExecutor: either "9" or a level digit followed by a letter. The
// "9" has to be handled first because it has no letter at index 1.
std::string ExtendedLabel(const std::string& key)
{
    if (key == "9") {
        return "block transfer";
    }
    return ExtendedCommandName(key.substr(0, 1), key[1]);
}

} // namespace

// The empty result doubles as the test for a command outside the table: ("1", 'U') gives "button",
// ("1", 'C') gives nothing. Letters are case-sensitive, since 'T' and 't' are different commands.
std::string ExtendedCommandName(const std::string& level, char letter)
{
    const char table = level.empty() ? '0' : level.front();
    for (const ExtendedCommand& command : ExtendedCommands) {
        if (command.level == table && command.letter == letter) {
            return command.name;
        }
    }
    return {};
}

CommandCounts CountCommands(std::span<const uint8_t> picture, ripshow::Framing framing)
{
    ripshow::Command command;
    CountingExecutor counting;
    ripshow::Reader reader(framing, command, counting);
    reader.Feed(picture);
    // The counts are taken only after Finish, so that a command the reader passes on at the end of
    // the input is included.
    reader.Finish();
    return counting.counts;
}

std::string InfoText(const PictureInfo& info)
{
    std::string text = Printable(info.name) + "\n";
    auto line = [&text](const std::string& label, const std::string& value) {
        text += "  " + label + ":";
        // Pads so that values line up: "size" gets 10 spaces and "RIPscrip 1.54", with 13
        // characters, gets one. A label of 14 or more characters still gets one space.
        text += std::string(label.size() < 14 ? 14 - label.size() : 1, ' ') + value + "\n";
    };
    std::string size = std::to_string(info.size_bytes) + " bytes";
    // Both sizes are shown because the length measured before the record and the length the record
    // claims can differ.
    if (info.sauce) {
        size += " (" + std::to_string(info.sauce->picture_bytes) +
                " before the SAUCE record, which says " + std::to_string(info.sauce->file_size) +
                ")";
    }
    line("size", size);
    line("commands", std::to_string(info.commands.total));
    std::string extended;
    for (const auto& [key, count] : info.commands.extended) {
        // Three buttons come out as "1U button x3".
        extended += (extended.empty() ? "" : ", ") + key + " " + ExtendedLabel(key) + " x" +
                    std::to_string(count);
    }
    line("RIPscrip 1.54", extended.empty() ? "none" : extended);
    if (!info.sauce) {
        line("SAUCE", "none");
    } else {
        const ripshow::SauceRecord& sauce = *info.sauce;
        line("title", frontends::Cp437ToUtf8(sauce.title));
        line("author", frontends::Cp437ToUtf8(sauce.author));
        line("group", frontends::Cp437ToUtf8(sauce.group));
        line("date", ripshow::SauceDateText(sauce.date));
        for (const std::string& comment : sauce.comments) {
            line("comment", frontends::Cp437ToUtf8(comment));
        }
    }
    if (info.warnings.empty()) {
        line("warnings", "none");
    }
    for (const std::string& warning : info.warnings) {
        line("warning", warning);
    }
    return text;
}

// The name skips Printable here, since JsonString escapes control characters itself. The closing
// line feed puts each picture's object on its own line, so a run over several inputs gives one
// object a line, not an array.
std::string InfoJson(const PictureInfo& info)
{
    std::string json =
            "{\"file\":" + JsonString(info.name) + ",\"size\":" + std::to_string(info.size_bytes) +
            ",\"commands\":" + std::to_string(info.commands.total) + ",\"ripscrip_1_54\":{";
    bool first = true;
    for (const auto& [key, count] : info.commands.extended) {
        json += (first ? "" : ",") + JsonString(key) + ":" + std::to_string(count);
        first = false;
    }
    json += "},\"sauce\":";
    if (!info.sauce) {
        // The key is present even without a record, with null as its value.
        json += "null";
    } else {
        const ripshow::SauceRecord& sauce = *info.sauce;
        json += "{\"title\":" + JsonString(frontends::Cp437ToUtf8(sauce.title)) +
                ",\"author\":" + JsonString(frontends::Cp437ToUtf8(sauce.author)) +
                ",\"group\":" + JsonString(frontends::Cp437ToUtf8(sauce.group)) +
                ",\"date\":" + JsonString(ripshow::SauceDateText(sauce.date)) +
                ",\"file_size\":" + std::to_string(sauce.file_size) +
                ",\"picture_size\":" + std::to_string(sauce.picture_bytes) + ",\"comments\":[";
        for (std::size_t i = 0; i < sauce.comments.size(); ++i) {
            json += (i == 0 ? "" : ",") + JsonString(frontends::Cp437ToUtf8(sauce.comments[i]));
        }
        json += "]}";
    }
    json += ",\"warnings\":[";
    for (std::size_t i = 0; i < info.warnings.size(); ++i) {
        json += (i == 0 ? "" : ",") + JsonString(info.warnings[i]);
    }
    return json + "]}\n";
}

std::vector<std::pair<std::string, std::string>>
PngTextOf(const std::optional<ripshow::SauceRecord>& sauce, const std::string& source)
{
    std::vector<std::pair<std::string, std::string>> text;
    if (sauce) {
        // Pointers avoid copying the strings; they stay valid because sauce outlives the table.
        const std::pair<const char*, const std::string*> fields[] = {
                {      "Title",  &sauce->title},
                {     "Author", &sauce->author},
                {"Description",  &sauce->group},
        };
        for (const auto& [key, value] : fields) {
            if (!value->empty()) {
                text.emplace_back(key, Latin1(*value));
            }
        }
        std::string comment;
        for (const std::string& line : sauce->comments) {
            // Lines are joined after conversion, because Latin1 would turn the line feed into '?'.
            // Empty lines at the start vanish, later ones stay: "", "A", "", "B" gives "A", an
            // empty line and "B".
            comment += (comment.empty() ? "" : "\n") + Latin1(line);
        }
        if (!comment.empty()) {
            text.emplace_back("Comment", comment);
        }
    }
    if (!source.empty()) {
        text.emplace_back("Source", Latin1(source));
    }
    return text;
}

int ShowInfo(const Settings& settings, const std::string& program_path)
{
    if (const std::optional<std::string> fonts = MissingFontsWarning(program_path)) {
        std::fprintf(stderr, "rip2png: %s\n", fonts->c_str());
    }
    bool failed = false;
    bool warned = false;
    for (const std::string& input : settings.inputs) {
        PictureInfo info;
        info.name = input;
        std::string error;
        const std::optional<std::vector<uint8_t>> bytes = ReadInputFile(input, error);
        if (!bytes) {
            std::fprintf(stderr,
                         "rip2png: cannot read %s: %s\n",
                         Printable(input).c_str(),
                         error.c_str());
            failed = true;
            // An unreadable input does not stop the run; the remaining pictures are still reported
            // and the failure shows in the exit code.
            continue;
        }
        // The span only views the buffer in bytes, which has to live until the counting is done.
        const std::span<const uint8_t> picture(*bytes);
        info.size_bytes = bytes->size();
        info.sauce = ripshow::ReadSauce(picture);
        // The framing comes from the render settings, so the count follows the command set chosen
        // for drawing.
        info.commands = CountCommands(picture, ripshow::FramingOf(settings.render));
        if (info.commands.total == 0) {
            info.warnings.emplace_back("holds no RIPscrip command; its image is the empty screen");
            warned = true;
        }
        const std::string report = settings.json ? InfoJson(info) : InfoText(info);
        std::fwrite(report.data(), 1, report.size(), stdout);
    }
    // Standard output may be buffered, so a full disk or a closed pipe can first show up at this
    // flush.
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "rip2png: cannot write standard output: %s\n", std::strerror(errno));
        return ExitFailed;
    }
    // A read failure fails the run in any mode; a picture without commands does so only under
    // strict.
    return failed || (settings.strict && warned) ? ExitFailed : ExitWritten;
}

} // namespace rip2png
