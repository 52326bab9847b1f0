// FIXME: removed when every caller holds a RunTime.

#include "dos/free_functions.h"

#include <memory>

#include "dos/dos.h"

namespace dos {

namespace {

struct Bound {
    pc::Machine* machine = nullptr; // null while the spare machine stands in
    std::unique_ptr<RunTime> run_time;
};

Bound& TheBound()
{
    static Bound bound;
    return bound;
}

// What the run time works over while no machine is bound, so that the procedures that never
// reach the machine (the command line, the heap, Round, the file names) work then too.
struct Spare {
    pc::Machine machine;
    console::Console console{machine};
};

Spare& TheSpare()
{
    static Spare spare;
    return spare;
}

} // namespace

RunTime& BoundRunTime()
{
    Bound& bound = TheBound();
    if (!bound.run_time || bound.machine != pc::Bound()) {
        ResetRunTime();
    }
    return *bound.run_time;
}

void ResetRunTime()
{
    pc::Machine* machine = pc::Bound();
    Bound& bound = TheBound();
    bound.run_time.reset();
    if (machine != nullptr) {
        // The bound console is made again when the machine changed, at the same address.
        bound.run_time = std::make_unique<RunTime>(*machine, console::BoundConsole());
    } else {
        Spare& spare = TheSpare();
        bound.run_time = std::make_unique<RunTime>(spare.machine, spare.console);
    }
    bound.machine = machine;
}

void Halt(int exit_code)
{
    RunTime::Halt(exit_code);
}

void Assign(TextFile& file, std::string_view name)
{
    BoundRunTime().Assign(file, name);
}

void AssignLinuxPath(TextFile& file, std::string_view path)
{
    BoundRunTime().AssignLinuxPath(file, path);
}

void SetTextBuf(TextFile& file, int size_bytes)
{
    BoundRunTime().SetTextBuf(file, size_bytes);
}

void Reset(TextFile& file)
{
    BoundRunTime().Reset(file);
}

void Close(TextFile& file)
{
    BoundRunTime().Close(file);
}

uint8_t Read(TextFile& file)
{
    return BoundRunTime().Read(file);
}

bool Eof(TextFile& file)
{
    return BoundRunTime().Eof(file);
}

int IOResult()
{
    return RunTime::IOResult();
}

void SetCommandLine(std::vector<std::string> arguments)
{
    BoundRunTime().SetCommandLine(std::move(arguments));
}

int ParamCount()
{
    return BoundRunTime().ParamCount();
}

std::string ParamStr(int index)
{
    return BoundRunTime().ParamStr(index);
}

std::string InstalledDataDirectory()
{
    return BoundRunTime().InstalledDataDirectory();
}

std::optional<uint16_t> GetFileAttributes(std::string_view name)
{
    return RunTime::GetFileAttributes(name);
}

void SetHeapSize(int32_t free_bytes)
{
    BoundRunTime().SetHeapSize(free_bytes);
}

int32_t MaxAvail()
{
    return BoundRunTime().MaxAvail();
}

void* GetMem(uint16_t size_bytes)
{
    return BoundRunTime().GetMem(size_bytes);
}

void FreeMem(void* block, uint16_t size_bytes)
{
    BoundRunTime().FreeMem(block, size_bytes);
}

void Intr(int interrupt_number, pc::Registers& regs)
{
    BoundRunTime().Intr(interrupt_number, regs);
}

int32_t Round(double value)
{
    return BoundRunTime().Round(value);
}

} // namespace dos
