/*
 * Lets the user type free comments into a box on the text screen, then adds them to the
 * application file and closes it. AskComments runs the steps in order: prompt, frame, editing,
 * reading the box back, writing. While EditBox runs, the display holds the only full copy of the
 * text; the editor itself keeps just the current word, the row and a column count. The
 * questionnaire's file must therefore be open for writing beforehand, and whatever stands in the
 * box when editing ends goes into it.
 */
#include "joinform/comment_box.h"

#include <string>

#include "joinform/screens.h"

namespace joinform {

namespace {

// The box covers columns 16 to 63 and rows 18 to 22. AskComments's read loop repeats the position
// as the offsets 15 and 17, one less than BoxLeft and BoxTop, so they must change together.
constexpr int BoxWidth = 48;
constexpr int BoxHeight = 5;
constexpr int BoxLeft = 16;
constexpr int BoxTop = 18;

constexpr char Backspace = 8;
constexpr char Enter = 13;
constexpr char Escape = 27;
constexpr char Space = 32;
constexpr char UpperHalfBlock = static_cast<char>(223);

} // namespace

CommentBox::CommentBox(Console& console,
                       RunTime& run_time,
                       ScreenServices& screen,
                       Questionnaire& questionnaire)
    : m_console(console)
    , m_run_time(run_time)
    , m_screen(screen)
    , m_questionnaire(questionnaire)
{
    for (auto& row : CommentGrid) {
        row.fill(Space);
    }
}

void CommentBox::Put(int column, int row)
{
    m_screen.BiosGotoXY(static_cast<uint8_t>(column), static_cast<uint8_t>(row));
}

void CommentBox::AskComments()
{
    m_console.TextColor(7);
    m_console.TextBackground(0);
    m_console.GotoXY(16, 19);
    m_console.Write("You may now enter a few comments on why you believe");
    m_console.GotoXY(16, 20);
    m_console.Write("we should let you in the group.");
    m_console.TextColor(15);
    m_console.GotoXY(16, 21);
    m_console.Write("Press [enter]...");
    m_console.ReadKey();

    m_screen.CopyToDisplay(FrameImageCopy);
    EditBox(BoxWidth, BoxHeight, BoxLeft, BoxTop, Space);

    // Cells that were never typed in give whatever the frame image has there.
    for (int r = 1; r <= BoxHeight; ++r) {
        for (int c = 1; c <= BoxWidth; ++c) {
            m_console.GotoXY(c + 15, r + 17);
            CommentGrid[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)] =
                    static_cast<char>(m_screen.ReadCharAtCursor());
        }
    }

    TextFile& file = m_questionnaire.ApplicationFile();
    m_run_time.Writeln(file);
    m_run_time.Writeln(file, "- Further Comments -");
    m_run_time.Writeln(file);
    // Rows go out at full width, trailing blanks included, so their length does not depend on what
    // was typed.
    for (const auto& row : CommentGrid) {
        for (char character : row) {
            m_run_time.Write(file, character);
        }
        m_run_time.Writeln(file);
    }
    m_run_time.Close(file);
}

// Ends on a confirmed Escape, on two Enters in a row, or when the last row is left by Enter or
// filled. Rows above the current one can't be reached again.
void CommentBox::EditBox(int width, int height, int left, int top, char fill)
{
    std::string word;
    bool done = false;
    char key = Space;
    char previous_key = Space;
    int column_count = 0;
    int row = top;
    Put(left, top);
    char exit_answer = Space;

    while (!done) {
        if (column_count < width) {
            previous_key = key;
            key = static_cast<char>(m_screen.BiosReadKey());
            switch (key) {
            case Escape:
                ConfirmExit(exit_answer);
                // Any answer but n or N leaves, Enter included. The dialog then stays on the
                // screen, but its rows 11 to 14 lie above the box and don't reach the text read
                // back.
                if (exit_answer == 'n' || exit_answer == 'N') {
                    m_screen.RestoreScreen();
                    // ConfirmExit leaves other colours set and the cursor in the dialog, so both
                    // are put back before typing goes on.
                    m_console.TextColor(15);
                    m_console.TextBackground(0);
                    Put(left + column_count, row);
                } else {
                    done = true;
                }
                break;
            case Backspace:
                if (column_count > 0) {
                    m_console.Write(Backspace);
                    m_console.Write(fill);
                    m_console.Write(Backspace);
                    if (!word.empty()) {
                        word.pop_back();
                    }
                    --column_count;
                }
                break;
            case 0:
                // An extended key counts as a space, so that it parts two Enters.
                key = Space;
                break;
            case Enter:
                ++row;
                if (row == top + height) {
                    done = true;
                } else {
                    column_count = 0;
                    Put(left, row);
                    // Both keys start as a space, so a single Enter on the untouched first row
                    // only moves down.
                    if (previous_key == Enter) {
                        done = true;
                    }
                    word.clear();
                }
                break;
            case Space:
                word.clear();
                m_console.Write(Space);
                ++column_count;
                break;
            default:
                m_console.Write(key);
                word += key;
                ++column_count;
                break;
            }
        } else {
            // The row is full: a short word that it ends inside moves to the next row, and the
            // next key is echoed after it as it comes.
            column_count = 1;
            // At most 46 letters move: with the next key they make 47 columns, which leaves the
            // new row below its limit of 48. On the last row the word stays where it is, as there
            // is no row to take it.
            if (static_cast<int>(word.size()) <= width - 2 && row < top + height - 1) {
                for (std::size_t i = 0; i < word.size(); ++i) {
                    m_console.Write(Backspace);
                    m_console.Write(Space);
                    m_console.Write(Backspace);
                }
            } else {
                word.clear();
            }
            ++row;
            if (row >= top + height) {
                done = true;
            } else {
                Put(left, row);
                m_console.Write(word);
                column_count += static_cast<int>(word.size());
                key = static_cast<char>(m_screen.BiosReadKey());
                m_console.Write(key);
            }
        }
    }
}

// Saves the screen before drawing; restoring it is left to the caller, which does so only when
// editing goes on.
void CommentBox::ConfirmExit(char& answer)
{
    m_screen.HideCursor();
    m_screen.SaveScreen();

    const std::string blocks_20(20, UpperHalfBlock);
    Put(30, 11);
    m_console.TextColor(15);
    m_console.TextBackground(7);
    m_console.Write(blocks_20);

    Put(30, 12);
    m_console.TextColor(11);
    m_console.TextBackground(7);
    m_console.Write("    Exit (Y/n) ?    ");

    Put(30, 13);
    m_console.TextColor(15);
    m_console.TextBackground(7);
    // Four blanks, twelve blocks and four blanks keep this row as wide as the 20 blocks above and
    // below.
    m_console.Write("    " + std::string(12, UpperHalfBlock) + "    ");

    Put(30, 14);
    m_console.TextColor(8);
    m_console.TextBackground(0);
    m_console.Write(blocks_20);

    answer = static_cast<char>(m_console.ReadKey());
    m_screen.ShowCursor();
}

} // namespace joinform
