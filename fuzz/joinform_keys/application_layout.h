#pragma once

#include <string>
#include <string_view>

// The layout of the questionnaire's application files, kept apart from the program's own tables
// so that a check against it is a second opinion: for each role the fixed lines (headings, the
// questions in order, empty lines) and the places of answers and comment rows.
namespace fuzz_support {

// The file name that the questionnaire writes for a role 1 to 6; empty for any other role.
std::string_view ApplicationFileName(int role);
// The number of lines of a complete file of the role.
int ApplicationLineCount(int role);

// Checks a file's bytes against the role's layout: every line ended by CR LF, the fixed lines
// in place, answers of at most 126 characters without a line break, comment rows of exactly 48
// characters, nothing after the last line. With partial set the bytes may also stop anywhere,
// as a file left unclosed keeps only the whole 128-byte buffers written out so far. Returns an
// empty string when the file fits, else a sentence saying where it does not.
std::string CheckApplicationFile(int role, std::string_view bytes, bool partial);

} // namespace fuzz_support
