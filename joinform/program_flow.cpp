/*
 * Leads one run from a dark screen through title and menu to either a farewell line or a
 * questionnaire and closing screen. Each built-in image is copied while the palette stands at
 * level 0 and only then faded in, so the change of picture stays hidden. The menu leaves its
 * result in Role, which later picks the question list and the file name shown at the end.
 */
#include "joinform/program_flow.h"

#include <string_view>

#include "joinform/screens.h"

namespace joinform {

namespace {

constexpr uint8_t MarkerColumn = 19;
constexpr char Marker = static_cast<char>(254);
// The last menu line, one past the six roles that apply; marker moves wrap between it and 1.
constexpr int16_t LeaveRole = 7;

// Menu lines stand two rows apart: role 1 gives row 10, role 7 row 22.
uint8_t MenuRow(int16_t role)
{
    return static_cast<uint8_t>(8 + 2 * role);
}

// For display only: the files themselves are named by ApplicationFileName, so a changed name has
// to be changed in both lists.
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

} // namespace

ProgramFlow::ProgramFlow(Console& console,
                         Fader& fader,
                         ScreenServices& screen,
                         Questionnaire& questionnaire,
                         CommentBox& comments)
    : m_console(console)
    , m_fader(fader)
    , m_screen(screen)
    , m_questionnaire(questionnaire)
    , m_comments(comments)
{}

void ProgramFlow::StartUp()
{
    m_console.InitConsole();
    m_fader.InitFader();
    MenuChosen = false;
    Role = 1;
    m_screen.ResetVideoMode();
    m_screen.HideCursor();
    m_console.GotoXY(1, 1);
    // The palette has to be read before level 0 blackens the DAC, because every fade is computed
    // from this saved copy.
    m_fader.SavePalette();
    m_fader.SetPaletteLevel(0);
}

void ProgramFlow::ShowTitle()
{
    m_screen.CopyToDisplay(TitleImage);
    m_fader.FadeIn(4);
    LastKey = static_cast<char>(m_console.ReadKey());
    m_fader.FadeOut(4);
}

void ProgramFlow::RunMenu()
{
    m_screen.CopyToDisplay(MenuImage);
    m_fader.FadeIn(2);
    m_console.GotoXY(MarkerColumn, MenuRow(1));
    // EraseMarker and DrawMarker touch only the foreground, so this background has to stay set for
    // the whole menu.
    m_console.TextBackground(7);
    m_console.TextColor(12);
    m_console.Write(Marker);

    LastKey = ' ';
    while (!MenuChosen) {
        LastKey = static_cast<char>(m_console.ReadKey());
        if (LastKey == 0) {
            // Only the second code of an extended key moves the marker.
            LastKey = static_cast<char>(m_console.ReadKey());
            switch (LastKey) {
            // These are scan codes, not letters: H is Up, K Left, M Right and P Down. A typed
            // capital H arrives without the leading 0 and is ignored.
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
    m_fader.FadeOut(1);
}

void ProgramFlow::ShowExitMessage()
{
    m_screen.ResetVideoMode();
    m_console.GotoXY(1, 1);
    m_console.TextColor(7);
    m_console.TextBackground(0);
    m_console.Writeln("** Exited Application Generator.");
    m_fader.FadeIn(1);
    m_screen.ShowCursor();
}

void ProgramFlow::AskForRole()
{
    m_screen.CopyToDisplay(FrameImage);
    m_fader.FadeIn(1);
    if (Role == 6) {
        m_questionnaire.AskDistributionSite();
    } else {
        m_screen.ShowCursor();
        m_questionnaire.BeginApplication(Role);
        switch (Role) {
        case 1: m_questionnaire.AskAnsiQuestions(); break;
        case 2: m_questionnaire.AskVgaQuestions(); break;
        case 3: m_questionnaire.AskCoderQuestions(); break;
        case 4: m_questionnaire.AskMusicianQuestions(); break;
        // Only role 5 is left for the default: 6 took the other branch and 7 ended in RunProgram.
        default: m_questionnaire.AskCourierQuestions(); break;
        }
    }
    m_comments.AskComments();
}

void ProgramFlow::ShowClosingScreen()
{
    m_screen.HideCursor();
    m_fader.FadeOut(1);
    m_screen.CopyToDisplay(ClosingImage);
    m_console.GotoXY(3, 3);
    m_console.TextColor(15);
    m_console.Write("Filename: ");
    // 28 is above 15, so TextColor takes it as colour 12 with the blink bit set.
    m_console.TextColor(28);
    m_console.Write(ClosingName(Role));
    m_fader.FadeIn(1);
    LastKey = static_cast<char>(m_console.ReadKey());
    m_fader.FadeOut(1);
    m_screen.ShowCursor();
    // The last fade left the DAC black; setting the mode again reloads the palette, without which
    // later text would be invisible.
    m_screen.ResetVideoMode();
}

void ProgramFlow::EraseMarker(uint8_t column, uint8_t row)
{
    m_console.GotoXY(column, row);
    m_console.TextColor(0);
    m_console.Write(Marker);
    // Back to 12 at once, because DrawMarker writes in whatever attribute is current.
    m_console.TextColor(12);
}

void ProgramFlow::DrawMarker(uint8_t column, uint8_t row, int16_t new_role)
{
    m_console.GotoXY(column, row);
    m_console.Write(Marker);
    Role = new_role;
}

void ProgramFlow::MoveMarkerUp(int16_t& role)
{
    const auto new_role = static_cast<int16_t>(role == 1 ? LeaveRole : role - 1);
    // RunMenu passes Role itself as role, and DrawMarker overwrites it, so the old row must be
    // erased first.
    EraseMarker(MarkerColumn, MenuRow(role));
    DrawMarker(MarkerColumn, MenuRow(new_role), new_role);
}

void ProgramFlow::MoveMarkerDown(int16_t& role)
{
    const auto new_role = static_cast<int16_t>(role == LeaveRole ? 1 : role + 1);
    EraseMarker(MarkerColumn, MenuRow(role));
    DrawMarker(MarkerColumn, MenuRow(new_role), new_role);
}

int ProgramFlow::RunProgram()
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

} // namespace joinform
