#include "joinform/comment_box.h"

#include <string>

#include "joinform/platform.h"
#include "joinform/questionnaire.h"
#include "joinform/screen_services.h"
#include "joinform/screens.h"

namespace joinform {

std::array<std::array<char, 48>, 5> CommentGrid{};

namespace {

constexpr int BoxWidth = 48;
constexpr int BoxHeight = 5;
constexpr int BoxLeft = 16;
constexpr int BoxTop = 18;

constexpr char Backspace = 8;
constexpr char Enter = 13;
constexpr char Escape = 27;
constexpr char Space = 32;
constexpr char UpperHalfBlock = static_cast<char>(223);

void Put(int column, int row)
{
    BiosGotoXY(static_cast<uint8_t>(column), static_cast<uint8_t>(row));
}

} // namespace

void AskComments()
{
    TextColor(7);
    TextBackground(0);
    GotoXY(16, 19);
    Write("You may now enter a few comments on why you believe");
    GotoXY(16, 20);
    Write("we should let you in the group.");
    TextColor(15);
    GotoXY(16, 21);
    Write("Press [enter]...");
    ReadKey();

    CopyToDisplay(FrameImageCopy);
    EditBox(BoxWidth, BoxHeight, BoxLeft, BoxTop, Space);

    for (int r = 1; r <= BoxHeight; ++r) {
        for (int c = 1; c <= BoxWidth; ++c) {
            GotoXY(c + 15, r + 17);
            CommentGrid[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)] =
                    static_cast<char>(ReadCharAtCursor());
        }
    }

    TextFile& file = ApplicationFile();
    Writeln(file);
    Writeln(file, "- Further Comments -");
    Writeln(file);
    for (const auto& row : CommentGrid) {
        for (char character : row) {
            Write(file, character);
        }
        Writeln(file);
    }
    Close(file);
}

void EditBox(int width, int height, int left, int top, char fill)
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
            key = static_cast<char>(BiosReadKey());
            switch (key) {
            case Escape:
                ConfirmExit(exit_answer);
                if (exit_answer == 'n' || exit_answer == 'N') {
                    RestoreScreen();
                    TextColor(15);
                    TextBackground(0);
                    Put(left + column_count, row);
                } else {
                    done = true;
                }
                break;
            case Backspace:
                if (column_count > 0) {
                    Write(Backspace);
                    Write(fill);
                    Write(Backspace);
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
                    if (previous_key == Enter) {
                        done = true;
                    }
                    word.clear();
                }
                break;
            case Space:
                word.clear();
                Write(Space);
                ++column_count;
                break;
            default:
                Write(key);
                word += key;
                ++column_count;
                break;
            }
        } else {
            // The row is full: a short word that it ends inside moves to the next row, and the
            // next key is echoed after it as it comes.
            column_count = 1;
            if (static_cast<int>(word.size()) <= width - 2 && row < top + height - 1) {
                for (std::size_t i = 0; i < word.size(); ++i) {
                    Write(Backspace);
                    Write(Space);
                    Write(Backspace);
                }
            } else {
                word.clear();
            }
            ++row;
            if (row >= top + height) {
                done = true;
            } else {
                Put(left, row);
                Write(word);
                column_count += static_cast<int>(word.size());
                key = static_cast<char>(BiosReadKey());
                Write(key);
            }
        }
    }
}

void ConfirmExit(char& answer)
{
    HideCursor();
    SaveScreen();

    const std::string blocks_20(20, UpperHalfBlock);
    Put(30, 11);
    TextColor(15);
    TextBackground(7);
    Write(blocks_20);

    Put(30, 12);
    TextColor(11);
    TextBackground(7);
    Write("    Exit (Y/n) ?    ");

    Put(30, 13);
    TextColor(15);
    TextBackground(7);
    Write("    " + std::string(12, UpperHalfBlock) + "    ");

    Put(30, 14);
    TextColor(8);
    TextBackground(0);
    Write(blocks_20);

    answer = static_cast<char>(ReadKey());
    ShowCursor();
}

void ResetCommentBox()
{
    for (auto& row : CommentGrid) {
        row.fill(Space);
    }
}

} // namespace joinform
