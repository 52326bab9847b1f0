// The complete set's line framing. A line that starts with "!|" in its first column, or a
// Ctrl-A or Ctrl-B followed by "|" anywhere on a line, begins RIP commands; they are separated by
// "|" and end at the line's end. Every other character is raw text for the text window. Lines
// end with a carriage return, a line feed, or a carriage return and a line feed. A backslash
// makes the next character literal; a backslash before a line end joins the next line, as in the
// viewer's own reader.
#include "../reader.h"

#include <filesystem>
#include <string>

#include "../platform.h"
#include "../startup.h"
#include "complete.h"
#include "state.h"

namespace ripshow::complete {

namespace {

constexpr char CarriageReturn = 13;
constexpr char LineFeed = 10;
constexpr char StartOfHeading = 1;
constexpr char StartOfText = 2;

// Characters from the picture file or from a scene in memory, with one character of look-ahead.
class Source {
public:
    virtual ~Source() = default;
    bool AtEnd() { return !m_pending && End(); }
    char Next()
    {
        if (m_pending) {
            m_pending = false;
            return m_pushed;
        }
        return Get();
    }
    // The next character without taking it; 0 at the end.
    char Peek()
    {
        if (!m_pending) {
            if (End()) {
                return 0;
            }
            m_pushed = Get();
            m_pending = true;
        }
        return m_pushed;
    }

protected:
    virtual bool End() = 0;
    virtual char Get() = 0;

private:
    bool m_pending = false;
    char m_pushed = 0;
};

class FileSource : public Source {
protected:
    bool End() override { return Eof(PictureFile()); }
    char Get() override { return ReadPictureChar(); }
};

class TextSource : public Source {
public:
    explicit TextSource(const std::string& text)
        : m_text(text)
    {}

protected:
    bool End() override { return m_at >= m_text.size() || m_text[m_at] == 26; }
    char Get() override { return m_text[m_at++]; }

private:
    const std::string& m_text;
    std::size_t m_at = 0;
};

bool IsLineEnd(char c)
{
    return c == CarriageReturn || c == LineFeed;
}

// Takes the rest of a line end whose first character was c.
void FinishLineEnd(Source& source, char c)
{
    if (c == CarriageReturn && !source.AtEnd() && source.Peek() == LineFeed) {
        source.Next();
    }
}

void Append(char c)
{
    if (CommandBuffer.Len < CommandBufferType::Capacity) {
        CommandBuffer.text[CommandBuffer.Len] = c;
        ++CommandBuffer.Len;
    }
}

// Reads the commands after the "|" that begins them, to the end of the line.
void ReadCommands(Source& source)
{
    for (;;) {
        CommandBuffer.Len = 0;
        bool more = false;
        while (!source.AtEnd()) {
            char c = source.Next();
            if (c == '|') {
                more = true;
                break;
            }
            if (IsLineEnd(c)) {
                FinishLineEnd(source, c);
                break;
            }
            if (c == '\\') {
                while (!source.AtEnd() && IsLineEnd(source.Peek())) {
                    source.Next();
                }
                if (source.AtEnd()) {
                    break;
                }
                c = source.Next();
            }
            Append(c);
        }
        if (SplitCommand()) {
            ExecuteComplete(CommandLevel, CommandLetter);
        }
        if (!more) {
            return;
        }
    }
}

void RunSource(Source& source)
{
    bool line_start = true;
    while (!source.AtEnd()) {
        const char c = source.Next();
        const bool marker = (c == '!' && line_start) || c == StartOfHeading || c == StartOfText;
        if (marker && !source.AtEnd() && source.Peek() == '|') {
            source.Next();
            ReadCommands(source);
            line_start = true;
            continue;
        }
        if (IsLineEnd(c)) {
            FinishLineEnd(source, c);
            TextLineEnd();
            line_start = true;
            continue;
        }
        TextCharacter(static_cast<uint8_t>(c));
        line_start = false;
    }
}

} // namespace

void RunCompleteCommands(const std::string& picture_path)
{
    const std::filesystem::path folder = std::filesystem::path(picture_path).parent_path();
    S().picture_dir = folder.empty() ? std::string(".") : folder.string();
    FileSource source;
    RunSource(source);
}

void RunSceneText(const std::string& text)
{
    TextSource source(text);
    RunSource(source);
}

} // namespace ripshow::complete
