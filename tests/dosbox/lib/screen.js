// Reading the text screen from DOSBox's screenshots. A calibration screen
// (CALIB.COM) gives the glyph of every character (8x16 on a VGA, 8x8 on a
// CGA, 8x14 on a Hercules card: the cell is a screenshot's 80th and 25th
// part) and the RGB value of
// every colour; an expected screen of cells (character, attribute) is then
// drawn with them and compared with a screenshot cell by cell, and a cell
// that differs is read back as the character and attribute it shows.
"use strict";

const COLS = 80;
const ROWS = 25;

function pixel(shot, x, y) {
  const i = (y * shot.width + x) * 4;
  return (shot.data[i] << 16) | (shot.data[i + 1] << 8) | shot.data[i + 2];
}

function cellPixels(shot, row, col) {
  const w = shot.width / COLS;
  const h = shot.height / ROWS;
  const out = new Array(w * h);
  for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) out[y * w + x] = pixel(shot, col * w + x, row * h + y);
  return out;
}

const ATTRIBUTES_FROM = 5 * COLS; // CALIB.COM's cell of attribute 00h's block

class Font {
  // From a screenshot of CALIB.COM: characters 0-255 in rows 1-4 (64 a
  // row, attribute 07h), then for each attribute 00h-7Fh a full block and
  // a blank. A cell is drawn from the character's glyph, the attribute's
  // foreground colour and the pixels of its blank (an underline included).
  constructor(shot) {
    if (shot.width % COLS || shot.height % ROWS)
      throw new Error(`calibration screenshot is ${shot.width}x${shot.height}, no 80x25 text screen`);
    this.width = shot.width;
    this.height = shot.height;
    const at = (cell) => cellPixels(shot, Math.floor(cell / COLS), cell % COLS);
    const w = shot.width / COLS;
    const h = shot.height / ROWS;
    const middle = Math.floor(h / 2) * w + Math.floor(w / 2);
    this.foreground = [];
    this.blank = [];
    for (let a = 0; a < 0x80; a++) {
      this.foreground.push(at(ATTRIBUTES_FROM + a * 2)[middle]);
      this.blank.push(at(ATTRIBUTES_FROM + a * 2 + 1));
    }
    // The colours by number, for reading a cell back: foreground i on
    // black, background i behind a blank.
    this.palette = this.foreground.slice(0, 16);
    const fg = this.foreground[7];
    this.glyphs = [];
    this.byMask = new Map();
    for (let c = 0; c < 256; c++) {
      const mask = at(Math.floor(c / 64) * COLS + (c % 64)).map((p) => (p === fg ? 1 : 0));
      this.glyphs.push(mask);
      const key = mask.join("");
      if (!this.byMask.has(key)) this.byMask.set(key, c);
    }
  }

  // The pixels of a cell as drawn; blinkOff draws a blinking cell in its
  // off phase (its blank only).
  draw(ch, attr, blinkOff) {
    const a = attr & 0x7f;
    const fg = this.foreground[a];
    const blank = this.blank[a];
    const hide = blinkOff && attr & 0x80;
    return this.glyphs[ch].map((m, i) => (m && !hide ? fg : blank[i]));
  }

  fg(attr) {
    return this.foreground[attr & 0x7f];
  }

  // What a screenshot's cell shows: {ch, attr} (attribute as on a colour
  // adapter), or null when it is no character of the font in two palette
  // colours.
  read(px) {
    const colours = [...new Set(px)];
    const index = (rgb) => this.palette.indexOf(rgb);
    if (colours.length === 1) {
      const i = index(colours[0]);
      return i < 0 ? null : { ch: 0x20, attr: ((i & 7) << 4) | i };
    }
    if (colours.length !== 2) return null;
    for (const [f, b] of [[colours[0], colours[1]], [colours[1], colours[0]]]) {
      const fi = index(f);
      const bi = index(b);
      if (fi < 0 || bi < 0 || bi > 7) continue;
      const key = px.map((p) => (p === f ? 1 : 0)).join("");
      if (this.byMask.has(key)) return { ch: this.byMask.get(key), attr: (bi << 4) | fi };
    }
    return null;
  }
}

