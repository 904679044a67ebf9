// A zip archive as Info-ZIP's unzip reads it (a reader that is not the
// page's): tested whole (every CRC), then each entry's name, the system it
// says it was made on, its DOS attributes, date and time, and its bytes.
"use strict";
const { execFileSync } = require("child_process");

// zipinfo -T: "-rw-a--  2.0 fat  25000 b- stor 20270104.021934 KELD/ASHFALL.DAT"
const ENTRY = /^(\S+)\s+\S+\s+(\S+)\s+(\d+)\s+\S+\s+(\S+)\s+(\d{8})\.(\d{6})\s(.+)$/;

function run(program, args) {
  return execFileSync(program, args, { maxBuffer: 64 << 20, stdio: ["ignore", "pipe", "pipe"] });
}

// [{ name, system, mode, size, method, stamp: "YYYYMMDD.HHMMSS", bytes }];
// throws when unzip finds the archive damaged.
function readZip(file) {
  run("unzip", ["-tqq", file]);
  const lines = run("zipinfo", ["-T", file]).toString().split("\n");
  const entries = [];
  for (const line of lines) {
    const m = ENTRY.exec(line);
    if (!m) continue;
    const [, mode, system, size, method, day, time, name] = m;
    const folder = name.endsWith("/");
    entries.push({
      name,
      system,
      mode,
      size: Number(size),
      method,
      stamp: `${day}.${time}`,
      bytes: folder ? null : run("unzip", ["-p", file, name]),
    });
  }
  return entries;
}

module.exports = { readZip };
