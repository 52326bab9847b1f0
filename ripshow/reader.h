#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The command reader: fed the bytes of a picture, it finds the commands in them by the framing
// of the command set, reads each one's text into the command buffer, takes the level digits and
// the letter off its front and hands the command to an executor.
namespace ripshow {

// One command's text, positions 1 to Capacity, and the number of positions in use. Positions
// past Len keep what earlier commands left there; the buffer starts filled with the character
// '0', so a field that no command has reached yet decodes to 0.
struct CommandBufferType {
    static constexpr int Capacity = 2064;
    std::array<char, Capacity> text{};
    uint16_t Len = 0;

    CommandBufferType() { text.fill('0'); }

    // The character at 1-based position; positions past the capacity read as '0'.
    char At(int position) const
    {
        return position >= 1 && position <= Capacity ? text[static_cast<std::size_t>(position - 1)]
                                                     : '0';
    }
};

inline constexpr int MaxLevelDigits = 11;

// The command being carried out and what earlier commands left in its buffer: one per run,
// shared by the picture's reader and the readers of the scenes it plays.
struct Command {
    CommandBufferType CommandBuffer;
    // The level digits of the current command ("0" when it has none), at most 11 of them.
    std::string CommandLevel = "0";
    char CommandLetter = 0;

    // Appends one character; characters past the capacity are dropped.
    void Append(char c);
    // Takes the level digits and the letter off the buffer's front; false when there is no
    // letter.
    bool SplitCommand();
    // DecodeMegaNum of the w characters at positions k+1 to k+w of the buffer, whatever Len says.
    uint16_t ReadParam(int k, int w) const;
    // Characters first to first+count-1 of the buffer, at most 255 of them.
    std::string BufferText(int first, int count) const;
    // The buffer's text from character first to its end (at most 255 characters); empty when
    // the command is shorter.
    std::string BufferTextFrom(int first) const;
    // Parameter k as a coordinate: the two-character field after the letter's first 2k
    // characters, taken as the signed 16-bit value the library is given.
    int ReadCoordinate(int k) const;
    // Removes the first k characters of the buffer's text; the leftovers past the new Len stay.
    void DropLeading(int k);
};

// The text read as a base-36 number, most significant character first, modulo 65536. Any
// character counts: digits by code - 48, everything else by its upper-cased code - 55.
uint16_t DecodeMegaNum(std::string_view text);
// value (0 or more) as width MegaNum characters, digits then capitals, most significant first:
// numbers as pictures write them, read back by DecodeMegaNum when they fit.
std::string EncodeMegaNum(int value, int width = 2);

// How commands are found among the bytes.
enum class Framing {
    // The viewer's: "!|" starts a run of commands anywhere, "|" separates them, a carriage
    // return ends the run; a line feed is part of a command.
    Viewer,
    // RIPscrip 1.54 lines: "!|" in the first column or Ctrl-A/Ctrl-B "|" anywhere start
    // commands to the end of the line; every other character is raw text. CR, LF and CR LF end
    // lines.
    Complete,
};

// Where the reader sends what it finds. The command is in the run's Command when Execute is
// called.
class CommandExecutor {
public:
    virtual ~CommandExecutor() = default;
    virtual void Execute(Command& command) = 0;
    // One character of raw text and the end of a raw text line (complete framing only).
    virtual void Text(uint8_t) {}
    virtual void TextLineEnd() {}
};

// Called before each byte of the picture is taken, with the number of bytes taken before it;
// paced playback waits there for the byte to arrive.
class ReadObserver {
public:
    virtual ~ReadObserver() = default;
    virtual void BeforeByte(uint64_t bytes_read) = 0;
};

// Reads the commands of one picture (or scene) from the bytes it is fed, in the order and with
// the look-ahead of a DOS text file read a character at a time: the end of the input and a byte
// 26 in front of the next character both count as the end, and a character asked for past the
// end reads as 26. The bytes may come in pieces of any size; commands are executed as soon as
// the bytes that decide them have come, so that after the first N bytes the executor has seen
// what it has seen in a reading of the whole picture when the reader is about to take byte N
// (the moment paced playback shows). Nothing is kept but the bytes not yet taken.
class Reader {
public:
    Reader(Framing framing, Command& command, CommandExecutor& executor);

    // Sees every byte taken from now on; null for none.
    void SetObserver(ReadObserver* observer) { m_observer = observer; }
    // Takes bytes and executes every command they complete.
    void Feed(std::span<const uint8_t> bytes);
    // The end of the input: the rest is read and executed.
    void Finish();
    // True once the framing has stopped reading (at the end, or in front of a byte 26): bytes
    // fed after that are ignored.
    bool Done() const { return m_state == State::Done; }
    // The number of bytes taken from the input, including any asked for past its end.
    uint64_t BytesRead() const { return m_bytes_read; }

private:
    enum class State {
        // Viewer framing.
        Marker,        // about to read the first character of a possible "!|"
        MarkerBar,     // after a "!": about to read the character that must be "|"
        CommandStart,  // about to read the first character of a command
        CommandNext,   // holding character m_c of a command
        Continuation,  // after a backslash: skipping line ends to the next character
        ContinuedNext, // after the character that followed a backslash
        RunEnd,        // after the last command of a run: more runs unless at the end
        BarEnd,        // after a bar that ended a command: another command unless at the end
        // Complete framing.
        LineText,        // about to take a character of a line
        LineMarkerBar,   // holding a marker character m_c: is "|" next?
        LineEndText,     // after a carriage return of raw text: a line feed may follow
        Commands,        // reading commands after the "|" that began them
        CommandsEscape,  // after a backslash in a command: skipping line ends
        CommandsEscaped, // after a backslash and its line ends: the next character is literal
        CommandsLineEnd, // after a carriage return that ended the commands: a line feed may follow
        Done,
    };

    // True when the next character is known: it has come, or the input has ended.
    bool HasByte() const { return m_at < m_pending.size() || m_finished; }
    // The text file's end test: at the end of the input or in front of a byte 26.
    bool AtEnd() const;
    // Takes the next character (26 past the end), seen first by the observer.
    char Take();
    void Run();
    bool StepViewer();
    bool StepComplete();
    void EndViewerCommand(State next);
    void EndCompleteCommand(bool more);

    Framing m_framing;
    Command& m_command;
    CommandExecutor& m_executor;
    ReadObserver* m_observer = nullptr;
    State m_state;
    std::vector<uint8_t> m_pending;
    std::size_t m_at = 0;
    bool m_finished = false;
    uint64_t m_bytes_read = 0;
    char m_c = 0;
    bool m_line_start = true;
    bool m_more = false;
    // The complete framing's look-ahead: a character taken but not yet used.
    bool m_has_pushed = false;
    char m_pushed = 0;
};

} // namespace ripshow
