#pragma once

// The platform names that the viewer calls, imported under their documented names. The
// viewer's own files include this header instead of naming the layers' namespaces.

#include "console/console.h"
#include "dos/dos.h"
#include "graph/graph.h"
#include "pc/machine.h"
#include "pc/registers.h"

namespace ripshow {

using console::ClrEol;
using console::ClrScr;
using console::GotoXY;
using console::KeyPressed;
using console::ReadKey;
using console::Window;
using console::Write;
using console::Writeln;

using dos::Assign;
using dos::Close;
using dos::Eof;
using dos::FreeMem;
using dos::GetMem;
using dos::Halt;
using dos::Intr;
using dos::IOResult;
using dos::MaxAvail;
using dos::ParamCount;
using dos::ParamStr;
using dos::Read;
using dos::Reset;
using dos::Round;
using dos::SetTextBuf;
using dos::TextFile;

using graph::Arc;
using graph::Bar;
using graph::Circle;
using graph::ClearDevice;
using graph::CloseGraph;
using graph::DrawPoly;
using graph::Ellipse;
using graph::FillEllipse;
using graph::FillPatternType;
using graph::FillPoly;
using graph::FloodFill;
using graph::GetColor;
using graph::GetImage;
using graph::GetPixel;
using graph::ImageSize;
using graph::InitGraph;
using graph::InstallUserFont;
using graph::Line;
using graph::LineTo;
using graph::MoveTo;
using graph::OutText;
using graph::OutTextXY;
using graph::PaletteType;
using graph::PieSlice;
using graph::PointType;
using graph::PutImage;
using graph::Rectangle;
using graph::RegisterBGIdriver;
using graph::Sector;
using graph::SetAllPalette;
using graph::SetColor;
using graph::SetFillPattern;
using graph::SetFillStyle;
using graph::SetLineStyle;
using graph::SetTextStyle;
using graph::SetViewPort;
using graph::SetWriteMode;

} // namespace ripshow
