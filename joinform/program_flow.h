#pragma once

#include <cstdint>

#include "joinform/comment_box.h"
#include "joinform/fader.h"
#include "joinform/platform.h"
#include "joinform/questionnaire.h"
#include "joinform/screen_services.h"

namespace joinform {

// The program's main flow: start-up, title, the role menu, the questionnaire or the exit
// message, and the closing screen.
class ProgramFlow {
public:
    ProgramFlow(Console& console,
                Fader& fader,
                ScreenServices& screen,
                Questionnaire& questionnaire,
                CommentBox& comments);

    // The menu choice, 1 to 7: roles 1 to 6 apply, 7 leaves the program.
    int16_t Role = 1;
    // Set when Enter is read in the menu.
    bool MenuChosen = false;
    // Every key that the main flow reads.
    char LastKey = ' ';

    // Puts the unselected marker (character 254 in 70h) back in a menu cell.
    void EraseMarker(uint8_t column, uint8_t row);
    // Draws the marker in the current attribute (7Ch during the menu) and makes new_role
    // current.
    void DrawMarker(uint8_t column, uint8_t row, int16_t new_role);
    // One line up (7 after 1) and one line down (1 after 7).
    void MoveMarkerUp(int16_t& role);
    void MoveMarkerDown(int16_t& role);

    // The program from start-up to its end: title, menu, questionnaire or exit message, closing
    // screen. Returns the exit code of a normal end (0); Halt and run-time errors end it by
    // throwing pc::ProgramExit.
    int RunProgram();

private:
    void StartUp();
    void ShowTitle();
    void RunMenu();
    void ShowExitMessage();
    void AskForRole();
    void ShowClosingScreen();

    Console& m_console;
    Fader& m_fader;
    ScreenServices& m_screen;
    Questionnaire& m_questionnaire;
    CommentBox& m_comments;
};

} // namespace joinform
