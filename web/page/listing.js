// The lines DIRLIST.COM writes for a directory ("AA DDDD TTTT SIZE NAME":
// attribute byte, DOS date and time words in hex, size, name; the
// directory itself named ".") read back into entries.

const LINE = /^([0-9A-F]{2}) ([0-9A-F]{4}) ([0-9A-F]{4}) (\d+) (\S+)$/;

// { folder: {attributes, date, time}, files: [{name, size, attributes,
// date, time}] }, or null when the text is no such listing.
export function readListing(text) {
  const lines = text.split("\r\n").filter((line) => line !== "");
  const entries = [];
  for (const line of lines) {
    const m = LINE.exec(line);
    if (!m) return null;
    entries.push({
      attributes: parseInt(m[1], 16),
      date: parseInt(m[2], 16),
      time: parseInt(m[3], 16),
      size: Number(m[4]),
      name: m[5],
    });
  }
  if (entries.length === 0 || entries[0].name !== ".") return null;
  return { folder: entries[0], files: entries.slice(1) };
}
