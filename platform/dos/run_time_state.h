#pragma once

// Start-of-program resets of the run time's modules, called by ResetRunTime.
namespace dos::detail {

void ResetFiles();
void ResetHeap();
void ResetCommandLine();

} // namespace dos::detail
