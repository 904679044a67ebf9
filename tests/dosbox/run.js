// The DOS scenarios: INSTALL.COM and the small test programs in DOSBox
// (the emulators package), each installer scenario also run with the same
// keys on the virtual PC (vpc_screens), and the two screens compared cell
// by cell at every key the program waits for (the clock's cells left out).
//
//   node run.js BUILD_DIR [NAME]
//
// NAME runs only the scenarios whose names contain it, and prints the
// screen DOSBox showed before each key.
// Prints a line per scenario and closes with "N passed, N failed".
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const { execFileSync, spawn } = require("child_process");
const { Session, statusLadder, sleep } = require("./lib/session");
const screen = require("./lib/screen");
const scenarios = require("./scenarios");

const build = path.resolve(process.argv[2] || "build");
const only = process.argv[3];
const dosDir = path.join(build, "dos");
const vpcTool = path.join(build, "tests", "dosbox", "vpc_screens");
const SCREEN_TIMEOUT_MS = 8000; // for a screen to appear
const EXIT_TIMEOUT_MS = 8000; // for the program's exit status
const STEADY_MS = 250; // a screen must hold this long before a key goes in
const CLOCK = { row: 1, from: 73, to: 79 }; // from 0
const WORKERS = Math.max(1, Math.min(2, os.cpus().length)); // processes, each its own DOSBox
const ALL_SCENARIOS_MS = 150000; // past this the rest fail unrun (CTest's limit is 240 s)

function program(name) {
  return fs.readFileSync(path.join(dosDir, name));
}

// A tree of files {path: bytes} written below dir.
function writeTree(dir, tree) {
  for (const [name, bytes] of Object.entries(tree)) {
    const file = path.join(dir, name);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    if (name.endsWith("/")) continue;
    fs.writeFileSync(file, bytes);
  }
}

// The scenario on the virtual PC: its screens and exit status.
function runVpc(s) {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "keld-vpc-"));
  try {
    const cd = path.join(tmp, "cd");
    const hd = path.join(tmp, "hd");
    fs.mkdirSync(cd);
    fs.mkdirSync(hd);
    writeTree(cd, s.cd || {});
    writeTree(hd, s.hd || {});
    const adapter = s.machine ? ["--adapter", s.machine] : [];
    const full = s.fullAfterWrites ? ["--full-after", String(s.fullAfterWrites)] : [];
    const disc = s.cdImage ? path.join(dosDir, s.cdImage) : cd;
    const out = execFileSync(vpcTool, ["--cdrom", `D=${disc}`, "--drive", `C=${hd}`, ...adapter, ...full, ...s.keys], {
      maxBuffer: 64 << 20,
    });
    return JSON.parse(out.toString());
  } finally {
    fs.rmSync(tmp, { recursive: true, force: true });
  }
}

const skipClock = (row, col) => row === CLOCK.row && col >= CLOCK.from && col <= CLOCK.to;

// Waits until DOSBox shows the expected screen and holds it; the last
// differences when it does not within the time.
async function waitForScreen(session, font, expected) {
  const cells = screen.cellsFromHex(expected.cells);
  const cursor = expected.cursor && { row: expected.cursor[0], col: expected.cursor[1] };
  const end = Date.now() + SCREEN_TIMEOUT_MS;
  let diffs = null;
  let since = null;
  while (Date.now() < end) {
    const shot = await session.screenshot();
    diffs = screen.compare(font, shot, cells, skipClock, cursor);
    if (diffs.length === 0) {
      if (since === null) since = Date.now();
      else if (Date.now() - since >= STEADY_MS) return { diffs: [], shot };
    } else {
      since = null;
    }
    await sleep(50);
  }
  return { diffs, shot: await session.screenshot() };
}

// The clock's cells show a time of day in 3Fh: the timer tick reaches its
// handler through the entry stub and is passed on.
function clockShown(font, shot) {
  const text = screen.readText(font, shot)[CLOCK.row].slice(CLOCK.from, CLOCK.to + 1);
  const attrs = screen.readAttrs(font, shot, CLOCK.row, CLOCK.from, CLOCK.to - CLOCK.from + 1);
  // A blank shows only its background.
  const coloured = attrs.every((a, i) => a === 0x3f || (text[i] === " " && (a & 0x70) === 0x30));
  if (/^[ 1][0-9]:[0-5][0-9][ap]m$/.test(text) && coloured) return [];
  return [`the clock shows "${text}" in ${attrs.map((a) => a.toString(16)).join(" ")}, not a time in 3Fh`];
}

