/*
 * Builds SAUCE records in memory and checks what the reader takes from them: the texts, the
 * comments, the stated file size and where the picture stops. Record and Comments make the
 * trailing parts at fixed widths, a test joins them behind a picture in file order, and Read hands
 * the joined bytes to the library. The comment count inside a record is not derived from the block
 * in front of it, so a test can make the two disagree. The last test goes through a real file
 * instead.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "ripshow/sauce.h"

namespace {

// Cuts a longer text at size and fills a shorter one with pad, so the result is exactly size
// bytes: "Title" at 35 gives five letters and thirty pads. Later fields stand at fixed offsets,
// and one byte too many or too few would shift them.
std::string Padded(const std::string& text, std::size_t size, char pad = ' ')
{
    std::string field = text.substr(0, size);
    field.resize(size, pad);
    return field;
}

// A SAUCE record with the given comment count, file size and texts.
std::string Record(int comment_lines,
                   uint32_t file_size = 0,
                   const std::string& title = "Title",
                   char pad = ' ')
{
    // These texts make 7 + 35 + 20 + 20 + 8 = 90 bytes; the 4, 2, 8, 1 and 23 bytes appended below
    // bring the record to 128.
    std::string record = "SAUCE00" + Padded(title, 35, pad) + Padded("Author", 20, pad) +
                         Padded("Group", 20, pad) + "19960501";
    for (int i = 0; i < 4; ++i) {
        // The size goes in low byte first, so 0xFFFFFFF0 is written as F0 FF FF FF.
        record.push_back(static_cast<char>((file_size >> (8 * i)) & 0xFF));
    }
    // The explicit length 2 keeps the zero byte, at which a plain C string would end, leaving the
    // record one byte short. The first byte is the data_type the tests expect.
    record += std::string("\x01\x00", 2) + std::string(8, '\0');
    // The count has one byte, so 255 is the largest it can state.
    record.push_back(static_cast<char>(comment_lines));
    record += std::string(23, '\0');
    return record;
}

// The lines follow the tag without separators, 64 bytes each: two lines make 5 + 2 * 64 = 133
// bytes.
std::string Comments(const std::vector<std::string>& lines)
{
    std::string block = "COMNT";
    for (const std::string& line : lines) {
        block += Padded(line, 64);
    }
    return block;
}

std::optional<ripshow::SauceRecord> Read(const std::string& bytes)
{
    // The span only borrows the string's bytes; a temporary passed to Read lives until the call is
    // over.
    return ripshow::ReadSauce(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

TEST(Sauce, RecordIsExactlyOneHundredAndTwentyEightBytes)
{
    EXPECT_EQ(Record(0).size(), ripshow::SauceRecordBytes);
}

TEST(Sauce, ReadsTheFieldsCommentsAndWhereThePictureEnds)
{
    const std::string picture = "!|c0F|L00001010\r\n";
    struct Case {
        const char* what;
        std::string bytes;
        // An accepted comment block is left out of this count together with a Ctrl-Z before it. A
        // rejected block counts as picture, and so does its Ctrl-Z: 17 + 1 + 133 = 151 bytes.
        std::size_t picture_bytes;
        std::vector<std::string> comments;
    };
    const std::string comment_block = Comments({"first line", "second line"});
    const Case cases[] = {
            {"Ctrl-Z, comments, record",
             picture + "\x1a" + comment_block + Record(2),
             picture.size(),
             {"first line", "second line"}                                                          },
            {               "no Ctrl-Z",
             picture + comment_block + Record(2),
             picture.size(),
             {"first line", "second line"}                                                          },
            {             "no comments", picture + "\x1a" + Record(0), picture.size(),            {}},
            {                 "neither",          picture + Record(0), picture.size(),            {}},
            {  "nothing but the record",                    Record(0),              0,            {}},
 // Blank lines at the end of the block carry nothing.
            {      "blank last comment",
             picture + "\x1a" + Comments({"only", ""}) + Record(2),
             picture.size(),
             {"only"}                                                                               },
 // The count says five lines where two stand: no COMNT where the block would start.
            {         "count too large",
             picture + "\x1a" + comment_block + Record(5),
             picture.size() + 1 + comment_block.size(),
             {}                                                                                     },
 // More lines than bytes before the record.
            {    "count past the start",                  Record(255),              0,            {}},
 // The count says one line where two stand: the block would start inside the first.
            {         "count too small",
             picture + "\x1a" + comment_block + Record(1),
             picture.size() + 1 + comment_block.size(),
             {}                                                                                     },
    };
    for (const Case& c : cases) {
        const std::optional<ripshow::SauceRecord> sauce = Read(c.bytes);
        // A missing record ends the test here, because the checks below dereference the optional.
        ASSERT_TRUE(sauce.has_value()) << c.what;
        EXPECT_EQ(sauce->title, "Title") << c.what;
        EXPECT_EQ(sauce->author, "Author") << c.what;
        EXPECT_EQ(sauce->group, "Group") << c.what;
        EXPECT_EQ(sauce->date, "19960501") << c.what;
        EXPECT_EQ(sauce->data_type, 1) << c.what;
        EXPECT_EQ(sauce->comments, c.comments) << c.what;
        EXPECT_EQ(sauce->picture_bytes, c.picture_bytes) << c.what;
    }
}

TEST(Sauce, NoRecordWhenTheEndIsNoWholeRecord)
{
    const std::string picture = "!|c0F|L00001010\r\n";
    const std::string record = Record(0);
    // A record counts only as the very last 128 bytes. With one byte after it, those 128 bytes
    // begin at "AUCE" and the tag no longer matches.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
            {          "empty",                                   ""},
            {  "plain picture",                              picture},
            {      "cut short",   picture + "\x1a" + record.substr(0,60)},
            { "one byte short",            picture + record.substr(0,                                    127)},
            {"a byte after it",              picture + record + "\n"             },
            { "lower-case tag", picture + "sauce" + record.substr(5)   },
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Read(c.bytes).has_value()) << c.what;
    }
}

TEST(Sauce, StatedFileSizeIsKeptWhateverItSays)
{
    // The stated size is far larger than these 300 bytes, so picture_bytes can only be right if it
    // comes from where the record stands.
    const std::string picture(300, 'x');
    const std::optional<ripshow::SauceRecord> sauce =
            Read(picture + "\x1a" + Record(0, 0xFFFFFFF0u));
    ASSERT_TRUE(sauce.has_value());
    EXPECT_EQ(sauce->file_size, 0xFFFFFFF0u);
    EXPECT_EQ(sauce->picture_bytes, 300u);
}

TEST(Sauce, ZeroBytesEndATextAndTrailingSpacesAreDropped)
{
    // The zero padding also fills the author and group fields, not just the title.
    const std::optional<ripshow::SauceRecord> zeros = Read(Record(0, 0, "Zero padded", '\0'));
    ASSERT_TRUE(zeros.has_value());
    EXPECT_EQ(zeros->title, "Zero padded");
    EXPECT_EQ(zeros->author, "Author");
    // Code page 437 bytes stay as they are.
    const std::optional<ripshow::SauceRecord> cp437 = Read(Record(0, 0, "Caf\x82  "));
    ASSERT_TRUE(cp437.has_value());
    EXPECT_EQ(cp437->title, "Caf\x82");
}

TEST(Sauce, BylineAndDate)
{
    ripshow::SauceRecord sauce;
    EXPECT_EQ(ripshow::SauceByline(sauce), "");
    sauce.title = "Dusk";
    EXPECT_EQ(ripshow::SauceByline(sauce), "Dusk");
    sauce.author = "Ann";
    EXPECT_EQ(ripshow::SauceByline(sauce), "Dusk by Ann");
    sauce.title.clear();
    EXPECT_EQ(ripshow::SauceByline(sauce), "by Ann");
    // Hyphens are put in only when there are eight digits; seven characters, or a letter O in
    // place of a zero, come back unchanged.
    EXPECT_EQ(ripshow::SauceDateText("19960501"), "1996-05-01");
    EXPECT_EQ(ripshow::SauceDateText("1996051"), "1996051");
    EXPECT_EQ(ripshow::SauceDateText("1996O501"), "1996O501");
    EXPECT_EQ(ripshow::SauceDateText(""), "");
}

TEST(Sauce, FileIsReadFromItsEndWhateverItsLength)
{
    // The process id keeps test processes running at the same time off each other's file.
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("sauce-test-" + std::to_string(::getpid()) + ".rip");
    const std::string picture(50000, 'x');
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is read.
    std::ofstream(path, std::ios::binary) << picture << '\x1a' << Comments({"a line"}) << Record(1);
    const std::optional<ripshow::SauceRecord> sauce = ripshow::ReadSauceOfFile(path.string());
    // Removed ahead of the assertions, so a failed one leaves no file behind; the missing path is
    // then used again below.
    std::filesystem::remove(path);
    ASSERT_TRUE(sauce.has_value());
    EXPECT_EQ(sauce->picture_bytes, picture.size());
    EXPECT_EQ(sauce->comments, std::vector<std::string>{"a line"});
    EXPECT_FALSE(ripshow::ReadSauceOfFile(path.string()).has_value());
    EXPECT_FALSE(ripshow::ReadSauceOfFile("/").has_value());
}

} // namespace
