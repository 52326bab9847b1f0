#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "pc/machine.h"
#include "pc/registers.h"

// The DOS run time that the programs are written against: Halt and run-time errors, text files
// with the input/output check after every operation, the command line, file attributes, the
// heap with MaxAvail, software interrupts and Round.
//
// File names are DOS names: "\" and "/" both separate directories, and each component is looked
// up without regard to case (an exact match first), so "CASTLE.RIP" finds "castle.rip".
namespace dos {

// DOS error numbers that the run time reports.
namespace error {
inline constexpr int FileNotFound = 2;
inline constexpr int PathNotFound = 3;
inline constexpr int TooManyOpenFiles = 4;
inline constexpr int AccessDenied = 5;
inline constexpr int InvalidHandle = 6;
inline constexpr int DiskReadError = 100;
inline constexpr int DiskWriteError = 101; // the disk took fewer bytes than were written
inline constexpr int FileNotAssigned = 102;
inline constexpr int FileNotOpen = 103;
inline constexpr int FileNotOpenForInput = 104;
inline constexpr int FileNotOpenForOutput = 105;
inline constexpr int WriteProtected = 150;
inline constexpr int DriveNotReady = 152;
inline constexpr int DeviceWriteFault = 160;
inline constexpr int DeviceReadFault = 161;
inline constexpr int HardwareFailure = 162;
} // namespace error

// Maps a Linux errno of a failed file operation to the DOS error number the programs report.
int DosErrorFromErrno(int errno_value, bool writing);

// A text file: a name, a mode and a buffer (128 bytes unless SetTextBuf gives another size).
// Every RunTime operation on it runs the input/output check: a failure calls RunError.
struct TextFile {
    TextFile();
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    struct State;
    std::unique_ptr<State> state;
};

// The names in a folder, looked up as a DOS name is: the name as written when the folder holds
// it, else the first in byte order of those that match it without regard to ASCII case, so
// that the choice between twins (TWIN.ICN, twin.icn) never depends on the folder's order.
// Fonts, pictures and icons are all found this way.
class FolderNames {
public:
    // Lists folder once ("" is the current folder); an unreadable folder holds no names.
    explicit FolderNames(const std::string& folder);
    std::optional<std::string> Find(std::string_view name) const;

private:
    std::vector<std::string> m_names; // in byte order
};

// The Linux path that a DOS name stands for: each existing component found as FolderNames
// finds it; components that do not exist are kept as written.
std::string ResolvePath(std::string_view dos_name);

// The full path of the running executable (from /proc/self/exe), for a program's entry to pass
// as the first argument of SetCommandLine; empty when it cannot be read.
std::string RunningProgramPath();

// The run time of one program run: its command line, its open files, its heap, and the console
// that its run-time error line goes to. A text file may be opened through one run time only;
// when the run time is destroyed, the files still open through it are dropped as DOS drops them
// when a program ends (handles closed, buffered output lost).
class RunTime {
public:
    RunTime(pc::Machine& machine, console::Console& console);
    ~RunTime();
    RunTime(const RunTime&) = delete;
    RunTime& operator=(const RunTime&) = delete;

    // Ends the program at once with the given exit code.
    [[noreturn]] static void Halt(int exit_code);
    // Writes "Runtime error NNN at XXXX:XXXX." and a line end at the console's cursor and ends
    // the program with exit code NNN.
    [[noreturn]] void RunError(int error_number);

    // Every text file operation below runs the input/output check: a failure calls RunError.
    void Assign(TextFile& file, std::string_view name);
    // Assign with the name taken as a Linux path as it is: no lookup without regard to case,
    // and "\" is an ordinary character of a name. For a caller that is handed a Linux path.
    void AssignLinuxPath(TextFile& file, std::string_view path);
    // Sets the size of the file's buffer; must come before Reset or Rewrite.
    void SetTextBuf(TextFile& file, int size_bytes);
    // Creates the file, or empties the file of that name (in any case), and opens it for
    // writing. A file whose permission forbids writing is refused with 5 even for a process
    // that could override the permission.
    void Rewrite(TextFile& file);
    // Opens an existing file for reading.
    void Reset(TextFile& file);
    // Writes out the buffer and closes the file.
    void Close(TextFile& file);
    void Write(TextFile& file, std::string_view text);
    void Write(TextFile& file, char character);
    void Writeln(TextFile& file, std::string_view text = {});
    // The next byte of the file, or 26 (Ctrl-Z) at the end, where it stays.
    uint8_t Read(TextFile& file);
    // True at the end of the file and in front of a byte 26.
    bool Eof(TextFile& file);
    // The status of the last operation; 0 while the check is on, as it always is in these
    // programs.
    static int IOResult();

    // The command line: ParamStr(0) is the full path of the running program.
    void SetCommandLine(std::vector<std::string> arguments);
    int ParamCount() const;
    std::string ParamStr(int index) const;
    // Where an installed copy keeps its data (fonts, pictures): "..\share\ripshow\" from the
    // directory of ParamStr(0), so that a moved installation still finds its own. Empty when
    // ParamStr(0) has no directory.
    std::string InstalledDataDirectory() const;

    // Interrupt 21h, AX = 4300h: the attributes of a file or directory (10h directory, 08h
    // volume label, 01h read-only, 02h hidden, 04h system, 20h archive), or nothing when DOS
    // reports failure.
    static std::optional<uint16_t> GetFileAttributes(std::string_view name);

    // The heap of a DOS program: MaxAvail is the largest free block, a signed 32-bit figure.
    // GetMem and FreeMem take 16-bit sizes, as the run time's do. SetHeapSize frees every block.
    void SetHeapSize(int32_t free_bytes);
    int32_t MaxAvail() const;
    void* GetMem(uint16_t size_bytes);
    void FreeMem(void* block, uint16_t size_bytes);

    // Issues a software interrupt through the machine's BIOS (10h, 16h).
    void Intr(int interrupt_number, pc::Registers& regs);

    // Nearest integer, halves away from zero (2.5 gives 3, -2.5 gives -3); run-time error 207
    // when no 32-bit integer holds it.
    int32_t Round(double value);

private:
    struct HeapBlock {
        int32_t size = 0;
        std::unique_ptr<uint8_t[]> memory;
    };
    // The heap is an arena of offsets 0 .. size - 1 that only does the book-keeping, so that
    // MaxAvail and fragmentation behave as on DOS; each block's bytes are ordinary memory.
    struct Heap {
        int32_t size = 0;
        std::map<int32_t, HeapBlock> blocks;      // by offset in the arena
        std::map<const void*, int32_t> offset_of; // real address to arena offset
    };

    // The file's state once it is assigned; run-time error 102 when it is not.
    TextFile::State& AssignedState(TextFile& file);
    TextFile::State& OutputState(TextFile& file);
    TextFile::State& InputState(TextFile& file);
    void FlushOutput(TextFile::State& state);
    bool FillInput(TextFile::State& state);
    void AppendOutput(TextFile::State& state, std::string_view text);
    void Opened(TextFile::State& state);
    std::optional<int32_t> FirstFit(int32_t size) const;

    pc::Machine& m_machine;
    console::Console& m_console;
    std::vector<std::string> m_arguments;
    Heap m_heap;
    std::set<TextFile::State*> m_open_files;
};

} // namespace dos
