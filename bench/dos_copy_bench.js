// INSTALL.COM's copy against a bare DOS copy loop (bench/dos/barecopy.asm,
// 32 KiB chunks), both timed inside the emulator by timer counter 0, in
// turns that alternate within one emulator session: 20 files of 1 MiB and
// 500 files of 4 KB, from a CD-ROM folder to the hard disk, and 500 empty
// files for the installer's own work per file. Each session
// first runs DOSCALLS.COM, the time the platform adds to a DOS call.
//
//   node bench/dos_copy_bench.js BUILD_DIR [TURNS] [--cycles=CYCLES] [--dosbox] [--dosbox-only]
//
// Runs the project's DOSBox (the emulators package of tests/dosbox); with
// --dosbox also the dosbox program found on the PATH, headless, and with
// --dosbox-only that alone. Both at fixed CYCLES a millisecond (default
// 20000; "max" for as fast as the host goes, whose times vary with the
// host's load). Prints the median times of TURNS turns (default 5) and
// their ratio for each tree.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const { execFileSync, spawn } = require("child_process");
const { bytes } = require("../tests/dosbox/lib/pattern");

const args = process.argv.slice(2);
const build = path.resolve(args.find((a) => !a.startsWith("--") && !/^\d+$/.test(a)) || "build");
const turns = Number(args.find((a) => /^\d+$/.test(a)) || 5);
const nativeOnly = args.includes("--dosbox-only");
const native = nativeOnly || args.includes("--dosbox");
const cyclesArg = args.find((a) => a.startsWith("--cycles="));
const cyclesValue = cyclesArg ? cyclesArg.slice("--cycles=".length) : "20000";
const cycles = cyclesValue === "max" ? "max" : `fixed ${cyclesValue}`;
const RUN_TIMEOUT_MS = 20 * 60 * 1000;

// The two DOS programs, assembled for this run.
function assemble(tmp) {
  const out = {};
  for (const [name, source] of [["BARECOPY.COM", "barecopy.asm"], ["FEEDER.COM", "feeder.asm"]]) {
    const file = path.join(tmp, name);
    execFileSync("nasm", ["-f", "bin", "-I", path.join(__dirname, "dos") + "/", "-o", file, path.join(__dirname, "dos", source)]);
    out[name] = fs.readFileSync(file);
  }
  return out;
}

const trees = [
  { name: "20 files of 1 MiB", count: 20, size: 1 << 20 },
  { name: "500 files of 4 KB", count: 500, size: 4000 },
  // No data to move, so no time charged for it: the difference is the
  // installer's own work between its DOS calls.
  { name: "500 empty files", count: 500, size: 0 },
];

function treeFiles(tree) {
  const files = {};
  for (let i = 0; i < tree.count; i++) files[`KELDINST/F${String(i).padStart(5, "0")}.DAT`] = bytes(tree.size, i + 1);
  return files;
}

// RUN.BAT: the bare loop and the installer in turns, their times appended
// to E:\TIMES.TXT, the copies removed after each.
function batch() {
  const lines = ["@echo off", "D:\\DOSCALLS.COM > E:\\CALLS.TXT", "D:\\PERFILE.COM > E:\\STEPS.TXT"];
  for (let i = 0; i < turns; i++) {
    lines.push("D:\\BARECOPY.COM >> E:\\TIMES.TXT", "del C:\\BARE\\*.* > NUL", "rd C:\\BARE");
    lines.push("D:\\FEEDER.COM >> E:\\TIMES.TXT", "del C:\\KELD\\*.* > NUL", "rd C:\\KELD");
  }
  lines.push("echo end > E:\\DONE.TXT");
  return lines.join("\r\n") + "\r\n";
}

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}

// The times of TIMES.TXT: { bare: [µs...], install: [µs...] }, and the
// lines of DOSCALLS.COM.
function parseTimes(text, calls, steps) {
  const times = { bare: [], install: [], calls: calls.trim().split(/\r?\n/), steps: steps.trim().split(/\r?\n/) };
  for (const line of text.split(/\r?\n/)) {
    const m = line.match(/^(bare|install) (\d+)/);
    if (m) times[m[1]].push(Number(m[2]));
  }
  return times;
}

async function runWasm(tree, programs, installCom) {
  const { Session } = require("../tests/dosbox/lib/session");
  const d = { ...treeFiles(tree), ...programs, "INSTALL.COM": installCom };
  const session = await Session.start({ c: {}, d }, batch(), { cycles });
  try {
    if ((await session.waitForFile("e/DONE.TXT", RUN_TIMEOUT_MS)) === null) throw new Error("the turns did not end in time");
    const read = async (name) => (await session.read(`e/${name}`)).toString();
    return parseTimes(await read("TIMES.TXT"), await read("CALLS.TXT"), await read("STEPS.TXT"));
  } finally {
    await session.stop();
  }
}

