// INSTALL.COM's copy against a bare DOS copy loop (bench/dos/barecopy.asm,
// 32 KiB chunks), both timed inside the emulator by timer counter 0, in
// turns that alternate within one emulator session: 20 files of 1 MiB and
// 500 files of 4 KB, from a CD-ROM folder to the hard disk, and 500 empty
// files for the installer's own work per file. Each session first runs
// DOSCALLS.COM (the time the platform adds to a DOS call, and the stream
// plan the installer chooses on that machine) and PERFILE.COM (the steps
// of the installer's work per file).
//
//   node bench/dos_copy_bench.js BUILD_DIR [TURNS] [--cycles=LIST] [--emulators=LIST]
//                                [--install=FILE] [--variants]
//
// Three emulators, each at fixed cycles a millisecond (LIST, default
// 20000,3000; "max" for as fast as the host goes, whose times vary with
// the host's load):
//   dosbox    the project's DOSBox (the emulators package of tests/dosbox);
//   dosbox-x  DOSBox-X of the same package (its dosboxXNode core);
//   debian    the dosbox program on the PATH (Debian's 0.74), headless.
// --emulators takes a comma-separated subset (default all three). TURNS
// (default 5) turns each; the medians and their ratio are printed for each
// emulator, cycle setting and tree, and at the end as one table. --install
// times another INSTALL.COM (an older build, say) with this build's
// helpers. Programs come from BUILD_DIR/dos; status 2 when one is missing
// or the dosbox program is not there. --variants times, instead of
// INSTALL.COM, variants of the bare loop on 20 files of 1 MiB (smaller
// chunks; chunks moved by string moves; buffered reads and writes with
// each chunk moved twice, by string moves or by the XMS driver): how each
// emulator weighs a DOS call against a move (docs/DOS.md).
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const { execFileSync, spawn } = require("child_process");
const { bytes } = require("../tests/dosbox/lib/pattern");

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const a = args.find((x) => x.startsWith(`--${name}=`));
  return a ? a.slice(name.length + 3) : fallback;
};
const build = path.resolve(args.find((a) => !a.startsWith("--") && !/^\d+$/.test(a)) || "build");
const turns = Number(args.find((a) => /^\d+$/.test(a)) || 5);
const cycleSettings = option("cycles", "20000,3000").split(",").map((c) => (c === "max" ? "max" : `fixed ${c}`));
const EMULATORS = {
  dosbox: "DOSBox (emulators, WebAssembly)",
  "dosbox-x": "DOSBox-X (emulators, dosboxXNode)",
  debian: "dosbox (Debian)",
};
const emulators = option("emulators", Object.keys(EMULATORS).join(",")).split(",");
const installFile = option("install", null);
const variantsOnly = args.includes("--variants");
// The variants: program name, source, nasm definitions, what it does.
const VARIANTS = [
  ["C2048.COM", "barecopy.asm", ["-DCHUNK=2048", '-DLABEL="c2048"'], "2048-byte chunks"],
  ["C10240.COM", "barecopy.asm", ["-DCHUNK=10240", '-DLABEL="c10240"'], "10240-byte chunks, straight"],
  ["BARECOPY.COM", "barecopy.asm", [], "32 KiB chunks (the bare loop)"],
  ["M10240.COM", "barecopy.asm", ["-DCHUNK=10240", "-DMOVES=1", '-DLABEL="m10240"'], "10240-byte chunks, each moved once by string moves"],
  ["GROUP.COM", "groupcopy.asm", ['-DLABEL="group"'], "60 KiB reads and writes, each chunk moved twice by string moves"],
  ["GROUPXMS.COM", "groupcopy.asm", ["-DXMS", '-DLABEL="groupxms"'], "the same, moved by the XMS driver"],
];
const RUN_TIMEOUT_MS = 20 * 60 * 1000;
// DOSBox-X of the emulators package now and then fails inside on a loaded
// machine: a session that did so is run again, this many times at most.
const DOSBOX_X_TRIES = 6;

for (const e of emulators)
  if (!EMULATORS[e]) {
    console.error(`dos_copy_bench: no emulator "${e}" (${Object.keys(EMULATORS).join(", ")})`);
    process.exit(2);
  }

