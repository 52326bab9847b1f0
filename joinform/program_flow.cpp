#include "joinform/program_flow.h"

#include <string_view>

#include "joinform/comment_box.h"
#include "joinform/fader.h"
#include "joinform/platform.h"
#include "joinform/questionnaire.h"
#include "joinform/screen_services.h"
#include "joinform/screens.h"

namespace joinform {

int16_t Role = 1;
bool MenuChosen = false;
char LastKey = ' ';

namespace {

constexpr uint8_t MarkerColumn = 19;
constexpr char Marker = static_cast<char>(254);
constexpr int16_t LeaveRole = 7;

uint8_t MenuRow(int16_t role)
{
    return static_cast<uint8_t>(8 + 2 * role);
}

std::string_view ClosingName(int16_t role)
{
    switch (role) {
    case 1: return "ANSI.APP";
    case 2: return "VGA.APP";
    case 3: return "CODER.APP";
    case 4: return "MUSICIAN.APP";
    case 5: return "COURIER.APP";
    case 6: return "DISTRO.APP";
    default: return {};
    }
}

void StartUp()
{
    console::InitConsole();
    InitFader();
    MenuChosen = false;
    Role = 1;
    ResetVideoMode();
    HideCursor();
    GotoXY(1, 1);
    SavePalette();
    SetPaletteLevel(0);
}

void ShowTitle()
{
    CopyToDisplay(TitleImage);
    FadeIn(4);
    LastKey = static_cast<char>(ReadKey());
    FadeOut(4);
}

void RunMenu()
{
    CopyToDisplay(MenuImage);
    FadeIn(2);
    GotoXY(MarkerColumn, MenuRow(1));
    TextBackground(7);
    TextColor(12);
    Write(Marker);

    LastKey = ' ';
    while (!MenuChosen) {
        LastKey = static_cast<char>(ReadKey());
        if (LastKey == 0) {
            // Only the second code of an extended key moves the marker.
            LastKey = static_cast<char>(ReadKey());
            switch (LastKey) {
            case 'H':
            case 'K': MoveMarkerUp(Role); break;
            case 'M':
            case 'P': MoveMarkerDown(Role); break;
            default: break;
            }
        } else if (LastKey == 13) {
            MenuChosen = true;
        }
    }
    FadeOut(1);
}

void ShowExitMessage()
{
    ResetVideoMode();
    GotoXY(1, 1);
    TextColor(7);
    TextBackground(0);
    Writeln("** Exited Application Generator.");
    FadeIn(1);
    ShowCursor();
}

void AskForRole()
{
    CopyToDisplay(FrameImage);
    FadeIn(1);
    if (Role == 6) {
        AskDistributionSite();
    } else {
        ShowCursor();
        BeginApplication(Role);
        switch (Role) {
        case 1: AskAnsiQuestions(); break;
        case 2: AskVgaQuestions(); break;
        case 3: AskCoderQuestions(); break;
        case 4: AskMusicianQuestions(); break;
        default: AskCourierQuestions(); break;
        }
    }
    AskComments();
}

void ShowClosingScreen()
{
    HideCursor();
    FadeOut(1);
    CopyToDisplay(ClosingImage);
    GotoXY(3, 3);
    TextColor(15);
    Write("Filename: ");
    TextColor(28);
    Write(ClosingName(Role));
    FadeIn(1);
    LastKey = static_cast<char>(ReadKey());
    FadeOut(1);
    ShowCursor();
    ResetVideoMode();
}

} // namespace

void EraseMarker(uint8_t column, uint8_t row)
{
    GotoXY(column, row);
    TextColor(0);
    Write(Marker);
    TextColor(12);
}

void DrawMarker(uint8_t column, uint8_t row, int16_t new_role)
{
    GotoXY(column, row);
    Write(Marker);
    Role = new_role;
}

void MoveMarkerUp(int16_t& role)
{
    const auto new_role = static_cast<int16_t>(role == 1 ? LeaveRole : role - 1);
    EraseMarker(MarkerColumn, MenuRow(role));
    DrawMarker(MarkerColumn, MenuRow(new_role), new_role);
}

void MoveMarkerDown(int16_t& role)
{
    const auto new_role = static_cast<int16_t>(role == LeaveRole ? 1 : role + 1);
    EraseMarker(MarkerColumn, MenuRow(role));
    DrawMarker(MarkerColumn, MenuRow(new_role), new_role);
}

int RunProgram()
{
    StartUp();
    ShowTitle();
    RunMenu();
    if (Role == LeaveRole) {
        ShowExitMessage();
        return 0;
    }
    AskForRole();
    ShowClosingScreen();
    return 0;
}

void ResetProgramFlow()
{
    Role = 1;
    MenuChosen = false;
    LastKey = ' ';
}

} // namespace joinform
