/*
 * Finds a SAUCE record by looking backwards from the end of the data, and turns its texts into
 * display strings. ReadSauce does the parsing on bytes in memory: it fixes the record's start,
 * steps back over a comment block if one fits, then over a single Ctrl-Z, and what remains in
 * front is the picture. ReadSauceOfFile loads only as much of the file's end as that search can
 * need and shifts the resulting offset to count from the file's start. Nothing is kept between
 * calls.
 */
#include "sauce.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace ripshow {

namespace {

constexpr uint8_t CtrlZ = 26;
constexpr std::size_t CommentHeaderBytes = 5; // "COMNT"
constexpr std::size_t MostComments = 255;

// The length test comes first, so a tag that would run past the end compares as absent and no byte
// outside the span is read.
bool StartsWith(std::span<const uint8_t> bytes, std::size_t at, const char* tag)
{
    const std::size_t length = std::strlen(tag);
    return at + length <= bytes.size() && std::memcmp(bytes.data() + at, tag, length) == 0;
}

// A text field without the spaces and zero bytes that pad it.
std::string Field(std::span<const uint8_t> record, std::size_t offset, std::size_t size)
{
    // Built with an explicit size, so zero bytes are kept for the search below. The caller must
    // make sure that offset + size lies inside the span.
    std::string text(reinterpret_cast<const char*>(record.data() + offset), size);
    // A zero byte ends the text in some writers; what follows it is padding.
    if (const std::size_t zero = text.find('\0'); zero != std::string::npos) {
        text.resize(zero);
    }
    // Trimming has to follow the cut: in "AB", two spaces and then zeros, the spaces are last only
    // once the zeros are gone.
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

} // namespace

std::optional<SauceRecord> ReadSauce(std::span<const uint8_t> bytes)
{
    if (bytes.size() < SauceRecordBytes) {
        return std::nullopt;
    }
    const std::size_t start = bytes.size() - SauceRecordBytes;
    if (!StartsWith(bytes, start, "SAUCE")) {
        return std::nullopt;
    }
    const std::span<const uint8_t> record = bytes.subspan(start, SauceRecordBytes);
    SauceRecord sauce;
    sauce.title = Field(record, 7, 35);
    sauce.author = Field(record, 42, 20);
    sauce.group = Field(record, 62, 20);
    sauce.date = Field(record, 82, 8);
    // Least significant byte first: 10 27 00 00 in hex gives 0x2710, or 10000. Widening before the
    // shift keeps a top byte of 128 or more out of the sign bit of an int.
    sauce.file_size = static_cast<uint32_t>(record[90]) | static_cast<uint32_t>(record[91]) << 8 |
                      static_cast<uint32_t>(record[92]) << 16 |
                      static_cast<uint32_t>(record[93]) << 24;
    sauce.data_type = record[94];
    sauce.file_type = record[95];

    std::size_t end = start;
    const std::size_t lines = std::min<std::size_t>(record[104], MostComments);
    const std::size_t block = CommentHeaderBytes + lines * SauceCommentLineBytes;
    // The size test must precede the subtraction, which is unsigned and would wrap. With 1000
    // bytes and 3 comment lines, start is 872 and block is 5 + 3 * 64 = 197, so the tag is looked
    // for at 675 and the first line at 680.
    if (lines > 0 && block <= start && StartsWith(bytes, start - block, "COMNT")) {
        end = start - block;
        for (std::size_t i = 0; i < lines; ++i) {
            sauce.comments.push_back(Field(bytes,
                                           end + CommentHeaderBytes + i * SauceCommentLineBytes,
                                           SauceCommentLineBytes));
        }
        // Blank lines at the end carry nothing.
        while (!sauce.comments.empty() && sauce.comments.back().empty()) {
            sauce.comments.pop_back();
        }
    }
    // Only one Ctrl-Z is taken off; in the example above, one at 674 makes picture_bytes 674.
    if (end > 0 && bytes[end - 1] == CtrlZ) {
        --end;
    }
    sauce.picture_bytes = end;
    return sauce;
}

std::optional<SauceRecord> ReadSauceOfFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        return std::nullopt;
    }
    // The file was opened at its end, so the position is its size.
    const std::streamoff size = file.tellg();
    if (size < 0) {
        return std::nullopt;
    }
    // The record, the largest comment block and the Ctrl-Z before them.
    const std::streamoff tail = static_cast<std::streamoff>(
            SauceRecordBytes + CommentHeaderBytes + MostComments * SauceCommentLineBytes + 1);
    // The tail is at most 128 + 5 + 255 * 64 + 1 = 16454 bytes, so a file of 20000 is read from
    // 3546 and a shorter one from 0.
    const std::streamoff first = size > tail ? size - tail : 0;
    std::vector<uint8_t> bytes(static_cast<std::size_t>(size - first));
    file.seekg(first);
    if (!file.read(reinterpret_cast<char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()))) {
        return std::nullopt;
    }
    std::optional<SauceRecord> sauce = ReadSauce(bytes);
    if (sauce) {
        // ReadSauce counted from the start of the tail, so the skipped bytes are added back.
        sauce->picture_bytes += static_cast<std::size_t>(first);
    }
    return sauce;
}

std::string SauceByline(const SauceRecord& sauce)
{
    if (sauce.author.empty()) {
        return sauce.title;
    }
    return sauce.title.empty() ? "by " + sauce.author : sauce.title + " by " + sauce.author;
}

std::string SauceDateText(const std::string& date)
{
    // Only the digits are checked, not the calendar: "19951399" becomes "1995-13-99", and an empty
    // date stays empty.
    if (date.size() == 8 &&
        std::all_of(date.begin(), date.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2);
    }
    return date;
}

} // namespace ripshow