// The two DOS programs, assembled for this run.
function assemble(tmp) {
  const out = {};
  const programs = [["BARECOPY.COM", "barecopy.asm", []], ["FEEDER.COM", "feeder.asm", []]];
  if (variantsOnly) programs.push(...VARIANTS);
  for (const [name, source, defines] of programs) {
    const file = path.join(tmp, name);
    execFileSync("nasm", ["-f", "bin", ...defines, "-I", path.join(__dirname, "dos") + "/", "-o", file, path.join(__dirname, "dos", source)]);
    out[name] = fs.readFileSync(file);
  }
  return out;
}

const trees = [
  { name: "20 files of 1 MiB", short: "20 x 1 MiB", count: 20, size: 1 << 20 },
  { name: "500 files of 4 KB", short: "500 x 4 KB", count: 500, size: 4000 },
  // No data to move, so no time charged for it: the difference is the
  // installer's own work between its DOS calls. DOSBox-X of the emulators
  // package fails inside (its WebAssembly traps) once some 60 empty files
  // have been copied from its CD-ROM folder: there the files hold one byte.
  { name: "500 empty files", short: "500 empty", count: 500, size: 0, xName: "500 files of 1 byte", xShort: "500 x 1 byte", xSize: 1 },
];

// The tree as an emulator gets it.
function treeFor(emulator, tree) {
  if (emulator !== "dosbox-x" || tree.xSize === undefined) return tree;
  return { ...tree, name: tree.xName, short: tree.xShort, size: tree.xSize };
}

function treeFiles(tree) {
  const files = {};
  for (let i = 0; i < tree.count; i++) files[`KELDINST/F${String(i).padStart(5, "0")}.DAT`] = bytes(tree.size, i + 1);
  return files;
}

// RUN.BAT: the bare loop and the installer in turns, their times appended
// to E:\TIMES.TXT, the copies removed after each. DOSBox-X's DEL asks
// before it removes *.* unless told /Q, which DOSBox's does not know; and
// PERFILE.COM brings that DOSBox-X down (its WebAssembly fails inside), so
// there it is left out.
function batch(emulator) {
  const x = emulator === "dosbox-x";
  const del = x ? "del /q" : "del";
  const lines = ["@echo off", "D:\\DOSCALLS.COM > E:\\CALLS.TXT", x ? "echo. > E:\\STEPS.TXT" : "D:\\PERFILE.COM > E:\\STEPS.TXT"];
  for (let i = 0; i < turns; i++) {
    if (variantsOnly) {
      for (const [name] of VARIANTS) lines.push(`D:\\${name} >> E:\\TIMES.TXT`, `${del} C:\\BARE\\*.* > NUL`, "rd C:\\BARE");
      continue;
    }
    lines.push("D:\\BARECOPY.COM >> E:\\TIMES.TXT", `${del} C:\\BARE\\*.* > NUL`, "rd C:\\BARE");
    lines.push("D:\\FEEDER.COM >> E:\\TIMES.TXT", `${del} C:\\KELD\\*.* > NUL`, "rd C:\\KELD");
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
// lines of DOSCALLS.COM and PERFILE.COM.
function parseTimes(text, calls, steps) {
  const times = { bare: [], install: [], calls: calls.trim().split(/\r?\n/), steps: steps.trim().split(/\r?\n/), variants: {} };
  for (const line of text.split(/\r?\n/)) {
    const m = line.match(/^(\w+) (\d+)/);
    if (!m) continue;
    if (m[1] === "bare" || m[1] === "install") times[m[1]].push(Number(m[2]));
    (times.variants[m[1]] ||= []).push(Number(m[2]));
  }
  return times;
}

async function runPackage(emulator, cycles, tree, programs, deliver) {
  const { Session } = require("../tests/dosbox/lib/session");
  const d = { ...treeFiles(tree), ...programs };
  const session = await Session.start({ c: {}, d }, batch(emulator), { cycles, dosboxX: emulator === "dosbox-x" });
  try {
    if ((await session.waitForFile("e/DONE.TXT", RUN_TIMEOUT_MS)) === null) throw new Error("the turns did not end in time");
    const read = async (name) => (await session.read(`e/${name}`)).toString();
    deliver(parseTimes(await read("TIMES.TXT"), await read("CALLS.TXT"), await read("STEPS.TXT")));
  } finally {
    await session.stop();
  }
}

// One session of the package's emulator in a child process of its own, so
// that a DOSBox-X that fails inside takes only that session with it.
function runChild(emulator, cycles, tree, programsDir) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath,
      [__filename, "--session", emulator, cycles, tree.name, programsDir, String(turns), ...(variantsOnly ? ["--variants"] : [])],
      { stdio: ["ignore", "pipe", "pipe"] });
    let out = "";
    let err = "";
    child.stdout.on("data", (b) => (out += b));
    child.stderr.on("data", (b) => (err += b));
    child.on("error", reject);
    // The times come out before the emulator stops, which is where this
    // DOSBox-X fails inside now and then: a whole line of them counts.
    child.on("close", (status) => {
      const line = out.split("\n").find((l) => l.startsWith("{") && l.endsWith("}"));
      if (line) resolve(JSON.parse(line));
      else reject(new Error(`${emulator} session ended with status ${status}: ${err.trim().split("\n").pop().slice(0, 200)}`));
    });
  });
}

