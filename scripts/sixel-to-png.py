#!/usr/bin/python3
"""Decodes one sixel image (as ripshow sends it: raster attributes, RGB registers) into a PNG.
Usage: sixel-to-png.py IMAGE.six OUT.png (needs python3-pil)."""
import sys, re
from PIL import Image
d = open(sys.argv[1],'rb').read().decode('latin1')
i = d.index('q')+1
m = re.match(r'"(\d+);(\d+);(\d+);(\d+)', d[i:]); W,H = int(m.group(3)), int(m.group(4)); i += len(m.group(0))
img = Image.new('RGB',(W,H)); px = img.load(); regs = {}; cur = 0; x = 0; band = 0
while i < len(d):
    c = d[i]
    if c == '\x1b': break
    if c == '#':
        m = re.match(r'#(\d+)(;2;(\d+);(\d+);(\d+))?', d[i:]); i += len(m.group(0)); cur = int(m.group(1))
        if m.group(2): regs[cur] = tuple(round(int(m.group(k))*255/100) for k in (3,4,5))
        continue
    rep = 1
    if c == '!':
        m = re.match(r'!(\d+)', d[i:]); rep = int(m.group(1)); i += len(m.group(0)); c = d[i]
    if c == '$': x = 0; i += 1; continue
    if c == '-': x = 0; band += 1; i += 1; continue
    v = ord(c) - 63
    if 0 <= v < 64:
        for r in range(rep):
            for b in range(6):
                if v >> b & 1 and x < W and band*6+b < H: px[x, band*6+b] = regs.get(cur,(0,0,0))
            x += 1
    i += 1
img.save(sys.argv[2]); print(W,H,len(regs),'registers')
