#pragma once

#include <array>

#include "joinform/platform.h"
#include "joinform/questionnaire.h"
#include "joinform/screen_services.h"

namespace joinform {

// The comments section: the box the applicant types into and the "Exit (Y/n) ?" pop-up.
class CommentBox {
public:
    CommentBox(Console& console,
               RunTime& run_time,
               ScreenServices& screen,
               Questionnaire& questionnaire);

    // The comment box read back from the screen: row r, column c (from 0) is the character at
    // screen column c + 16, row r + 18. All spaces until AskComments reads it.
    std::array<std::array<char, 48>, 5> CommentGrid{};

    // Takes the applicant's comments in a 5 x 48 box, appends the comments section to the
    // application file and closes it.
    void AskComments();
    // A small line editor with word wrap over width x height cells from (left, top); the screen
    // holds the text. Ends on Enter on the last row, two Enters in a row, the last row filling
    // up, or Esc answered with anything but n or N.
    void EditBox(int width, int height, int left, int top, char fill);
    // Saves the screen, shows the "Exit (Y/n) ?" pop-up and reads one key into answer. The
    // screen is left as the pop-up made it.
    void ConfirmExit(char& answer);

private:
    void Put(int column, int row);

    Console& m_console;
    RunTime& m_run_time;
    ScreenServices& m_screen;
    Questionnaire& m_questionnaire;
};

} // namespace joinform
