#pragma once

#include <string>

// The complete command set: every drawing command of RIPscrip 1.54, chosen at start through
// RenderOptions. It shares the command buffer, the field reader and the shared commands of the
// viewer's own table, and adds its own line framing, text window, buttons, text blocks, icons
// and scenes.
namespace ripshow::complete {

// Reads and executes every command of the picture file with the complete command set.
// picture_path is the Linux path of the picture, whose folder is searched for icons and scenes.
void RunCompleteCommands(const std::string& picture_path);

// Puts every piece of the complete set's state back to its start.
void ResetComplete();

} // namespace ripshow::complete