async function calibrate(machine) {
  const session = await Session.start({ d: { "CALIB.COM": program("CALIB.COM") } }, "D:\\CALIB.COM\r\n", { machine });
  try {
    const end = Date.now() + SCREEN_TIMEOUT_MS;
    while (Date.now() < end) {
      await sleep(200);
      try {
        const font = new screen.Font(await session.screenshot());
        // The calibration is in place once character 41h reads as "A".
        if (font.byMask.get(font.glyphs[0x41].join("")) === 0x41 && font.foreground[7] !== font.foreground[0])
          return font;
      } catch (e) {
        if (Date.now() >= end) throw e;
      }
    }
    throw new Error("the calibration screen did not appear");
  } finally {
    await session.stop();
  }
}

// One installer scenario in both machines. Returns the failures found.
async function runInstaller(font, s) {
  const failures = [];
  const vpc = runVpc(s);
  if (vpc.keysRanOut) failures.push("the virtual PC waited for more keys than the scenario has");
  if (vpc.status !== s.status) failures.push(`virtual PC exit status ${vpc.status}, want ${s.status}`);
  const drives = { c: s.hd || {}, d: s.cdImage ? {} : { ...(s.cd || {}), "INSTALL.COM": program("INSTALL.COM") } };
  for (const tool of s.tools || []) drives.d[tool] = program(tool);
  const command = s.command || "D:\\INSTALL.COM";
  const session = await Session.start(drives, (s.before || "") + statusLadder(command) + (s.after || ""), {
    smallC: s.smallDisk,
    cdImage: s.cdImage && program(s.cdImage),
    machine: s.machine,
  });
  try {
    for (let i = 0; i < s.keys.length; i++) {
      const { diffs, shot } = await waitForScreen(session, font, vpc.screens[i]);
      if (diffs.length) {
        failures.push(`screen before key ${i + 1} (${s.keys[i]}) differs in ${diffs.length} cells:`,
          ...screen.describe(diffs),
          "  DOSBox shows:", ...screen.readText(font, shot).map((r) => "  |" + r),
          "  the virtual PC shows:", ...screen.cellsText(screen.cellsFromHex(vpc.screens[i].cells)).map((r) => "  |" + r));
        break;
      }
      if (only) console.log(`     before ${s.keys[i]}:\n` + screen.readText(font, shot).map((r) => "     |" + r).join("\n"));
      if (s.clockAtKey === i) failures.push(...clockShown(font, shot));
      await session.press(s.keys[i]);
    }
    const status = await session.status(EXIT_TIMEOUT_MS);
    if (status !== s.status) failures.push(`DOSBox exit status ${status}, want ${s.status}`);
    if (status !== null && failures.length === 0) failures.push(...(await screenAfterExit(session, font, vpc)));
    if (s.check) failures.push(...(await s.check(session)));
  } finally {
    await session.stop();
  }
  return failures;
}

// The screen the program leaves: cleared in 07h, but for the first two
// rows, where DOS has written its prompt since.
async function screenAfterExit(session, font, vpc) {
  const last = vpc.screens[vpc.screens.length - 1];
  const shot = await session.screenshot();
  const diffs = screen.compare(font, shot, screen.cellsFromHex(last.cells), (row) => row < 2, null);
  if (diffs.length === 0) return [];
  return [`the screen after the exit differs in ${diffs.length} cells:`, ...screen.describe(diffs),
    "  DOSBox shows:", ...screen.readText(font, shot).map((r) => "  |" + r)];
}