function runDebian(cycles, tree, programs) {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "keld-dosbench-"));
  const cleanUp = () => fs.rmSync(tmp, { recursive: true, force: true });
  for (const letter of ["c", "d", "e"]) fs.mkdirSync(path.join(tmp, letter));
  for (const [name, b] of Object.entries({ ...treeFiles(tree), ...programs })) {
    fs.mkdirSync(path.join(tmp, "d", path.dirname(name)), { recursive: true });
    fs.writeFileSync(path.join(tmp, "d", name), b);
  }
  fs.writeFileSync(path.join(tmp, "e", "RUN.BAT"), batch("debian"));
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
    child.on("error", (e) => {
      cleanUp();
      reject(e);
    });
    child.on("close", () => {
      clearTimeout(timer);
      try {
        if (!fs.existsSync(path.join(tmp, "e", "DONE.TXT"))) throw new Error("dosbox ended before the turns did");
        const read = (name) => fs.readFileSync(path.join(tmp, "e", name)).toString();
        resolve(parseTimes(read("TIMES.TXT"), read("CALLS.TXT"), read("STEPS.TXT")));
      } catch (e) {
        reject(e);
      } finally {
        cleanUp();
      }
    });
  });
}

async function run(emulator, cycles, tree, programs, programsDir) {
  if (emulator === "debian") return runDebian(cycles, tree, programs);
  for (let attempt = 1; ; attempt++) {
    try {
      return await runChild(emulator, cycles, tree, programsDir);
    } catch (e) {
      if (emulator !== "dosbox-x" || attempt >= DOSBOX_X_TRIES) throw e;
      console.log(`  (${EMULATORS[emulator]}, ${tree.name}: ${e.message}; run again)`);
    }
  }
}

// One line for a session, and its row of the table.
function report(emulator, cycles, tree, times) {
  if (times.bare.length !== turns || times.install.length !== turns)
    throw new Error(`${emulator}, ${tree.name}: ${times.bare.length} bare and ${times.install.length} installer times of ${turns} turns`);
  const bare = median(times.bare) / 1000;
  const install = median(times.install) / 1000;
  const all = (v) => v.map((t) => (t / 1000).toFixed(1)).join(" ");
  const perFile = ((install - bare) * 1000) / tree.count; // µs
  const perMs = /^fixed (\d+)$/.exec(cycles);
  const row = { emulator, cycles, tree: tree.short, install, bare, ratio: install / bare };
  let figure;
  if (tree.size <= 1) {
    figure = `the installer's own work ${perFile.toFixed(0)} µs a file`;
    if (perMs) {
      row.cyclesPerFile = (perFile * Number(perMs[1])) / 1000;
      figure += ` (${row.cyclesPerFile.toFixed(0)} cycles)`;
    }
  } else figure = `ratio ${row.ratio.toFixed(2)}`;
  console.log(`${EMULATORS[emulator]}, cycles=${cycles}, ${tree.name}: INSTALL.COM ${install.toFixed(1)} ms, ` +
    `bare loop ${bare.toFixed(1)} ms, ${figure}  (turns, ms: installer ${all(times.install)}; bare ${all(times.bare)})`);
  // The platform's calls and plan once; the steps per file where there are 500.
  if (tree.name === trees[0].name) for (const line of times.calls) console.log(`  DOSCALLS.COM: ${line}`);
  else if (tree.name === trees[1].name) for (const line of times.steps) if (line.trim()) console.log(`  PERFILE.COM: ${line}`);
  return row;
}

let failures = 0;

