// A zip archive made in the page: every entry stored as it is (the files
// are a game's data, small and mostly compressed already), with the DOS
// date, time and attribute byte of its directory entry, which are the
// fields a zip keeps for a file made on DOS.

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

export function crc32(bytes) {
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) c = CRC_TABLE[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

const MADE_BY_DOS = 20; // high byte 0: MS-DOS attributes; version 2.0
const NEEDED_FILE = 10; // 1.0: stored
const NEEDED_FOLDER = 20; // 2.0: folders
const DOS_DIRECTORY = 0x10;

// Names are DOS's own bytes (code page 437, which a zip without the UTF-8
// flag is read as).
function nameBytes(name) {
  return Uint8Array.from(name, (ch) => ch.charCodeAt(0) & 0xff);
}

// entries: [{ name: "KELD/README.TXT" (a folder ends in "/"), bytes,
// date, time, attributes }], date and time the DOS words. Returns the
// archive's bytes.
export function makeZip(entries) {
  const parts = [];
  const central = [];
  let offset = 0;
  for (const entry of entries) {
    const name = nameBytes(entry.name);
    const folder = entry.name.endsWith("/");
    const bytes = folder ? new Uint8Array(0) : entry.bytes;
    const fields = {
      needed: folder ? NEEDED_FOLDER : NEEDED_FILE,
      time: entry.time,
      date: entry.date,
      crc: crc32(bytes),
      size: bytes.length,
    };
    const local = new DataView(new ArrayBuffer(30));
    local.setUint32(0, 0x04034b50, true);
    local.setUint16(4, fields.needed, true);
    writeCommon(local, 6, fields);
    local.setUint16(26, name.length, true);
    parts.push(new Uint8Array(local.buffer), name, bytes);

    const record = new DataView(new ArrayBuffer(46));
    record.setUint32(0, 0x02014b50, true);
    record.setUint16(4, MADE_BY_DOS, true);
    record.setUint16(6, fields.needed, true);
    writeCommon(record, 8, fields);
    record.setUint16(28, name.length, true);
    record.setUint32(38, (entry.attributes | (folder ? DOS_DIRECTORY : 0)) & 0xff, true);
    record.setUint32(42, offset, true);
    central.push(new Uint8Array(record.buffer), name);
    offset += 30 + name.length + bytes.length;
  }
  const centralSize = central.reduce((n, part) => n + part.length, 0);
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  end.setUint16(8, entries.length, true);
  end.setUint16(10, entries.length, true);
  end.setUint32(12, centralSize, true);
  end.setUint32(16, offset, true);
  return concat([...parts, ...central, new Uint8Array(end.buffer)]);
}

// Flags, method (0: stored), time, date, CRC and both sizes, which the
// local header and the central record share.
function writeCommon(view, at, { time, date, crc, size }) {
  view.setUint16(at, 0, true);
  view.setUint16(at + 2, 0, true);
  view.setUint16(at + 4, time, true);
  view.setUint16(at + 6, date, true);
  view.setUint32(at + 8, crc, true);
  view.setUint32(at + 12, size, true);
  view.setUint32(at + 16, size, true);
}

function concat(parts) {
  const out = new Uint8Array(parts.reduce((n, part) => n + part.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}
