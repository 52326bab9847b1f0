#include "dos/dos.h"

namespace dos {

namespace {

// The free heap that a program starts with.
constexpr int32_t DefaultHeapBytes = 400000;

} // namespace

RunTime::RunTime(pc::Machine& machine, console::Console& console)
    : m_machine(machine)
    , m_console(console)
{
    m_heap.size = DefaultHeapBytes;
}

} // namespace dos
