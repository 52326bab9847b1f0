#!/usr/bin/python3
"""Turns a terminal screen captured with SGR colours (tmux capture-pane -p -e) into a PNG:
each cell a CW x CH rectangle in its background colour with its character drawn in the
foreground colour (block elements drawn exactly, other characters with DejaVu Sans Mono).
Usage: screen-to-png.py SCREEN.txt OUT.png (needs python3-pil). Capture with -N, so that
trailing spaces in colour are kept."""
import re, sys
from PIL import Image, ImageDraw, ImageFont

CW, CH = 8, 16
BASE16 = [(0,0,0),(205,0,0),(0,205,0),(205,205,0),(0,0,238),(205,0,205),(0,205,205),(229,229,229),
          (127,127,127),(255,0,0),(0,255,0),(255,255,0),(92,92,255),(255,0,255),(0,255,255),(255,255,255)]
def c256(n):
    if n < 16: return BASE16[n]
    if n < 232:
        n -= 16; v = [0,95,135,175,215,255]
        return (v[n//36], v[(n//6)%6], v[n%6])
    g = 8 + 10*(n-232); return (g,g,g)

def parse(text):
    rows = []
    fg = (229,229,229); bg = (0,0,0); inv = False
    for line in text.split('\n'):
        cells = []
        i = 0
        while i < len(line):
            m = re.match(r'\x1b\[([0-9;:]*)m', line[i:])
            if m:
                ps = [int(p) if p else 0 for p in re.split('[;:]', m.group(1))] or [0]
                j = 0
                while j < len(ps):
                    p = ps[j]
                    if p == 0: fg=(229,229,229); bg=(0,0,0); inv=False
                    elif p == 7: inv = True
                    elif p == 27: inv = False
                    elif 30 <= p <= 37: fg = BASE16[p-30]
                    elif 90 <= p <= 97: fg = BASE16[p-90+8]
                    elif 40 <= p <= 47: bg = BASE16[p-40]
                    elif 100 <= p <= 107: bg = BASE16[p-100+8]
                    elif p == 39: fg=(229,229,229)
                    elif p == 49: bg=(0,0,0)
                    elif p in (38,48):
                        if ps[j+1] == 2: col = tuple(ps[j+2:j+5]); j += 4
                        else: col = c256(ps[j+2]); j += 2
                        if p == 38: fg = col
                        else: bg = col
                    j += 1
                i += len(m.group(0)); continue
            if line[i] == '\x1b':
                m = re.match(r'\x1b\[[0-9;?]*[A-Za-z]', line[i:])
                i += len(m.group(0)) if m else 1; continue
            f, b = (bg, fg) if inv else (fg, bg)
            cells.append((line[i], f, b)); i += 1
        rows.append(cells)
    while rows and not rows[-1]: rows.pop()
    return rows

def block(ch):
    """Filled sub-rectangles (in eighths of the cell) for block elements, or None."""
    o = ord(ch)
    if o == 0x2588: return [(0,0,8,8)]
    if 0x2581 <= o <= 0x2587: k = o-0x2580; return [(0,8-k,8,8)]
    if o == 0x2580: return [(0,0,8,4)]
    if 0x2589 <= o <= 0x258F: k = 8-(o-0x2588); return [(0,0,k,8)]
    if o == 0x2590: return [(4,0,8,8)]
    if o == 0x2594: return [(0,0,8,1)]
    if o == 0x2595: return [(7,0,8,8)]
    q = {0x2596:[2],0x2597:[3],0x2598:[0],0x2599:[0,2,3],0x259A:[0,3],0x259B:[0,1,2],
         0x259C:[0,1,3],0x259D:[1],0x259E:[1,2],0x259F:[1,2,3]}
    if o in q:
        quad = [(0,0,4,4),(4,0,8,4),(0,4,4,8),(4,4,8,8)]
        return [quad[k] for k in q[o]]
    if o == 0x20: return []
    return None

def render(rows, out):
    w = max(len(r) for r in rows); h = len(rows)
    img = Image.new('RGB', (w*CW, h*CH), (0,0,0))
    d = ImageDraw.Draw(img)
    font = ImageFont.truetype('/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf', CH-2)
    for y, r in enumerate(rows):
        for x, (ch, fg, bg) in enumerate(r):
            x0, y0 = x*CW, y*CH
            d.rectangle([x0, y0, x0+CW-1, y0+CH-1], fill=bg)
            rects = block(ch)
            if rects is None:
                d.text((x0, y0), ch, fill=fg, font=font)
            else:
                for (a,b,c,e) in rects:
                    d.rectangle([x0+a*CW//8, y0+b*CH//8, x0+c*CW//8-1, y0+e*CH//8-1], fill=fg)
    img.save(out)

if __name__ == '__main__':
    rows = parse(open(sys.argv[1], encoding='utf-8', errors='replace').read())
    render(rows, sys.argv[2])
    print(sys.argv[2], max(len(r) for r in rows), 'x', len(rows), 'cells')
