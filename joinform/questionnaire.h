#pragma once

#include <string_view>

#include "joinform/platform.h"

namespace joinform {

// The application file of this run: created by BeginApplication or AskDistributionSite,
// appended to by the question lists and AskComments, closed by AskComments.
TextFile& ApplicationFile();

// The file that BeginApplication creates for roles 1 to 5 and AskDistributionSite for role 6
// ("ansi.app" ... "distro.app"); empty for any other role.
std::string_view ApplicationFileName(int role);

// Shows the question on the frame, reads the answer, sweeps the question away, wipes the frame
// and appends the question block (question, answer, empty line) to the application file.
void AskQuestion(std::string_view question);
// The slide-out of text standing at column x, row y: 55 frames that spread its characters to
// the right, cut off after column 68.
void SweepOut(std::string_view text, int x, int y);

// Roles 1 to 5: creates the role's application file, writes its first three lines and asks the
// general questions.
void BeginApplication(int role);
void AskAnsiQuestions();
void AskVgaQuestions();
void AskCoderQuestions();
void AskMusicianQuestions();
void AskCourierQuestions();
// Role 6: creates "distro.app" and asks the distribution-site questions.
void AskDistributionSite();

// A fresh, unopened application file for a new run.
void ResetQuestionnaire();

} // namespace joinform
