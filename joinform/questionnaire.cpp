/*
 * Asks the applicant a fixed list of questions one at a time and appends each answer to a text
 * file. Roles 1 to 5 get the general list followed by a list of their own, while role 6 has a
 * single separate list. Whatever the list, each question passes through AskQuestion, which handles
 * screen, input and file together. The file has to be created before a role's list is asked, and
 * it is left open at the end so that the comments can follow.
 */
#include "joinform/questionnaire.h"

#include <string>

#include "joinform/screens.h"

namespace joinform {

namespace {

// The right-hand limit of the sweep, whatever column the text starts at.
constexpr int SweepLastColumn = 68;
// From column 16 there are 53 columns up to 68, so frame 52 still shows the first character at
// column 68 and frames 53 and 54 write only spaces, leaving the line blank.
constexpr int SweepFrames = 55;

// Keep the array size equal to the number of strings: a larger size would add empty questions at
// the end. A question starts at column 16, so text beyond 53 characters would lie past column 68,
// out of the sweep's reach.
constexpr std::array<std::string_view, 11> GeneralQuestions = {
        "What is your handle?",
        "What is your real name?",
        "What is your age?",
        "What is the best time to get in touch with you?",
        "How many years have you been BBSing?",
        "If a sysop, list name and number of you board.",
        "Do you belong to any other groups? Which ones?",
        "What is your voice number?",
        "Enter your city, state, and country.",
        "Enter your computer make and speed.",
        "Enter your modem make and speed.",
};

constexpr std::array<std::string_view, 6> AnsiQuestions = {
        "How long have you been drawing ANSI?",
        "What is the best piece of art you have done?",
        "How big was your largest ANSI?",
        "How long do you spend on each ANSI?",
        "Have you ever taken any art classes? Which ones?",
        "How many good art pics could you put out a month?",
};

constexpr std::array<std::string_view, 5> VgaQuestions = {
        "How long have you been drawing VGA?",
        "What is the best VGA you have done? Resolution?",
        "How long do you spend on each VGA?",
        "What VGA draw/paint program do you use?",
        "How many quality VGA pics could you produce a month?",
};

constexpr std::array<std::string_view, 7> CoderQuestions = {
        "How long have you been coding?",
        "What language(s) do you code in?",
        "What types of programs have you done?",
        "What types of programs are you best at?",
        "What types of effects can you do?",
        "Can you code in VGA?",
        "Have you ever taken a programming class?",
};

constexpr std::array<std::string_view, 6> MusicianQuestions = {
        "How long have you been composing music?",
        "How long is your average song?",
        "Do you use original samples?",
        "What is your preferred format (s3m,mtm,669,mod,etc)?",
        "What do you use to make your music (ST3,WT,FT,etc)?",
        "How many quality songs can you compose per month?",
};

constexpr std::array<std::string_view, 2> CourierQuestions = {
        "Are you willing to call LD and pay for it?",
        "Will you call assigned boards once a week?",
};

// Asked in place of the general questions, which is why handle and voice number appear here again.
constexpr std::array<std::string_view, 10> DistributionSiteQuestions = {
        "What is your handle?",
        "What is your voice number?",
        "What is your first name?",
        "What is your board's name?",
        "What is/are the number(s)?",
        "How much hard drive space do you have?",
        "What is the percentage of LD callers to your system?",
        "Would you be willing to grab the releases yourself?",
        "What nets does your board have?",
        "What affiliations does your board have?",
};

} // namespace

Questionnaire::Questionnaire(Console& console, RunTime& run_time, ScreenServices& screen)
    : m_console(console)
    , m_run_time(run_time)
    , m_screen(screen)
{}

void Questionnaire::CreateApplicationFile(std::string_view name, std::string_view heading)
{
    TextFile& file = ApplicationFile();
    // Assign only ties the name to the file; Rewrite then creates or truncates it, so a new
    // application for the same role replaces the earlier one.
    m_run_time.Assign(file, name);
    m_run_time.Rewrite(file);
    m_run_time.Writeln(file);
    m_run_time.Writeln(file, heading);
    m_run_time.Writeln(file);
}

// N is deduced from the list, so lists of different lengths share this body. No empty line is
// written before the heading, because the preceding question block already ended with one.
template<std::size_t N>
void Questionnaire::AskRoleQuestions(std::string_view heading,
                                     const std::array<std::string_view, N>& questions)
{
    TextFile& file = ApplicationFile();
    m_run_time.Writeln(file, heading);
    m_run_time.Writeln(file);
    for (std::string_view question : questions) {
        AskQuestion(question);
    }
}

std::string_view ApplicationFileName(int role)
{
    switch (role) {
    case 1: return "ansi.app";
    case 2: return "vga.app";
    case 3: return "coder.app";
    case 4: return "musician.app";
    case 5: return "courier.app";
    case 6: return "distro.app";
    default: return {};
    }
}

void Questionnaire::AskQuestion(std::string_view question)
{
    m_console.TextColor(7);
    m_console.TextBackground(0);
    m_console.GotoXY(16, 19);
    m_console.Write(question);

    m_console.TextColor(15);
    m_console.GotoXY(16, 21);
    // For role 6 this is where the cursor first comes back after start-up hid it; AskForRole shows
    // it only for the other roles.
    m_screen.ShowCursor();
    // An answer may have 126 characters: 65 fit from column 16 to 80 and the rest wrap to column 1
    // of row 22, over the frame. That is why the whole image is copied back below.
    const std::string answer = m_console.Readln();

    m_console.TextColor(7);
    // Must name the same cell where the question was written, since the sweep redraws the text
    // from there.
    SweepOut(question, 16, 19);
    m_screen.CopyToDisplay(FrameImageCopy);

    // The block is written only after the sweep, so a Ctrl-Break during the animation ends the
    // program without this answer in the file.
    TextFile& file = ApplicationFile();
    m_run_time.Writeln(file, question);
    m_run_time.Writeln(file, answer);
    m_run_time.Writeln(file);
}

// Each frame rewrites the line from x with as many spaces before every character as the frame's
// number. "AB" at column 16 stands at 16 and 17 in frame 0, at 17 and 19 in frame 1, and at 18 and
// 21 in frame 2. The spaces also wipe what the frame before left behind.
void Questionnaire::SweepOut(std::string_view text, int x, int y)
{
    m_screen.HideCursor();
    for (int frame = 0; frame < SweepFrames; ++frame) {
        m_screen.BiosGotoXY(static_cast<uint8_t>(x), static_cast<uint8_t>(y));
        int column = x;
        for (char character : text) {
            if (frame > 0 && column <= SweepLastColumn) {
                for (int space = 0; space < frame; ++space) {
                    if (column <= SweepLastColumn) {
                        m_console.Write(' ');
                    }
                    ++column;
                }
            }
            // Once column passes the limit, nothing more of this frame is written: the remaining
            // characters are dropped, not wrapped.
            if (column <= SweepLastColumn) {
                m_console.Write(character);
                ++column;
            }
        }
    }
    m_screen.ShowCursor();
}

void Questionnaire::BeginApplication(int role)
{
    CreateApplicationFile(ApplicationFileName(role), "- General Questions -");
    for (std::string_view question : GeneralQuestions) {
        AskQuestion(question);
    }
}

// Appends to the file that BeginApplication opened, so it must run after it; the same holds for
// the four lists below.
void Questionnaire::AskAnsiQuestions()
{
    AskRoleQuestions("- ANSI Questions -", AnsiQuestions);
}

void Questionnaire::AskVgaQuestions()
{
    AskRoleQuestions("- VGA Questions -", VgaQuestions);
}

void Questionnaire::AskCoderQuestions()
{
    AskRoleQuestions("- Coder Questions -", CoderQuestions);
}

void Questionnaire::AskMusicianQuestions()
{
    AskRoleQuestions("- Musician Questions -", MusicianQuestions);
}

void Questionnaire::AskCourierQuestions()
{
    AskRoleQuestions("- Couriering Questions -", CourierQuestions);
}

void Questionnaire::AskDistributionSite()
{
    // The list's heading serves as the file's opening heading, so the questions follow without
    // AskRoleQuestions.
    CreateApplicationFile(ApplicationFileName(6), "- Distribution Site Questions -");
    for (std::string_view question : DistributionSiteQuestions) {
        AskQuestion(question);
    }
}

} // namespace joinform
