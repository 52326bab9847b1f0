/*
 * Checks the Bezier drawing routine by recording its calls instead of drawing. Curve runs it
 * against a recording library and returns the calls, while Polyline builds the calls expected from
 * a list of points, so a test compares two plain vectors. A curve of n segments is expected as one
 * MoveTo and n LineTo calls.
 */
#include <vector>

#include <gtest/gtest.h>

#include "print_calls.h"
#include "ripshow/bezier.h"
#include "ripshow/library.h"

namespace {

using ripshow::RecordedCall;

std::vector<RecordedCall>
Curve(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int n)
{
    ripshow::RecordingLibrary library;
    ripshow::DrawBezierRecorded(library, x1, y1, x2, y2, x3, y3, x4, y4, n);
    return library.calls;
}

// The polyline as MoveTo to the first point and LineTo to each further one.
std::vector<RecordedCall> Polyline(std::vector<std::pair<int, int>> points)
{
    std::vector<RecordedCall> calls;
    for (std::size_t i = 0; i < points.size(); ++i) {
        calls.push_back(RecordedCall{
                i == 0 ? "MoveTo" : "LineTo", {points[i].first, points[i].second},
                       ""
        });
    }
    return calls;
}

// For n = 3 the first inner point lies at t = 1/3, where x is 7.78 and y is 20, hence {8, 20}. For
// n = 2 the middle y is 22.5, which becomes 23. In the negative case the offset from the start is
// -22.5, which becomes -23, so y is 100 - 23 = 77.
TEST(DrawBezier, WorkedExamplesGiveTheirPolylines)
{
    struct Case {
        const char* what;
        int p[9];
        std::vector<std::pair<int, int>> points;
    };
    const std::vector<Case> cases = {
            {                               "n = 3",{0, 0, 0, 30, 30, 30, 30, 0, 3},{{0, 0}, {8, 20}, {22, 20}, {30, 0}}                                                                                     },
            {            "n = 2, a half rounded up",
             {0, 0, 0, 30, 30, 30, 30, 0, 2},
             {{0, 0}, {15, 23}, {30, 0}}                                                                                  },
            {                               "n = 4",
             {0, 0, 0, 30, 30, 30, 30, 0, 4},
             {{0, 0}, {5, 17}, {15, 23}, {25, 17}, {30, 0}}                                                               },
            {"negative half rounded away from zero",
             {100, 100, 100, 70, 130, 70, 130, 100, 2},
             {{100, 100}, {115, 77}, {130, 100}}                                                                          },
            {       "n = 1 is one straight segment",
             {0, 0, 500, 500, 9, 900, 30, 0, 1},
             {{0, 0}, {30, 0}}                                                                                            },
            {        "evenly spaced control points",
             {0, 0, 10, 0, 20, 0, 30, 0, 3},
             {{0, 0}, {10, 0}, {20, 0}, {30, 0}}                                                                          },
            {                    "all points equal",     {7, 8, 7, 8, 7, 8, 7, 8, 3},     {{7, 8}, {7, 8}, {7, 8}, {7, 8}}},
    };
    // The first eight numbers of p are the four control points as x, y pairs, and the ninth is the
    // segment count.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Curve(c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5], c.p[6], c.p[7], c.p[8]),
                  Polyline(c.points));
    }
}

// With a count of zero or below, not even the opening MoveTo is recorded.
TEST(DrawBezier, NoSegmentsDrawNothing)
{
    EXPECT_TRUE(Curve(0, 0, 0, 30, 30, 30, 30, 0, 0).empty());
    EXPECT_TRUE(Curve(0, 0, 0, 30, 30, 30, 30, 0, -5).empty());
}

TEST(DrawBezier, CoordinatesAtTheTopOfTheRangeEndAtTheEndPoint)
{
    // The x coordinates run 0, 1295, 0, 1295, so the curve swings back on itself and its cubic
    // coefficients become large.
    const std::vector<RecordedCall> calls = Curve(0, 0, 1295, 0, 0, 1295, 1295, 1295, 1295);
    ASSERT_EQ(calls.size(), 1296u);
    EXPECT_EQ(calls.front(),
              (RecordedCall{
                      "MoveTo", {0, 0},
                       ""
    }));
    // At the end the x terms sum to 3885 - 7770 + 5180 = 1295, the last control point exactly.
    EXPECT_EQ(calls.back(),
              (RecordedCall{
                      "LineTo", {1295, 1295},
                       ""
    }));
    // Kx3 = 3 * 1295 + 1295 = 5180 and Kx2 = -7770: no wrap, the curve stays near its hull.
    for (const RecordedCall& call : calls) {
        // The control points span 0 to 1295 in x; one unit of slack on either side allows for
        // rounding.
        ASSERT_GE(call.args[0], -1);
        ASSERT_LE(call.args[0], 1296);
    }
}

} // namespace
