#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The SAUCE record that art archives append to a picture: 128 bytes at the very end of the file,
// after an optional comment block and, usually, a Ctrl-Z that ends the picture for DOS readers.
//
//   offset  size  field                       offset  size  field
//        0     5  "SAUCE"                         94     1  data type
//        5     2  version, "00"                   95     1  file type
//        7    35  title                           96     8  four 16-bit type-specific numbers
//       42    20  author                         104     1  number of comment lines
//       62    20  group                          105     1  flags
//       82     8  date, CCYYMMDD                 106    22  type-specific text (a font name)
//       90     4  original file size, LE
//
// The comment block, "COMNT" and 64 bytes a line, stands right before the record. Texts are
// code page 437, padded with spaces or zero bytes.
namespace ripshow {

inline constexpr std::size_t SauceRecordBytes = 128;
inline constexpr std::size_t SauceCommentLineBytes = 64;

struct SauceRecord {
    // The texts as stored, code page 437, without their padding (trailing spaces and zeros).
    std::string title;
    std::string author;
    std::string group;
    std::string date; // CCYYMMDD as written, or empty
    std::vector<std::string> comments;
    uint32_t file_size = 0; // as the record states it, which is often wrong
    uint8_t data_type = 0;
    uint8_t file_type = 0;
    // Where the picture itself ends: the offset of the Ctrl-Z before the comments and record, or
    // of the comment block or record when no Ctrl-Z stands there.
    std::size_t picture_bytes = 0;
};

// The record at the end of bytes, or nothing when the last 128 bytes are no SAUCE record (none
// at all, or one cut short). A comment count that the bytes before the record cannot hold, or
// that finds no "COMNT" where the block should start, gives a record without comments. Pure.
std::optional<SauceRecord> ReadSauce(std::span<const uint8_t> bytes);

// The record of the file at path, read from its last bytes; nothing when it has none or cannot be
// read.
std::optional<SauceRecord> ReadSauceOfFile(const std::string& path);

// "TITLE by AUTHOR", "TITLE" or "by AUTHOR" as the record has them, in code page 437; empty when
// it has neither. ripshow's window shows it in its title bar.
std::string SauceByline(const SauceRecord& sauce);

// "CCYY-MM-DD" for a date of eight digits, else the date as stored.
std::string SauceDateText(const std::string& date);

} // namespace ripshow
