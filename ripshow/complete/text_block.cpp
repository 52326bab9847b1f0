// Text blocks: 1T opens a rectangle, each 1t is one line of it, 1E closes it.
//
// Choices where the format leaves room: the first line's cell starts at the rectangle's top;
// each line is as tall as the font's cell (its text height) and the next follows right below
// it. A line whose cell would pass the rectangle's bottom is dropped. Lines are always written
// across, in the drawing colour, font, size and write mode. Justified lines spread the gaps
// between words so that the line fills the rectangle from edge to edge; the gaps at the left
// take the spare pixels first. 1t outside a block draws nothing; a block never closed stays open.
#include <string>
#include <vector>

#include "../platform.h"
#include "../reader.h"
#include "../viewer.h"
#include "state.h"

namespace ripshow::complete {

void BeginTextBlock(Viewer& viewer)
{
    State& s = viewer.complete;
    const int x0 = viewer.command.ReadCoordinate(0);
    const int y0 = viewer.command.ReadCoordinate(1);
    const int x1 = viewer.command.ReadCoordinate(2);
    const int y1 = viewer.command.ReadCoordinate(3);
    s.in_text_block = true;
    s.text_block = Rect{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    s.text_block_y = s.text_block.y0;
}

void RegionText(Viewer& viewer)
{
    State& s = viewer.complete;
    if (!s.in_text_block) {
        return;
    }
    const int justify = viewer.command.ReadParam(0, 1);
    const std::string text = viewer.command.BufferTextFrom(2);
    graph::Graph& graphics = viewer.graphics;
    // Lines are written across whatever the direction in force; the rest stays as it was.
    const graph::Graph::StateSaver saved(graphics);
    const graph::TextSettingsType text_style = graphics.GetTextSettings();
    graphics.SetTextStyle(text_style.font, graph::HorizDir, text_style.char_size);
    const int height = graphics.TextHeight("H");
    const int y = s.text_block_y;
    if (y + height - 1 <= s.text_block.y1) {
        std::vector<std::string> words;
        if (justify == 1) {
            std::size_t at = 0;
            while (at < text.size()) {
                const std::size_t start = text.find_first_not_of(' ', at);
                if (start == std::string::npos) {
                    break;
                }
                const std::size_t end = text.find(' ', start);
                words.push_back(text.substr(
                        start, end == std::string::npos ? std::string::npos : end - start));
                at = end == std::string::npos ? text.size() : end;
            }
        }
        if (words.size() >= 2) {
            int total = 0;
            for (const std::string& word : words) {
                total += graphics.TextWidth(word);
            }
            const int gaps = static_cast<int>(words.size()) - 1;
            const int spare = std::max(0, s.text_block.x1 - s.text_block.x0 + 1 - total);
            int x = s.text_block.x0;
            for (std::size_t i = 0; i < words.size(); ++i) {
                graphics.OutTextXY(x, y, words[i]);
                x += graphics.TextWidth(words[i]);
                if (static_cast<int>(i) < gaps) {
                    x += spare / gaps + (static_cast<int>(i) < spare % gaps ? 1 : 0);
                }
            }
        } else {
            graphics.OutTextXY(s.text_block.x0, y, text);
        }
    }
    s.text_block_y = y + height;
}

void EndTextBlock(Viewer& viewer)
{
    viewer.complete.in_text_block = false;
}

} // namespace ripshow::complete