function table(rows) {
  console.log("");
  console.log("| emulator | cycles | tree | INSTALL.COM ms | bare loop ms | × bare loop | own work a file |");
  console.log("|---|---|---|---|---|---|---|");
  for (const r of rows) {
    if (r.failed) {
      console.log(`| ${EMULATORS[r.emulator]} | ${r.cycles.replace("fixed ", "")} | ${r.tree} | failed | | | |`);
      continue;
    }
    const own = r.cyclesPerFile === undefined ? "" : `${r.cyclesPerFile.toFixed(0)} cycles`;
    const ratio = r.bare >= 0.05 ? r.ratio.toFixed(2) : "-";
    console.log(`| ${EMULATORS[r.emulator]} | ${r.cycles.replace("fixed ", "")} | ${r.tree} | ${r.install.toFixed(1)} | ` +
      `${r.bare.toFixed(1)} | ${ratio} | ${own} |`);
  }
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
  if (installFile && !fs.existsSync(installFile)) {
    console.error(`dos_copy_bench: no ${installFile}`);
    process.exit(2);
  }
  const installCom = installFile ? fs.readFileSync(installFile) : programFile("INSTALL.COM");
  if (emulators.includes("debian")) {
    try {
      execFileSync("dosbox", ["-version"], { stdio: "ignore" });
    } catch (e) {
      console.error("dos_copy_bench: Debian's dosbox is not on the PATH (bash scripts/setup.sh --dos), " +
        "or leave it out: --emulators=dosbox,dosbox-x");
      process.exit(2);
    }
  }
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "keld-dosbench-programs-"));
  try {
    const programs = assemble(tmp);
    for (const name of ["DOSCALLS.COM", "PERFILE.COM"]) programs[name] = programFile(name);
    programs["INSTALL.COM"] = installCom;
    // The package's sessions run in child processes that read them here.
    for (const [name, b] of Object.entries(programs)) fs.writeFileSync(path.join(tmp, name), b);
    console.log(`INSTALL.COM: ${installCom.length} bytes; ${turns} turns each, alternating with the bare loop (32 KiB chunks)`);
    if (variantsOnly) {
      console.log("| 20 x 1 MiB, median ms | " + emulators.flatMap((e) => cycleSettings.map((c) => `${EMULATORS[e]}, ${c.replace("fixed ", "")}`)).join(" | ") + " |");
      console.log("|---|" + emulators.flatMap(() => cycleSettings.map(() => "---|")).join(""));
      const columns = [];
      for (const emulator of emulators)
        for (const cycles of cycleSettings) {
          try {
            columns.push((await run(emulator, cycles, trees[0], programs, tmp)).variants);
          } catch (e) {
            columns.push({});
          }
        }
      for (const [name, , defines, what] of VARIANTS) {
        const label = (defines.find((d) => d.startsWith("-DLABEL=")) || '-DLABEL="bare"').slice(9, -1);
        console.log(`| ${what} | ` + columns.map((c) => (c[label] ? (median(c[label]) / 1000).toFixed(1) : "failed")).join(" | ") + " |");
      }
    } else {
      // One session at a time: DOSBox-X fails inside more often on a loaded
      // machine.
      // A session that failed every try has a row that says so, and the
      // status is 1.
      const rows = [];
      for (const emulator of emulators)
        for (const cycles of cycleSettings)
          for (const tree of trees.map((t) => treeFor(emulator, t))) {
            try {
              rows.push(report(emulator, cycles, tree, await run(emulator, cycles, tree, programs, tmp)));
            } catch (e) {
              console.log(`${EMULATORS[emulator]}, cycles=${cycles}, ${tree.name}: failed: ${e.message.split("\n")[0].slice(0, 200)}`);
              rows.push({ emulator, cycles, tree: tree.short, failed: true });
              failures++;
            }
          }
      table(rows);
    }
  } finally {
    fs.rmSync(tmp, { recursive: true, force: true });
  }
  process.exit(failures ? 1 : 0);
}

// A session of the package's emulator, as the child process of runChild:
// its times as JSON on standard output.
async function session() {
  const [emulator, cycles, treeName, dir] = args.slice(1);
  const tree = trees.map((t) => treeFor(emulator, t)).find((t) => t.name === treeName);
  const programs = {};
  for (const name of fs.readdirSync(dir)) programs[name] = fs.readFileSync(path.join(dir, name));
  await runPackage(emulator, cycles, tree, programs, (times) => process.stdout.write(JSON.stringify(times) + "\n"));
  process.exit(0);
}

(args[0] === "--session" ? session() : main()).catch((e) => {
  console.error(e.stack || String(e));
  process.exit(1);
});
