#include "joinform/questionnaire.h"

#include <array>
#include <memory>
#include <string>

#include "joinform/screen_services.h"
#include "joinform/screens.h"

namespace joinform {

namespace {

std::unique_ptr<TextFile> g_application_file;

// The right-hand limit of the sweep, whatever column the text starts at.
constexpr int SweepLastColumn = 68;
constexpr int SweepFrames = 55;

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

// Creates (or empties) the application file and writes its opening lines: an empty line, the
// heading and another empty line.
void CreateApplicationFile(std::string_view name, std::string_view heading)
{
    TextFile& file = ApplicationFile();
    Assign(file, name);
    Rewrite(file);
    Writeln(file);
    Writeln(file, heading);
    Writeln(file);
}

template<std::size_t N>
void AskRoleQuestions(std::string_view heading, const std::array<std::string_view, N>& questions)
{
    TextFile& file = ApplicationFile();
    Writeln(file, heading);
    Writeln(file);
    for (std::string_view question : questions) {
        AskQuestion(question);
    }
}

} // namespace

TextFile& ApplicationFile()
{
    if (!g_application_file) {
        g_application_file = std::make_unique<TextFile>();
    }
    return *g_application_file;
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

void AskQuestion(std::string_view question)
{
    TextColor(7);
    TextBackground(0);
    GotoXY(16, 19);
    Write(question);

    TextColor(15);
    GotoXY(16, 21);
    ShowCursor();
    const std::string answer = Readln();

    TextColor(7);
    SweepOut(question, 16, 19);
    CopyToDisplay(FrameImageCopy);

    TextFile& file = ApplicationFile();
    Writeln(file, question);
    Writeln(file, answer);
    Writeln(file);
}

void SweepOut(std::string_view text, int x, int y)
{
    HideCursor();
    for (int frame = 0; frame < SweepFrames; ++frame) {
        BiosGotoXY(static_cast<uint8_t>(x), static_cast<uint8_t>(y));
        int column = x;
        for (char character : text) {
            if (frame > 0 && column <= SweepLastColumn) {
                for (int space = 0; space < frame; ++space) {
                    if (column <= SweepLastColumn) {
                        Write(' ');
                    }
                    ++column;
                }
            }
            if (column <= SweepLastColumn) {
                Write(character);
                ++column;
            }
        }
    }
    ShowCursor();
}

void BeginApplication(int role)
{
    CreateApplicationFile(ApplicationFileName(role), "- General Questions -");
    for (std::string_view question : GeneralQuestions) {
        AskQuestion(question);
    }
}

void AskAnsiQuestions()
{
    AskRoleQuestions("- ANSI Questions -", AnsiQuestions);
}

void AskVgaQuestions()
{
    AskRoleQuestions("- VGA Questions -", VgaQuestions);
}

void AskCoderQuestions()
{
    AskRoleQuestions("- Coder Questions -", CoderQuestions);
}

void AskMusicianQuestions()
{
    AskRoleQuestions("- Musician Questions -", MusicianQuestions);
}

void AskCourierQuestions()
{
    AskRoleQuestions("- Couriering Questions -", CourierQuestions);
}

void AskDistributionSite()
{
    CreateApplicationFile(ApplicationFileName(6), "- Distribution Site Questions -");
    for (std::string_view question : DistributionSiteQuestions) {
        AskQuestion(question);
    }
}

void ResetQuestionnaire()
{
    g_application_file = std::make_unique<TextFile>();
}

} // namespace joinform
