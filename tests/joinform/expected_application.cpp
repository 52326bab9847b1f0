/*
 * Builds, independently of the program's own output, the text that an application file should hold
 * for a given role, set of answers and comment rows. The question lists come from one function,
 * and a second one lays them out with headings, answers and blank lines. Answers are used up in
 * the order the questions are laid out, general ones first, so callers must supply them in that
 * order. A small counter of line ends completes the helpers.
 */
#include "expected_application.h"

namespace joinform_test {

// Roles 1 to 5 share the general list and add a heading and questions of their own. Every other
// number falls to the default branch, whose general list is empty; that is why handle and voice
// number appear among its own questions. The strings go into the expected file unchanged, so any
// edit to wording or spelling here changes the expected bytes.
RoleQuestions QuestionsFor(int role)
{
    const std::vector<std::string> general = {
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
    switch (role) {
    case 1:
        return {
                general,
                "- ANSI Questions -",
                {"How long have you been drawing ANSI?",
                  "What is the best piece of art you have done?", "How big was your largest ANSI?",
                  "How long do you spend on each ANSI?", "Have you ever taken any art classes? Which ones?",
                  "How many good art pics could you put out a month?"}
        };
    case 2:
        return {
                general,
                "- VGA Questions -",
                {"How long have you been drawing VGA?",
                  "What is the best VGA you have done? Resolution?", "How long do you spend on each VGA?",
                  "What VGA draw/paint program do you use?", "How many quality VGA pics could you produce a month?"}
        };
    case 3:
        return {
                general,
                "- Coder Questions -",
                {"How long have you been coding?",
                  "What language(s) do you code in?", "What types of programs have you done?",
                  "What types of programs are you best at?", "What types of effects can you do?",
                  "Can you code in VGA?", "Have you ever taken a programming class?"}
        };
    case 4:
        return {
                general,
                "- Musician Questions -",
                {"How long have you been composing music?",
                  "How long is your average song?", "Do you use original samples?",
                  "What is your preferred format (s3m,mtm,669,mod,etc)?", "What do you use to make your music (ST3,WT,FT,etc)?",
                  "How many quality songs can you compose per month?"}
        };
    case 5:
        return {
                general,
                "- Couriering Questions -",
                {"Are you willing to call LD and pay for it?",
                  "Will you call assigned boards once a week?"}
        };
    default:
        return {
                {                                        },
                "- Distribution Site Questions -",
                { "What is your handle?","What is your voice number?", "What is your first name?",
                 "What is your board's name?", "What is/are the number(s)?",
                 "How much hard drive space do you have?", "What is the percentage of LD callers to your system?",
                 "Would you be willing to grab the releases yourself?", "What nets does your board have?",
                 "What affiliations does your board have?"}
        };
    }
}

// Every question takes three lines: question, answer, blank. For role 5 that gives 1 opening line,
// 2 for the general heading, 33 for eleven questions, 2 for the role's heading, 6 for its two
// questions, 3 around the comments heading and 5 comment rows, 52 in all.
std::string ExpectedApplication(int role,
                                const std::vector<std::string>& answers,
                                const std::vector<std::string>& comment_rows)
{
    const RoleQuestions questions = QuestionsFor(role);
    const std::string end = "\r\n";
    std::string file = end;
    std::size_t next = 0;
    // The counter is captured by reference and runs on from the general questions into the role's
    // own. With too few answers, at() throws; surplus answers are ignored.
    auto block = [&](const std::string& question) {
        file += question + end + answers.at(next++) + end + end;
    };
    // Role 6 has no general part, so its own heading comes straight after the opening blank line.
    if (role == 6) {
        file += questions.heading + end + end;
    } else {
        file += "- General Questions -" + end + end;
        for (const auto& question : questions.general) {
            block(question);
        }
        file += questions.heading + end + end;
    }
    for (const auto& question : questions.own) {
        block(question);
    }
    file += end + "- Further Comments -" + end + end;
    // Five rows are written whatever the caller passes: missing ones become 48 spaces, and rows
    // after the fifth are dropped.
    for (int row = 0; row < 5; ++row) {
        std::string text = row < static_cast<int>(comment_rows.size())
                                   ? comment_rows[static_cast<std::size_t>(row)]
                                   : "";
        // Pads a short row with spaces and cuts a long one, so each row is exactly 48 characters
        // before its line end.
        text.resize(48, ' ');
        file += text + end;
    }
    return file;
}

// Counts line ends rather than lines of text: "a\r\nb" gives 1, since the unfinished "b" is not
// counted, and an empty string gives 0.
int CountLines(const std::string& text)
{
    int lines = 0;
    // Each search resumes two characters on, past the pair just found; without that step it would
    // find the same pair forever.
    for (std::size_t at = text.find("\r\n"); at != std::string::npos;
         at = text.find("\r\n", at + 2)) {
        ++lines;
    }
    return lines;
}

} // namespace joinform_test
