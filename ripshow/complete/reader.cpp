// Scenes: a scene file's lines read with the complete set's framing (ripshow::Reader) from
// memory, as if they stood in the picture in place of the command that asked for them.
#include <span>
#include <string>

#include "../viewer.h"
#include "state.h"

namespace ripshow::complete {

void RunSceneText(Viewer& viewer, const std::string& text)
{
    ViewerExecutor executor(viewer, false);
    Reader reader(Framing::Complete, viewer.command, executor);
    reader.Feed(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    reader.Finish();
}

} // namespace ripshow::complete
