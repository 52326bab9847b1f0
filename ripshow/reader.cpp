/*
 * Cuts the bytes of a RIPscrip picture into commands while they arrive in pieces. Feed adds bytes
 * to m_pending, and Run makes single steps of a state machine, one machine for each framing, until
 * the input runs short or ends. When a command is complete, SplitCommand moves its level and
 * letter out of CommandBuffer, and the executor gets the command with just the parameters left
 * there, which ReadParam and its relatives decode. The viewer's framing skips what lies outside
 * commands, while the complete framing passes it on as text. Finish comes after the last Feed.
 */
#include "reader.h"

#include <algorithm>

namespace ripshow {

namespace {

constexpr char CarriageReturn = 13;
constexpr char LineFeed = 10;
constexpr char VerticalBar = '|';
constexpr uint8_t CtrlZ = 26;
constexpr char StartOfHeading = 1;
constexpr char StartOfText = 2;

// A line feed is not a delimiter here, so in the viewer's framing it stays in the command as an
// ordinary character; the complete framing ends the command at it.
bool IsDelimiter(char c)
{
    return c == CarriageReturn || c == VerticalBar;
}

bool IsLevelDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsLineEnd(char c)
{
    return c == CarriageReturn || c == LineFeed;
}

} // namespace

void Command::Append(char c)
{
    // Characters past the capacity are dropped; the command keeps its first 2064.
    if (CommandBuffer.Len < CommandBufferType::Capacity) {
        CommandBuffer.text[CommandBuffer.Len] = c;
        ++CommandBuffer.Len;
    }
}

// Leading digits are the level, the next character is the letter, and both are removed from the
// buffer: "1U0A" gives level "1", letter 'U' and leaves "0A". Without digits the level is "0". An
// empty buffer or one with digits alone has no letter, so the result is false and nothing is to be
// executed.
bool Command::SplitCommand()
{
    int digits = 0;
    while (digits < CommandBuffer.Len && IsLevelDigit(CommandBuffer.At(digits + 1))) {
        ++digits;
    }
    if (digits == CommandBuffer.Len) {
        CommandBuffer.Len = 0;
        return false;
    }
    if (digits >= 1) {
        CommandLevel.assign(CommandBuffer.text.data(),
                            static_cast<std::size_t>(std::min(digits, MaxLevelDigits)));
    } else {
        CommandLevel.assign(1, '0');
    }
    CommandLetter = CommandBuffer.At(digits + 1);
    DropLeading(digits + 1);
    return true;
}

// Fills the digits from the right: 640 at width 2 is 17 * 36 + 28, which gives "HS". Digits that
// do not fit the width are lost, so 1296 at width 2 gives "00".
std::string EncodeMegaNum(int value, int width)
{
    std::string out(static_cast<std::size_t>(width), '0');
    for (int i = width - 1; i >= 0; --i) {
        const int digit = value % 36;
        out[static_cast<std::size_t>(i)] =
                static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10);
        value /= 36;
    }
    return out;
}

// Adds the digits from the right with places 1, 36, 1296 and so on, so "HS" is 28 + 17 * 36 = 640.
// Lower case counts as upper case, and empty text is 0. The sum is kept modulo 65536: "ZZZZ" gives
// 41215. Other characters are not refused but count as their code minus 55, which makes a space
// -23.
uint16_t DecodeMegaNum(std::string_view text)
{
    uint16_t total = 0;
    uint16_t place = 1;
    for (auto it = text.rbegin(); it != text.rend(); ++it) {
        int code = static_cast<unsigned char>(*it);
        if (code >= 'a' && code <= 'z') {
            code -= 'a' - 'A';
        }
        const int digit = (code >= '0' && code <= '9') ? code - 48 : code - 55;
        total = static_cast<uint16_t>(total + digit * place);
        place = static_cast<uint16_t>(place * 36);
    }
    return total;
}

// k is the number of parameter characters to skip, so k = 0 starts at the first one. Widths
// outside 0 to 8 are clamped to fit field.
uint16_t Command::ReadParam(int k, int w) const
{
    char field[8] = {};
    const int width = std::clamp(w, 0, static_cast<int>(sizeof field));
    for (int i = 0; i < width; ++i) {
        field[i] = CommandBuffer.At(k + 1 + i);
    }
    return DecodeMegaNum(std::string_view(field, static_cast<std::size_t>(width)));
}

// first counts from 1. The length is limited to 255 characters and to the end of the buffer's
// storage, not to Len; BufferTextFrom is the one that stops at Len.
std::string Command::BufferText(int first, int count) const
{
    if (first < 1 || first > CommandBufferType::Capacity) {
        return {};
    }
    const int available = CommandBufferType::Capacity - first + 1;
    const int taken = std::min(std::clamp(count, 0, 255), available);
    return std::string(CommandBuffer.text.data() + (first - 1), static_cast<std::size_t>(taken));
}

