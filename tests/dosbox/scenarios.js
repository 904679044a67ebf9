// The scenarios: what the drives hold, the keys pressed, the exit status
// wanted, and what to check afterwards.
"use strict";

// Deterministic bytes of a file: a simple generator, so that a copy that
// shifts, drops or repeats a piece shows.
function bytes(n, seed) {
  const b = Buffer.alloc(n);
  let x = seed >>> 0 || 1;
  for (let i = 0; i < n; i++) {
    x = (x * 1103515245 + 12345) >>> 0;
    b[i] = x >>> 24;
  }
  return b;
}

const sourceFiles = {
  "EMPTY.DAT": Buffer.alloc(0),
  "CHUNK.DAT": bytes(10240, 1), // exactly one copy chunk
  "LARGE.DAT": bytes(70001, 2), // past 64 KiB
  "README.TXT": Buffer.from("Kelderan - Ashfall\r\n"),
};
const cd = (files) => Object.fromEntries(Object.entries(files).map(([n, b]) => [`KELDINST/${n}`, b]));

// Every source file is in C:\KELD, byte for byte, and nothing else.
async function installedExactly(session) {
  const failures = [];
  const listed = (await session.list("c/KELD")) || [];
  const names = listed.map((e) => e.name).sort();
  const want = Object.keys(sourceFiles).sort();
  if (names.join(",") !== want.join(",")) failures.push(`C:\\KELD holds ${names.join(", ") || "nothing"}, want ${want.join(", ")}`);
  for (const name of want) {
    if (!names.includes(name)) continue;
    const got = await session.read(`c/KELD/${name}`);
    if (!got.equals(sourceFiles[name])) failures.push(`C:\\KELD\\${name}: ${got.length} bytes differ from the source's ${sourceFiles[name].length}`);
  }
  return failures;
}

async function nothingInstalled(session) {
  return (await session.list("c/KELD")) ? ["C:\\KELD was created"] : [];
}

const all = [
  { name: "terms refused with N", cd: cd(sourceFiles), keys: ["n"], status: 255, check: nothingInstalled },
  {
    name: "whole installation",
    cd: cd(sourceFiles),
    keys: ["y", "Enter", "Enter", "Enter"],
    status: 0,
    check: installedExactly,
  },
  { name: "Esc at the first prompt", cd: cd(sourceFiles), keys: ["y", "Esc", "Enter"], status: 255, check: nothingInstalled },
  {
    name: "drive A refused",
    cd: cd(sourceFiles),
    keys: ["y", "a", "Enter", "Enter", "Esc", "Enter"],
    status: 255,
    check: nothingInstalled,
  },
  {
    name: "the same drive twice",
    cd: cd(sourceFiles),
    keys: ["y", "Enter", "d", "Enter", "Enter", "Esc", "Enter"],
    status: 255,
    check: nothingInstalled,
  },
  {
    name: "KELD exists",
    cd: cd(sourceFiles),
    hd: { "KELD/OLD.TXT": Buffer.from("old\r\n") },
    keys: ["y", "Enter", "Enter", "Enter", "Enter"],
    status: 255,
    check: async (s) => {
      const listed = ((await s.list("c/KELD")) || []).map((e) => e.name);
      return listed.join(",") === "OLD.TXT" ? [] : [`C:\\KELD holds ${listed.join(", ")}, want OLD.TXT alone`];
    },
  },
];

module.exports = { all, bytes };
