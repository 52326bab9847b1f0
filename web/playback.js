// The page's rules that need no renderer: when the bytes of a picture arrive at a given rate,
// what may be opened, and which rates are offered. Pure functions, shared by the page and its
// tests.

// The viewer shows the screen every 20 ms of playback, and a byte takes 10 bits on the line.
export const FramePeriodMs = 20;
const ByteBitMicroseconds = 10_000_000;

// The largest picture the page opens. Real pictures are a few kilobytes; the limit keeps a
// mistaken choice (a disk image, a video) from holding the page.
export const MaxPictureBytes = 4 * 1024 * 1024;

export const MinBaud = 300;
export const MaxBaud = 115200;

// The number of bytes that have arrived by frame `frame` at `baud` bits per second: the first
// frame that shows a command is the first by which all of its bytes were there.
export function bytesAtFrame(frame, baud) {
  if (frame <= 0 || baud <= 0) {
    return 0;
  }
  const bitMicroseconds = frame * FramePeriodMs * 1000 * baud;
  let bytes = Math.floor(bitMicroseconds / ByteBitMicroseconds);
  // The division is in floating point; step back if it rounded up past the exact quotient.
  if (bytes * ByteBitMicroseconds > bitMicroseconds) {
    bytes -= 1;
  }
  return bytes;
}

// The rate a ?baud= parameter asks for: 0 (instant, also when absent) or MinBaud to MaxBaud
// bit/s; null for anything else.
export function parseBaud(text) {
  if (text === null || text === '') {
    return 0;
  }
  if (!/^\d{1,7}$/.test(text)) {
    return null;
  }
  const baud = Number(text);
  if (baud === 0 || (baud >= MinBaud && baud <= MaxBaud)) {
    return baud;
  }
  return null;
}

export function tooLarge(name, size) {
  return `${name} is ${size.toLocaleString('en')} bytes, more than the `
    + `${MaxPictureBytes / 1048576} MB a picture may have.`;
}

// Where the picture's own bytes end: before a SAUCE record (the last 128 bytes, "SAUCE00"
// first) and the comment block ("COMNT" and 64 bytes a line) that may stand in front of it.
export function pictureEnd(bytes) {
  const n = bytes.length;
  if (n < 128) {
    return n;
  }
  const record = bytes.subarray(n - 128, n - 121);
  if (String.fromCharCode(...record) !== 'SAUCE00') {
    return n;
  }
  let end = n - 128;
  const comments = bytes[n - 128 + 104];
  const block = 5 + 64 * comments;
  if (comments > 0 && end >= block
      && String.fromCharCode(...bytes.subarray(end - block, end - block + 5)) === 'COMNT') {
    end -= block;
  }
  return end;
}

// Why a file cannot be drawn, or null when it can. RIPscrip pictures are text, with perhaps a
// SAUCE record at the end; a NUL byte in the text marks a file of another kind: an image, an
// archive, a program.
export function checkPicture(name, bytes) {
  if (bytes.length === 0) {
    return `${name} is empty.`;
  }
  if (bytes.length > MaxPictureBytes) {
    return tooLarge(name, bytes.length);
  }
  const end = Math.min(pictureEnd(bytes), 65536);
  if (bytes.subarray(0, end).includes(0)) {
    return `${name} is not a RIPscrip picture: it holds binary data.`;
  }
  return null;
}
