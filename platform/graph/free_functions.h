#pragma once

// FIXME: removed when every caller holds a Graph.
//
// The library's procedures as free functions, each drawing through the context bound to the
// machine that pc::Current() gives (BoundGraph()), for the callers that do not hold a Graph yet.
// Each does what the Graph member of the same name does (graph.h).
#include <cstdint>
#include <string_view>

#include "graph/graph.h"

namespace graph {

class Graph;

// The context of the machine bound now, made when the bound machine changes.
Graph& BoundGraph();

const void* EgaVgaDriver();
int RegisterBGIdriver(const void* driver);
int InstallUserFont(std::string_view name);
void InitGraph(int& graph_driver, int& graph_mode, std::string_view path_to_driver);
void CloseGraph();
int GraphResult();
int GetMaxX();
int GetMaxY();
int GetMaxColor();
int GetX();
int GetY();
void SetAllPalette(const PaletteType& palette);
void SetViewPort(int x1, int y1, int x2, int y2, bool clip);
ViewPortType GetViewSettings();
void ClearDevice();
void ClearViewPort();
void SetColor(int color);
int GetColor();
void SetBkColor(int color);
void SetWriteMode(int mode);
int GetPixel(int x, int y);
void PutPixel(int x, int y, int color);
void MoveTo(int x, int y);
void MoveRel(int dx, int dy);
void LineTo(int x, int y);
void LineRel(int dx, int dy);
void Line(int x1, int y1, int x2, int y2);
void Rectangle(int x1, int y1, int x2, int y2);
void Bar(int x1, int y1, int x2, int y2);
void Circle(int x, int y, int radius);
void Arc(int x, int y, int start_angle, int end_angle, int radius);
void Ellipse(int x, int y, int start_angle, int end_angle, int x_radius, int y_radius);
void FillEllipse(int x, int y, int x_radius, int y_radius);
void PieSlice(int x, int y, int start_angle, int end_angle, int radius);
void Sector(int x, int y, int start_angle, int end_angle, int x_radius, int y_radius);
void DrawPoly(int num_points, const PointType* points);
void FillPoly(int num_points, const PointType* points);
void FloodFill(int x, int y, int border);
void SetLineStyle(int line_style, uint16_t pattern, int thickness);
LineSettingsType GetLineSettings();
void SetFillStyle(int pattern, int color);
void SetFillPattern(const FillPatternType& pattern, int color);
FillSettingsType GetFillSettings();
FillPatternType GetFillPattern();
void SetTextStyle(int font, int direction, int char_size);
TextSettingsType GetTextSettings();
void SetTextJustify(int horizontal, int vertical);
void SetUserCharSize(int mult_x, int div_x, int mult_y, int div_y);
void OutText(std::string_view text);
void OutTextXY(int x, int y, std::string_view text);
int TextWidth(std::string_view text);
int TextHeight(std::string_view text);
TextRowsType GetTextRows();
uint16_t ImageSize(int x1, int y1, int x2, int y2);
void GetImage(int x1, int y1, int x2, int y2, void* bitmap);
void PutImage(int x, int y, const void* bitmap, int bit_blt);

namespace detail {

struct State;
// The pieces of the library's own state that the complete command set still reaches through
// graph_state.h, on the bound context.
using graph::ClipRect;
State& Lib();
ClipRect Clip();
uint16_t LinePattern();
void FrameChanged();

} // namespace detail

} // namespace graph
