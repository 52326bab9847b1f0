// A small PNG reader for the tests: 8-bit RGB, RGBA and grey, and palette images of 1 to 8 bits,
// not interlaced, to RGBA bytes. What rip2png writes and what a browser saves from a canvas.
import { inflateSync } from 'node:zlib';

const Signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

export function decodePng(file) {
  if (!file.subarray(0, 8).equals(Signature)) {
    throw new Error('not a PNG file');
  }
  let offset = 8;
  let header = null;
  let palette = null;
  let transparency = null;
  const data = [];
  while (offset < file.length) {
    const length = file.readUInt32BE(offset);
    const type = file.toString('latin1', offset + 4, offset + 8);
    const body = file.subarray(offset + 8, offset + 8 + length);
    offset += 12 + length;
    if (type === 'IHDR') {
      header = {
        width: body.readUInt32BE(0),
        height: body.readUInt32BE(4),
        depth: body[8],
        colorType: body[9],
        interlace: body[12],
      };
    } else if (type === 'PLTE') {
      palette = body;
    } else if (type === 'tRNS') {
      transparency = body;
    } else if (type === 'IDAT') {
      data.push(body);
    } else if (type === 'IEND') {
      break;
    }
  }
  if (!header || header.interlace !== 0) {
    throw new Error('unsupported PNG');
  }
  const { width, height, depth, colorType } = header;
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[colorType];
  const bitsPerPixel = channels * depth;
  const stride = Math.ceil((width * bitsPerPixel) / 8);
  const step = Math.max(1, bitsPerPixel / 8);
  const raw = inflateSync(Buffer.concat(data));
  const rows = Buffer.alloc(stride * height);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; y += 1) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = rows.subarray(y * stride, (y + 1) * stride);
    for (let i = 0; i < stride; i += 1) {
      const a = i >= step ? out[i - step] : 0;
      const b = previous[i];
      const c = i >= step ? previous[i - step] : 0;
      let value = line[i];
      if (filter === 1) value += a;
      else if (filter === 2) value += b;
      else if (filter === 3) value += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        value += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[i] = value & 0xff;
    }
    previous = out;
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; y += 1) {
    const row = rows.subarray(y * stride, (y + 1) * stride);
    for (let x = 0; x < width; x += 1) {
      const o = (y * width + x) * 4;
      if (colorType === 3 || (colorType === 0 && depth < 8)) {
        const bit = x * depth;
        const index = (row[bit >> 3] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
        if (colorType === 3) {
          rgba[o] = palette[index * 3];
          rgba[o + 1] = palette[index * 3 + 1];
          rgba[o + 2] = palette[index * 3 + 2];
          rgba[o + 3] = transparency && index < transparency.length ? transparency[index] : 255;
        } else {
          const grey = Math.round((index * 255) / ((1 << depth) - 1));
          rgba.fill(grey, o, o + 3);
          rgba[o + 3] = 255;
        }
      } else if (depth === 8) {
        const p = x * channels;
        if (channels >= 3) {
          rgba[o] = row[p];
          rgba[o + 1] = row[p + 1];
          rgba[o + 2] = row[p + 2];
          rgba[o + 3] = channels === 4 ? row[p + 3] : 255;
        } else {
          rgba.fill(row[p], o, o + 3);
          rgba[o + 3] = channels === 2 ? row[p + 1] : 255;
        }
      } else {
        throw new Error(`unsupported PNG depth ${depth}`);
      }
    }
  }
  return { width, height, rgba };
}