std::string Command::BufferTextFrom(int first) const
{
    return CommandBuffer.Len >= first ? BufferText(first, CommandBuffer.Len - first + 1)
                                      : std::string();
}

// k counts coordinates of two digits each, so k = 1 reads characters 3 and 4. The cast brings back
// a negative sum that wrapped in uint16_t: two spaces give -23 - 828 = -851.
int Command::ReadCoordinate(int k) const
{
    return static_cast<int16_t>(ReadParam(2 * k, 2));
}

void Command::DropLeading(int k)
{
    const int len = CommandBuffer.Len;
    if (k <= 0) {
        return;
    }
    if (k >= len) {
        CommandBuffer.Len = 0;
        return;
    }
    // The ranges overlap, which std::copy allows here because the destination begins before the
    // source. Dropping 2 from "ABCDE" leaves "CDE" and a Len of 3.
    std::copy(CommandBuffer.text.begin() + k,
              CommandBuffer.text.begin() + len,
              CommandBuffer.text.begin());
    CommandBuffer.Len = static_cast<uint16_t>(len - k);
}

// The viewer's framing expects a marker from the first byte on, while the complete framing starts
// in ordinary text.
Reader::Reader(Framing framing, Command& command, CommandExecutor& executor)
    : m_framing(framing)
    , m_command(command)
    , m_executor(executor)
    , m_state(framing == Framing::Viewer ? State::Marker : State::LineText)
{}

void Reader::Feed(std::span<const uint8_t> bytes)
{
    if (m_state == State::Done || m_finished) {
        return;
    }
    m_pending.insert(m_pending.end(), bytes.begin(), bytes.end());
    Run();
}

// Feed takes nothing after this. The further Run lets a command that is still being gathered end
// with the input.
void Reader::Finish()
{
    m_finished = true;
    Run();
}

// A Ctrl-Z counts as the end but is only looked at here, not used up.
bool Reader::AtEnd() const
{
    return m_at >= m_pending.size() || m_pending[m_at] == CtrlZ;
}

char Reader::Take()
{
    // The observer is told before the byte is handed out, with the number of bytes taken so far,
    // so it can act on the picture as it stood without this byte.
    if (m_observer != nullptr) {
        m_observer->BeforeByte(m_bytes_read);
    }
    ++m_bytes_read;
    if (m_at >= m_pending.size()) {
        return static_cast<char>(CtrlZ); // and the input stays at its end
    }
    return static_cast<char>(m_pending[m_at++]);
}

void Reader::Run()
{
    if (m_framing == Framing::Viewer) {
        while (m_state != State::Done && StepViewer()) {
        }
    } else {
        while (m_state != State::Done && StepComplete()) {
        }
    }
    // Used bytes are dropped only after the steps, and m_at goes back to 0 to match. Characters
    // held in m_c or m_pushed were taken already, so they survive this. Once the state is Done,
    // what is left, such as bytes after a Ctrl-Z, is thrown away.
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(m_at));
    m_at = 0;
    if (m_state == State::Done) {
        m_pending.clear();
    }
}

// One step of the viewer's framing; false when it waits for more input. Each step needs at most
// the next character, which it asks for before doing anything else; a command ended by its
// delimiter is carried out before the character after the delimiter has come.
bool Reader::StepViewer()
{
    if (m_state == State::CommandNext && IsDelimiter(m_c)) {
        // A carriage return ends the run; a bar means another command follows unless the input
        // ends there.
        EndViewerCommand(m_c == VerticalBar ? State::BarEnd : State::RunEnd);
        return true;
    }
    if (!HasByte()) {
        return false;
    }
    switch (m_state) {
    case State::Marker: m_state = Take() == '!' ? State::MarkerBar : State::RunEnd; return true;
    // The character after '!' is used up whether or not it is a bar, so "!!|" does not start a
    // run.
    case State::MarkerBar:
        m_state = Take() == VerticalBar ? State::CommandStart : State::RunEnd;
        return true;
    // Going back to Marker after each character that fits nowhere is how the text between runs is
    // skipped, including the line feed after a carriage return.
    case State::RunEnd: m_state = AtEnd() ? State::Done : State::Marker; return true;
    case State::BarEnd: m_state = AtEnd() ? State::Done : State::CommandStart; return true;
    case State::CommandStart:
        m_command.CommandBuffer.Len = 0;
        m_c = Take();
        m_state = State::CommandNext;
        return true;
    case State::CommandNext:
        if (AtEnd()) {
            // The end also ends the command and the run.
            m_command.Append(m_c);
            EndViewerCommand(State::RunEnd);
            return true;
        }
        // The backslash itself is not stored. As Continuation appends the next character without
        // testing it as a delimiter, "\|" puts a bar into the command.
        if (m_c == '\\') {
            m_state = State::Continuation;
            return true;
        }
        m_command.Append(m_c);
        m_c = Take();
        return true;
    case State::Continuation: {
        // A backslash makes the next character literal, after any line ends, which it joins.
        const char c = Take();
        if (c != LineFeed && c != CarriageReturn) {
            m_command.Append(c);
            m_state = State::ContinuedNext;
        }
        return true;
    }
    case State::ContinuedNext:
        // The literal character went straight into the buffer, so m_c needs a new character before
        // CommandNext can test it.
        m_c = Take();
        m_state = State::CommandNext;
        return true;
    default: m_state = State::Done; return true;
    }
}

