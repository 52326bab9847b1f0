#pragma once

// FIXME: removed when every caller holds a RunTime. The run time's procedures as free functions,
// acting on one RunTime bound to pc::Current() and to console::BoundConsole(), for the callers
// not yet given a RunTime of their own.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/registers.h"

namespace dos {

class RunTime;
struct TextFile;

// The run time of the bound machine (of a spare one while none is bound): made on first use, made
// again (fresh) when another machine has been bound since, and by ResetRunTime.
RunTime& BoundRunTime();

// A fresh run time for the bound machine: the files still open through the old one are dropped,
// the heap and the command line start over.
void ResetRunTime();

[[noreturn]] void Halt(int exit_code);
void Assign(TextFile& file, std::string_view name);
void AssignLinuxPath(TextFile& file, std::string_view path);
void SetTextBuf(TextFile& file, int size_bytes);
void Reset(TextFile& file);
void Close(TextFile& file);
uint8_t Read(TextFile& file);
bool Eof(TextFile& file);
int IOResult();
void SetCommandLine(std::vector<std::string> arguments);
int ParamCount();
std::string ParamStr(int index);
std::string InstalledDataDirectory();
std::optional<uint16_t> GetFileAttributes(std::string_view name);
void SetHeapSize(int32_t free_bytes);
int32_t MaxAvail();
void* GetMem(uint16_t size_bytes);
void FreeMem(void* block, uint16_t size_bytes);
void Intr(int interrupt_number, pc::Registers& regs);
int32_t Round(double value);

} // namespace dos
