#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The command reader: finds the "!|" marker in the picture file, reads one command's text into
// the command buffer, takes the level digits and the letter off its front and hands the command
// to the dispatcher, until the file is exhausted.
namespace ripshow {

// One command's text, positions 1 to Capacity, and the number of positions in use. Positions
// past Len keep what earlier commands left there; the buffer starts filled with the character
// '0', so a field that no command has reached yet decodes to 0.
struct CommandBufferType {
    static constexpr int Capacity = 2064;
    std::array<char, Capacity> text{};
    uint16_t Len = 0;

    // The character at 1-based position; positions past the capacity read as '0'.
    char At(int position) const
    {
        return position >= 1 && position <= Capacity ? text[static_cast<std::size_t>(position - 1)]
                                                     : '0';
    }
};

extern CommandBufferType CommandBuffer;
// The level digits of the current command ("0" when it has none), at most 11 of them.
extern std::string CommandLevel;
extern char CommandLetter;

inline constexpr int MaxLevelDigits = 11;

// Reads and executes every command of the picture file; returns at its end.
void RunCommands();
// The same reading loop with each command that has a letter handed to sink instead of the
// dispatcher; the sink finds it in CommandLevel, CommandLetter and CommandBuffer.
using CommandSink = void (*)(void* context);
void RunCommandsWith(CommandSink sink, void* context);
// Consumes one or two characters; true when they are "!" and "|".
bool HasRipMarker();
// Fills the buffer with the next command's text; true when it ended at a "|". A command longer
// than the buffer keeps its first 2064 characters.
bool ReadCommand();
// Takes the level digits and the letter off the buffer's front; false when there is no letter.
bool SplitCommand();

// The text read as a base-36 number, most significant character first, modulo 65536. Any
// character counts: digits by code - 48, everything else by its upper-cased code - 55.
uint16_t DecodeMegaNum(std::string_view text);
// DecodeMegaNum of the w characters at positions k+1 to k+w of the buffer, whatever Len says.
uint16_t ReadParam(int k, int w);
// Characters first to first+count-1 of the buffer, at most 255 of them.
std::string BufferText(int first, int count);
// The buffer's text from character first to its end (at most 255 characters); empty when the
// command is shorter.
std::string BufferTextFrom(int first);
// Parameter k as a coordinate: the two-character field after the letter's first 2k characters,
// taken as the signed 16-bit value the library is given.
int ReadCoordinate(int k);
// Removes the first k characters of the buffer's text; the leftovers past the new Len stay.
void DropLeading(int k);

// Puts the buffer, level and letter back to their start, and the count of bytes read to 0.
void ResetReader();

// Called before each byte of the picture file is read, with the number of bytes read before it;
// paced playback waits there for the byte to arrive. The observer stays until it is replaced
// (null for none); ResetReader leaves it in place.
using ReadObserver = void (*)(void* context, uint64_t bytes_read);
void ObserveReading(ReadObserver observer, void* context);
// Reads the next byte of the picture file, counted and seen by the observer. Every reader of the
// picture goes through it, so that paced playback sees each byte.
char ReadPictureChar();
// The number of bytes the reader has taken from the picture file since ResetReader.
uint64_t PictureBytesRead();

} // namespace ripshow