void Reader::EndViewerCommand(State next)
{
    // Two bars in a row give an empty command, which is dropped here without a call to the
    // executor.
    if (m_command.SplitCommand()) {
        m_executor.Execute(m_command);
    }
    m_state = next;
}

// One step of the complete framing; false when it waits for more input. A character looked at
// but not used is kept in m_pushed, as a one-character look-ahead.
bool Reader::StepComplete()
{
    // Takes the next character into c, from the look-ahead or the input; false with c unset
    // when the input is at its end.
    const auto next = [this](char& c) {
        if (m_has_pushed) {
            m_has_pushed = false;
            c = m_pushed;
            return true;
        }
        if (AtEnd()) {
            return false;
        }
        c = Take();
        return true;
    };
    // Looks at the next character without using it; false at the end.
    const auto peek = [this](char& c) {
        if (!m_has_pushed) {
            if (AtEnd()) {
                return false;
            }
            m_pushed = Take();
            m_has_pushed = true;
        }
        c = m_pushed;
        return true;
    };
    // A character in m_pushed has already left m_pending, so it is enough for a step even when no
    // byte is waiting.
    if (!m_has_pushed && !HasByte()) {
        return false;
    }
    char c = 0;
    switch (m_state) {
    case State::LineText:
        if (!next(c)) {
            m_state = State::Done;
            return true;
        }
        // An exclamation mark opens a run only at the start of a line, the two control characters
        // anywhere.
        if ((c == '!' && m_line_start) || c == StartOfHeading || c == StartOfText) {
            m_c = c;
            m_state = State::LineMarkerBar;
            return true;
        }
        if (c == CarriageReturn) {
            m_state = State::LineEndText;
            return true;
        }
        if (c == LineFeed) {
            m_executor.TextLineEnd();
            m_line_start = true;
            return true;
        }
        m_executor.Text(static_cast<uint8_t>(c));
        m_line_start = false;
        return true;
    case State::LineMarkerBar:
        if (peek(c) && c == VerticalBar) {
            m_has_pushed = false;
            m_command.CommandBuffer.Len = 0;
            m_more = false;
            m_state = State::Commands;
            return true;
        }
        // Without a bar the marker was plain text after all. The character that peek saw stays in
        // m_pushed and is handled next by LineText.
        m_executor.Text(static_cast<uint8_t>(m_c));
        m_line_start = false;
        m_state = State::LineText;
        return true;
    case State::LineEndText:
        // Using up a line feed here makes a CR LF pair count as one line end.
        if (peek(c) && c == LineFeed) {
            m_has_pushed = false;
        }
        m_executor.TextLineEnd();
        m_line_start = true;
        m_state = State::LineText;
        return true;
    case State::Commands:
        if (!next(c)) {
            EndCompleteCommand(false);
            return true;
        }
        if (c == VerticalBar) {
            EndCompleteCommand(true);
        } else if (c == CarriageReturn) {
            m_state = State::CommandsLineEnd;
        } else if (c == LineFeed) {
            EndCompleteCommand(false);
        } else if (c == '\\') {
            m_state = State::CommandsEscape;
        } else {
            m_command.Append(c);
        }
        return true;
    case State::CommandsLineEnd:
        if (peek(c) && c == LineFeed) {
            m_has_pushed = false;
        }
        EndCompleteCommand(false);
        return true;
    case State::CommandsEscape:
        // Line ends after a backslash are skipped; the character after them is literal.
        if (!peek(c)) {
            EndCompleteCommand(false);
            return true;
        }
        m_has_pushed = false;
        // For a line end the state stays as it is, so a backslash before CR LF skips both and
        // joins the lines.
        if (!IsLineEnd(c)) {
            m_command.Append(c);
            m_state = State::Commands;
        }
        return true;
    default: m_state = State::Done; return true;
    }
}

void Reader::EndCompleteCommand(bool more)
{
    if (m_command.SplitCommand()) {
        m_executor.Execute(m_command);
    }
    if (more) {
        // SplitCommand leaves the parameters in the buffer, so they have to be cleared before the
        // next command of the run is gathered. When the run is over, LineMarkerBar does this at
        // the next marker, and m_line_start lets a '!' that follows directly open one.
        m_command.CommandBuffer.Len = 0;
        m_state = State::Commands;
    } else {
        m_line_start = true;
        m_state = State::LineText;
    }
}

} // namespace ripshow