// Cells as 4000 bytes from a hex string.
function cellsFromHex(hex) {
  return Buffer.from(hex, "hex");
}

// Compares a screenshot with the expected cells; skip(row, col) (from 0)
// leaves a cell out, and in the cell of a visible cursor ({row, col})
// a pixel may also show the foreground colour, as the cursor blinks there
// (in scan lines the adapter scales). Returns the differing cells as
// {row, col, want: {ch, attr}, got: {ch, attr} | null}.
function compare(font, shot, cells, skip, cursor) {
  if (shot.width !== font.width || shot.height !== font.height)
    return [{ row: 0, col: 0, want: { ch: 0, attr: 0 }, got: null, size: `${shot.width}x${shot.height}` }];
  const diffs = [];
  for (let row = 0; row < ROWS; row++)
    for (let col = 0; col < COLS; col++) {
      if (skip && skip(row, col)) continue;
      const ch = cells[(row * COLS + col) * 2];
      const attr = cells[(row * COLS + col) * 2 + 1];
      const px = cellPixels(shot, row, col);
      const atCursor = cursor && cursor.row === row && cursor.col === col;
      const fg = font.fg(attr);
      const same = (want) => want.every((p, i) => p === px[i] || (atCursor && px[i] === fg));
      if (same(font.draw(ch, attr, false))) continue;
      if (attr & 0x80 && same(font.draw(ch, attr, true))) continue;
      diffs.push({ row, col, want: { ch, attr }, got: font.read(px) });
    }
  return diffs;
}

// The screen a screenshot shows, as rows of text (code page 437 shown as
// printable ASCII where it can be, '?' for an unreadable cell).
function readText(font, shot) {
  const rows = [];
  for (let row = 0; row < ROWS; row++) {
    let s = "";
    for (let col = 0; col < COLS; col++) {
      const got = font.read(cellPixels(shot, row, col));
      s += got === null ? "?" : printable(got.ch);
    }
    rows.push(s);
  }
  return rows;
}

// The attributes of count cells of a row (from 0), -1 where unreadable.
function readAttrs(font, shot, row, col, count) {
  const out = [];
  for (let i = 0; i < count; i++) {
    const got = font.read(cellPixels(shot, row, col + i));
    out.push(got === null ? -1 : got.attr);
  }
  return out;
}

function printable(ch) {
  return ch >= 0x20 && ch < 0x7f ? String.fromCharCode(ch) : ch === 0 ? " " : "#";
}

function hex2(n) {
  return n.toString(16).toUpperCase().padStart(2, "0");
}

// A difference list as lines: position from 1, wanted and seen.
function describe(diffs, limit = 12) {
  const lines = diffs.slice(0, limit).map((d) => {
    const got = d.got ? `'${printable(d.got.ch)}' ${hex2(d.got.ch)}h in ${hex2(d.got.attr)}h` : "unreadable";
    return `  row ${d.row + 1} col ${d.col + 1}: want '${printable(d.want.ch)}' ${hex2(d.want.ch)}h in ${hex2(d.want.attr)}h, DOSBox shows ${got}`;
  });
  if (diffs.length > limit) lines.push(`  ... ${diffs.length - limit} more`);
  return lines;
}

// Expected cells as rows of text, for a failure's picture.
function cellsText(cells) {
  const rows = [];
  for (let row = 0; row < ROWS; row++) {
    let s = "";
    for (let col = 0; col < COLS; col++) s += printable(cells[(row * COLS + col) * 2]);
    rows.push(s);
  }
  return rows;
}

module.exports = { Font, compare, cellsFromHex, readText, readAttrs, describe, cellsText, ROWS, COLS };