// A test program of its own in DOSBox (a CD's files beside it on drive
// D), with keys pressed once its screen shows a text; its check reads what
// it wrote.
async function runProgram(font, s) {
  const drives = { c: {}, d: { ...(s.cd || {}), ...Object.fromEntries(s.programs.map((p) => [p, program(p)])) } };
  const session = await Session.start(drives, statusLadder(s.command), { cpu: s.cpu });
  const failures = [];
  try {
    for (const step of s.steps || []) {
      const end = Date.now() + SCREEN_TIMEOUT_MS;
      let seen = false;
      while (!seen && Date.now() < end) {
        seen = screen.readText(font, await session.screenshot()).some((r) => r.includes(step.text));
        if (!seen) await sleep(50);
      }
      if (!seen) {
        failures.push(`"${step.text}" did not appear; DOSBox shows:`,
          ...screen.readText(font, await session.screenshot()).map((r) => "  |" + r));
        break;
      }
      await sleep(STEADY_MS);
      await session.press(step.key);
    }
    const status = await session.status(EXIT_TIMEOUT_MS);
    if (status !== s.status) failures.push(`exit status ${status}, want ${s.status}`);
    if (s.check) failures.push(...(await s.check(session)));
  } finally {
    await session.stop();
  }
  return failures;
}

// Runs the scenarios in WORKERS processes, every WORKERS-th scenario each,
// and prints their lines worker by worker and the sum of their counts.
async function runWorkers() {
  const started = Date.now();
  const outputs = await Promise.all(
    Array.from({ length: WORKERS }, (_, i) => {
      const child = spawn(process.execPath, process.argv.slice(1), {
        env: { ...process.env, KELD_DOSBOX_WORKER: `${i}/${WORKERS}` },
        stdio: ["ignore", "pipe", "inherit"],
      });
      let out = "";
      child.stdout.on("data", (d) => (out += d));
      return new Promise((resolve) => child.on("close", () => resolve(out)));
    }),
  );
  let passed = 0;
  let failed = 0;
  for (const out of outputs) {
    const lines = out.trimEnd().split("\n");
    const m = (lines.pop() || "").match(/^(\d+) passed, (\d+) failed$/);
    for (const line of lines) console.log(line);
    if (m) {
      passed += +m[1];
      failed += +m[2];
    } else {
      console.log("FAIL a worker ended without its count");
      failed++;
    }
  }
  console.log(`dosbox: ${((Date.now() - started) / 1000).toFixed(1)} s in all, ${WORKERS} workers`);
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

// An emulator that fails inside throws where no scenario catches it: the
// scenario running then fails with the message instead of the process.
const emulatorErrors = [];
process.on("uncaughtException", (e) => emulatorErrors.push(`the emulator failed: ${String(e.message || e).slice(0, 300)}`));

async function main() {
  const worker = process.env.KELD_DOSBOX_WORKER;
  if (!worker && !only && WORKERS > 1) return runWorkers();
  const [index, count] = worker ? worker.split("/").map(Number) : [0, 1];
  const mine = scenarios.all.filter((s, i) => i % count === index && (!only || s.name.includes(only)));
  let passed = 0;
  let failed = 0;
  const started = Date.now();
  let font;
  const fonts = {}; // of other machine types, calibrated when first needed
  try {
    font = await calibrate();
    console.log("ok   calibration: 256 characters, 16 colours");
    passed++;
  } catch (e) {
    console.log(`FAIL calibration: ${e.message}`);
    console.log(`0 passed, ${mine.length + 1} failed`);
    process.exit(1);
  }
  for (const s of mine) {
    const t0 = Date.now();
    let failures;
    if (t0 - started > ALL_SCENARIOS_MS) {
      console.log(`FAIL ${s.name}: not run, the scenarios took too long`);
      failed++;
      continue;
    }
    try {
      if (s.machine && !fonts[s.machine]) fonts[s.machine] = await calibrate(s.machine);
      const f = s.machine ? fonts[s.machine] : font;
      failures = s.programs ? await runProgram(f, s) : await runInstaller(f, s);
    } catch (e) {
      failures = [`${e.stack || e}`];
    }
    failures.push(...emulatorErrors.splice(0));
    const secs = ((Date.now() - t0) / 1000).toFixed(1);
    for (const text of scenarios.notes.splice(0)) console.log(`     ${text}`);
    if (failures.length === 0) {
      console.log(`ok   ${s.name} (${secs} s)`);
      passed++;
    } else {
      console.log(`FAIL ${s.name} (${secs} s)`);
      for (const f of failures) console.log("     " + f);
      failed++;
    }
  }
  console.log(`dosbox: ${((Date.now() - started) / 1000).toFixed(1)} s in ${worker ? "worker " + worker : "all"}`);
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main();