function runNative(tree, programs, installCom) {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "keld-dosbench-"));
  try {
    for (const letter of ["c", "d", "e"]) fs.mkdirSync(path.join(tmp, letter));
    for (const [name, b] of Object.entries(treeFiles(tree))) {
      fs.mkdirSync(path.join(tmp, "d", path.dirname(name)), { recursive: true });
      fs.writeFileSync(path.join(tmp, "d", name), b);
    }
    for (const [name, b] of Object.entries(programs)) fs.writeFileSync(path.join(tmp, "d", name), b);
    fs.writeFileSync(path.join(tmp, "d", "INSTALL.COM"), installCom);
    fs.writeFileSync(path.join(tmp, "e", "RUN.BAT"), batch());
    const conf = [
      "[sdl]", "output=surface", "[dosbox]", "machine=svga_s3", "[cpu]", "core=normal", `cycles=${cycles}`,
      "[mixer]", "nosound=true", "[speaker]", "pcspeaker=false", "[dos]", "keyboardlayout=none",
      "[autoexec]", "@echo off", `mount c "${tmp}/c"`, `mount d "${tmp}/d" -t cdrom`, `mount e "${tmp}/e"`,
      "c:", "call E:\\RUN.BAT", "exit", "",
    ].join("\n");
    const confFile = path.join(tmp, "bench.conf");
    fs.writeFileSync(confFile, conf);
    return new Promise((resolve, reject) => {
      const child = spawn("dosbox", ["-conf", confFile, "-noconsole"], {
        env: { ...process.env, SDL_VIDEODRIVER: "dummy", SDL_AUDIODRIVER: "dummy", HOME: tmp },
        stdio: "ignore",
      });
      const timer = setTimeout(() => child.kill(), RUN_TIMEOUT_MS);
      child.on("error", reject);
      child.on("close", () => {
        clearTimeout(timer);
        const done = path.join(tmp, "e", "DONE.TXT");
        if (!fs.existsSync(done)) return reject(new Error("dosbox ended before the turns did"));
        const read = (name) => fs.readFileSync(path.join(tmp, "e", name)).toString();
        resolve(parseTimes(read("TIMES.TXT"), read("CALLS.TXT"), read("STEPS.TXT")));
      });
    });
  } finally {
    // Removed once the promise has settled: see below.
    process.once("exit", () => fs.rmSync(tmp, { recursive: true, force: true }));
  }
}

function report(emulator, tree, times) {
  if (times.bare.length !== turns || times.install.length !== turns)
    throw new Error(`${emulator}, ${tree.name}: ${times.bare.length} bare and ${times.install.length} installer times of ${turns} turns`);
  const bare = median(times.bare) / 1000;
  const install = median(times.install) / 1000;
  const all = (v) => v.map((t) => (t / 1000).toFixed(0)).join(" ");
  const figure = tree.size === 0
    ? `the installer's own work ${((install - bare) * 1000 / tree.count).toFixed(0)} µs a file`
    : `ratio ${(install / bare).toFixed(2)}`;
  console.log(`${emulator}, ${tree.name}: INSTALL.COM ${install.toFixed(1)} ms, bare loop ${bare.toFixed(1)} ms, ` +
    `${figure}  (turns, ms: installer ${all(times.install)}; bare ${all(times.bare)})`);
  // The platform's calls once; the steps per file where there are 500.
  if (tree === trees[0]) for (const line of times.calls) console.log(`  DOSCALLS.COM: ${line}`);
  else if (tree === trees[1]) for (const line of times.steps) console.log(`  PERFILE.COM: ${line}`);
}

async function main() {
  const programFile = (name) => {
    const file = path.join(build, "dos", name);
    if (!fs.existsSync(file)) {
      console.error(`dos_copy_bench: ${file} is not built (bash scripts/test.sh builds it, with nasm)`);
      process.exit(2);
    }
    return fs.readFileSync(file);
  };
  const installCom = programFile("INSTALL.COM");
  if (native) {
    try {
      execFileSync("dosbox", ["-version"], { stdio: "ignore" });
    } catch (e) {
      console.error("dos_copy_bench: --dosbox needs Debian's dosbox on the PATH (bash scripts/setup.sh --dos)");
      process.exit(2);
    }
  }
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "keld-dosbench-asm-"));
  let programs;
  try {
    programs = assemble(tmp);
  } finally {
    fs.rmSync(tmp, { recursive: true, force: true });
  }
  for (const name of ["DOSCALLS.COM", "PERFILE.COM"]) programs[name] = programFile(name);
  console.log(`INSTALL.COM: ${installCom.length} bytes; ${turns} turns each, alternating with the bare loop (32 KiB chunks)`);
  if (!nativeOnly)
    for (const tree of trees) report(`DOSBox (emulators, WebAssembly, cycles=${cycles})`, tree, await runWasm(tree, programs, installCom));
  if (native)
    for (const tree of trees)
      report(`dosbox (${execFileSync("dosbox", ["-version"]).toString().match(/version [^,]*/)}, cycles=${cycles})`, tree,
        await runNative(tree, programs, installCom));
  process.exit(0);
}

main().catch((e) => {
  console.error(e.stack || String(e));
  process.exit(1);
});
