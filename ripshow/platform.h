#pragma once

// The platform types and constants that the viewer uses, imported under their documented names.
// The procedures are members of the run's objects (Viewer::console, run_time, graphics). The
// viewer's own files include this header instead of naming the layers' namespaces.

#include "console/console.h"
#include "dos/dos.h"
#include "graph/graph.h"
#include "pc/machine.h"
#include "pc/registers.h"

namespace ripshow {

using dos::TextFile;

using graph::FillPatternType;
using graph::PaletteType;
using graph::PointType;

} // namespace ripshow
