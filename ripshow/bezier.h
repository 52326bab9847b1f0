#pragma once

// Cubic Bezier curves drawn as polylines through the graphics library's MoveTo and LineTo.
namespace ripshow {

struct RecordingLibrary;
struct Viewer;

// Draws the curve from (x1, y1) to (x4, y4), pulled by (x2, y2) and (x3, y3), as n straight
// segments; nothing for n <= 0. Leaves the library's current position at (x4, y4).
void DrawBezier(
        Viewer& viewer, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int n);
// The same curve, with its MoveTo and LineTo calls going to the recording layer.
void DrawBezierRecorded(RecordingLibrary& library,
                        int x1,
                        int y1,
                        int x2,
                        int y2,
                        int x3,
                        int y3,
                        int x4,
                        int y4,
                        int n);

} // namespace ripshow
