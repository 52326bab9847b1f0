#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "joinform/platform.h"
#include "joinform/screen_services.h"

namespace joinform {

// The file that BeginApplication creates for roles 1 to 5 and AskDistributionSite for role 6
// ("ansi.app" ... "distro.app"); empty for any other role.
std::string_view ApplicationFileName(int role);

// The questions of the program and the application file they are written to.
class Questionnaire {
public:
    Questionnaire(Console& console, RunTime& run_time, ScreenServices& screen);

    // The application file of this run: created by BeginApplication or AskDistributionSite,
    // appended to by the question lists and AskComments, closed by AskComments.
    TextFile& ApplicationFile() { return m_application_file; }

    // Shows the question on the frame, reads the answer, sweeps the question away, wipes the
    // frame and appends the question block (question, answer, empty line) to the application
    // file.
    void AskQuestion(std::string_view question);
    // The slide-out of text standing at column x, row y: 55 frames that spread its characters
    // to the right, cut off after column 68.
    void SweepOut(std::string_view text, int x, int y);

    // Roles 1 to 5: creates the role's application file, writes its first three lines and asks
    // the general questions.
    void BeginApplication(int role);
    void AskAnsiQuestions();
    void AskVgaQuestions();
    void AskCoderQuestions();
    void AskMusicianQuestions();
    void AskCourierQuestions();
    // Role 6: creates "distro.app" and asks the distribution-site questions.
    void AskDistributionSite();

private:
    // Creates (or empties) the application file and writes its opening lines: an empty line,
    // the heading and another empty line.
    void CreateApplicationFile(std::string_view name, std::string_view heading);
    template<std::size_t N>
    void AskRoleQuestions(std::string_view heading,
                          const std::array<std::string_view, N>& questions);

    Console& m_console;
    RunTime& m_run_time;
    ScreenServices& m_screen;
    TextFile m_application_file;
};

} // namespace joinform
