#include "reader.h"

#include <algorithm>

#include "commands.h"
#include "platform.h"
#include "startup.h"

namespace ripshow {

CommandBufferType CommandBuffer;
std::string CommandLevel(1, '0');
char CommandLetter = 0;

namespace {

constexpr char CarriageReturn = 13;
constexpr char LineFeed = 10;
constexpr char VerticalBar = '|';

bool IsDelimiter(char c)
{
    return c == CarriageReturn || c == VerticalBar;
}

bool IsLevelDigit(char c)
{
    return c >= '0' && c <= '9';
}

ReadObserver g_read_observer = nullptr;
void* g_read_observer_context = nullptr;
uint64_t g_bytes_read = 0;

} // namespace

char ReadPictureChar()
{
    if (g_read_observer != nullptr) {
        g_read_observer(g_read_observer_context, g_bytes_read);
    }
    ++g_bytes_read;
    return static_cast<char>(Read(PictureFile()));
}

namespace {

void Append(char c)
{
    // Characters past the capacity are dropped; the command keeps its first 2064.
    if (CommandBuffer.Len < CommandBufferType::Capacity) {
        CommandBuffer.text[CommandBuffer.Len] = c;
        ++CommandBuffer.Len;
    }
}

} // namespace

void ResetReader()
{
    CommandBuffer.text.fill('0');
    CommandBuffer.Len = 0;
    CommandLevel.assign(1, '0');
    CommandLetter = 0;
    g_bytes_read = 0;
}

void ObserveReading(ReadObserver observer, void* context)
{
    g_read_observer = observer;
    g_read_observer_context = context;
}

uint64_t PictureBytesRead()
{
    return g_bytes_read;
}

bool HasRipMarker()
{
    if (ReadPictureChar() != '!') {
        return false;
    }
    return ReadPictureChar() == VerticalBar;
}

bool ReadCommand()
{
    CommandBuffer.Len = 0;
    bool more_on_line = true;
    char c = ReadPictureChar();
    for (;;) {
        if (IsDelimiter(c)) {
            break;
        }
        if (Eof(PictureFile())) {
            break;
        }
        if (c == '\\') {
            do {
                c = ReadPictureChar();
            } while (c == LineFeed || c == CarriageReturn);
        }
        Append(c);
        c = ReadPictureChar();
    }
    const bool at_end = Eof(PictureFile());
    if (c == CarriageReturn || at_end) {
        more_on_line = false;
    }
    if (at_end && !IsDelimiter(c)) {
        Append(c);
    }
    return more_on_line;
}

bool SplitCommand()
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

uint16_t ReadParam(int k, int w)
{
    char field[8] = {};
    const int width = std::clamp(w, 0, static_cast<int>(sizeof field));
    for (int i = 0; i < width; ++i) {
        field[i] = CommandBuffer.At(k + 1 + i);
    }
    return DecodeMegaNum(std::string_view(field, static_cast<std::size_t>(width)));
}

std::string BufferText(int first, int count)
{
    if (first < 1 || first > CommandBufferType::Capacity) {
        return {};
    }
    const int available = CommandBufferType::Capacity - first + 1;
    const int taken = std::min(std::clamp(count, 0, 255), available);
    return std::string(CommandBuffer.text.data() + (first - 1), static_cast<std::size_t>(taken));
}

std::string BufferTextFrom(int first)
{
    return CommandBuffer.Len >= first ? BufferText(first, CommandBuffer.Len - first + 1)
                                      : std::string();
}

int ReadCoordinate(int k)
{
    return static_cast<int16_t>(ReadParam(2 * k, 2));
}

void DropLeading(int k)
{
    const int len = CommandBuffer.Len;
    if (k <= 0) {
        return;
    }
    if (k >= len) {
        CommandBuffer.Len = 0;
        return;
    }
    std::copy(CommandBuffer.text.begin() + k,
              CommandBuffer.text.begin() + len,
              CommandBuffer.text.begin());
    CommandBuffer.Len = static_cast<uint16_t>(len - k);
}

namespace {

template<typename Execute> void ReadingLoop(Execute&& execute)
{
    do {
        bool in_run = HasRipMarker();
        while (in_run) {
            in_run = ReadCommand();
            if (SplitCommand()) {
                execute();
            }
        }
    } while (!Eof(PictureFile()));
}

} // namespace

void RunCommands()
{
    ReadingLoop([] { ExecuteCommand(CommandLevel, CommandLetter); });
}

void RunCommandsWith(CommandSink sink, void* context)
{
    ReadingLoop([sink, context] { sink(context); });
}

} // namespace ripshow
