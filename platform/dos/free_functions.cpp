// FIXME: removed when every caller holds a RunTime.

#include "dos/free_functions.h"

#include <memory>

#include "dos/dos.h"

namespace dos {

namespace {

struct Bound {
    pc::Machine* machine = nullptr;
    std::unique_ptr<RunTime> run_time;
};

Bound& TheBound()
{
    static Bound bound;
    return bound;
}

} // namespace

RunTime& BoundRunTime()
{
    pc::Machine& machine = pc::Current();
    Bound& bound = TheBound();
    if (!bound.run_time || bound.machine != &machine) {
        ResetRunTime();
    }
    return *bound.run_time;
}

void ResetRunTime()
{
    pc::Machine& machine = pc::Current();
    // The bound console first: it is made again when the machine changed, at the same address.
    console::Console& console = console::BoundConsole();
    Bound& bound = TheBound();
    bound.run_time.reset();
    bound.run_time = std::make_unique<RunTime>(machine, console);
    bound.machine = &machine;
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
