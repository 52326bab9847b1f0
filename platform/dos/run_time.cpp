#include "dos/dos.h"
#include "run_time_state.h"

namespace dos {

void ResetRunTime()
{
    detail::ResetFiles();
    detail::ResetHeap();
    detail::ResetCommandLine();
}

} // namespace dos
