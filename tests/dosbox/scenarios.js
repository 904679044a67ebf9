// The scenarios: what the drives hold, the keys pressed, the exit status
// wanted, and what to check afterwards.
"use strict";
const fs = require("fs");
const path = require("path");

const { bytes } = require("./lib/pattern");

const sourceFiles = {
  "EMPTY.DAT": Buffer.alloc(0),
  "CHUNK.DAT": bytes(10240, 1), // exactly one copy chunk
  "LARGE.DAT": bytes(70001, 2), // past 64 KiB
  "README.TXT": Buffer.from("Kelderan - Ashfall\r\n"),
};
const cd = (files) => Object.fromEntries(Object.entries(files).map(([n, b]) => [`KELDINST/${n}`, b]));

// Every source file is in C:\<folder>, byte for byte, and nothing else.
async function copiedExactly(session, folder) {
  const failures = [];
  const listed = (await session.list(`c/${folder}`)) || [];
  const names = listed.map((e) => e.name).sort();
  const want = Object.keys(sourceFiles).sort();
  if (names.join(",") !== want.join(",")) failures.push(`C:\\${folder} holds ${names.join(", ") || "nothing"}, want ${want.join(", ")}`);
  for (const name of want) {
    if (!names.includes(name)) continue;
    const got = await session.read(`c/${folder}/${name}`);
    if (!got.equals(sourceFiles[name])) failures.push(`C:\\${folder}\\${name}: ${got.length} bytes differ from the source's ${sourceFiles[name].length}`);
  }
  return failures;
}
const installedExactly = (session) => copiedExactly(session, "KELD");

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
    clockAtKey: 2, // on the desktop with the hard-disk prompt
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

// The line editor's keys in the CD-ROM prompt: the first letter replaces
// the default, Backspace, Home, End, Left, Right and Delete edit it.
all.push({
  name: "line editor",
  cd: cd(sourceFiles),
  keys: ["y", "x", "Backspace", "e", "f", "Home", "Delete", "End", "Left", "d", "Right", "Backspace", "Enter", "Esc", "Enter"],
  status: 255,
  check: nothingInstalled,
});

// Failures of the installation: no such source drive, no \KELDINST on
// the CD, and a \KELDINST with no normal file (a subdirectory only).
all.push({
  name: "no such source drive",
  cd: cd(sourceFiles),
  keys: ["y", "q", "Enter", "Enter", "Enter", "Enter"],
  status: 255,
  check: async (s) => ((await s.list("c/KELD")) ? [] : ["C:\\KELD was not created"]),
});
all.push({
  name: "no KELDINST on the CD",
  cd: { "OTHER/README.TXT": Buffer.from("x") },
  keys: ["y", "Enter", "Enter", "Enter", "Enter"],
  status: 255,
});
all.push({
  name: "no normal file in KELDINST",
  cd: { "KELDINST/SUB/README.TXT": Buffer.from("x") },
  keys: ["y", "Enter", "Enter", "Enter", "Enter"],
  status: 255,
});

// On a CGA, whose every cell write waits for the display's retrace.
all.push({
  name: "whole installation on a CGA",
  machine: "cga",
  cd: cd(sourceFiles),
  keys: ["y", "Enter", "Enter", "Enter"],
  status: 0,
  check: installedExactly,
});

// On a Hercules card: monochrome, video memory at B000h.
all.push({
  name: "refusal and cancel on a Hercules card",
  machine: "hercules",
  cd: cd(sourceFiles),
  keys: ["y", "a", "Enter", "Enter", "Esc", "Enter"],
  status: 255,
  check: nothingInstalled,
});

// A disk too small for the game: the copy's error box over the progress
// window, then the failed outcome.
all.push({
  name: "disk full",
  cd: cd({ "HUGE.DAT": bytes(2048 * 1024, 3) }),
  smallDisk: true,
  fullAfterWrites: 3,
  keys: ["y", "Enter", "Enter", "Enter", "Enter"],
  status: 255,
});

// The CD image of the build, as a user runs it: D:\INSTALL from the image
// installs the sample's normal files; its hidden DISC.ID stays behind.
all.push({
  name: "KELDCD.ISO",
  cdImage: "KELDCD.ISO",
  keys: ["y", "Enter", "Enter", "Enter"],
  status: 0,
  check: async (s) => {
    const sample = path.join(__dirname, "..", "..", "samples", "cd", "KELDINST");
    const want = fs.readdirSync(sample).filter((n) => n !== "DISC.ID" && fs.statSync(path.join(sample, n)).isFile());
    const names = ((await s.list("c/KELD")) || []).map((e) => e.name).sort();
    if (names.join(",") !== want.sort().join(",")) return [`C:\\KELD holds ${names.join(", ")}, want ${want.join(", ")}`];
    const failures = [];
    for (const n of names)
      if (!(await s.read(`c/KELD/${n}`)).equals(fs.readFileSync(path.join(sample, n)))) failures.push(`C:\\KELD\\${n} differs`);
    return failures;
  },
});

// Below a 386 INSTALL.COM says so and ends (in DOSBox-X, which has those
// CPUs). On request only (KELD_DOSBOX_X=1): DOSBox-X of this package failed
// inside now and then on a loaded machine.
for (const cpu of process.env.KELD_DOSBOX_X === "1" ? ["8086", "286"] : [])
  all.push({
    name: `refused on a ${cpu}`,
    programs: ["INSTALL.COM"],
    cpu,
    command: "D:\\INSTALL.COM > E:\\OUT.TXT",
    status: 255,
    check: async (s) => {
      const text = (await s.read("e/OUT.TXT")).toString();
      return text === "This program needs a 386 or later\r\n" ? [] : [`INSTALL.COM wrote "${text.trim()}"`];
    },
  });

// The vectors the installer takes over and DOS's break state, turned on
// before, and after a run that started the clock.
all.push({
  name: "vectors and break state given back",
  cd: cd(sourceFiles),
  tools: ["VECTORS.COM"],
  before: "D:\\VECTORS.COM ON > E:\\BEFORE.TXT\r\n",
  after: "D:\\VECTORS.COM > E:\\AFTER.TXT\r\n",
  keys: ["y", "Esc", "Enter"],
  status: 255,
  check: async (s) => {
    const after = await s.waitForFile("e/AFTER.TXT", 5000);
    const before = await s.read("e/BEFORE.TXT");
    if (after === null) return ["VECTORS.COM wrote nothing after the run"];
    if (!/^1B=[0-9A-F]{4}:[0-9A-F]{4} 1C=\S+ 23=\S+ 24=\S+ BREAK=1\r\n$/.test(before.toString()))
      return [`VECTORS.COM wrote "${before}"`];
    return before.equals(after) ? [] : [`vectors before: ${before.toString().trim()}; after: ${after.toString().trim()}`];
  },
});

// Little memory left by resident programs (MEMHOLD.COM keeps all but the
// paragraphs it is given, in hex): below a whole segment INSTALL.COM says
// so and ends; with the segment and less than a sector for each stream it
// copies straight through DOS, with a little more through buffers of two
// sectors each.
// The stream plan in this DOSBox, as DOSCALLS.COM (the copy benchmark's
// program) has the platform choose it: a DOS write is charged up to the end
// of its slice of the emulated millisecond, and the XMS driver moves in the
// emulator's own code, so the buffers stay and the XMS driver moves.
all.push({
  name: "stream buffers kept, moved by XMS",
  programs: ["DOSCALLS.COM"],
  command: "D:\\DOSCALLS.COM > E:\\OUT.TXT",
  status: 0,
  check: async (s) => {
    const plan = (await s.read("e/OUT.TXT")).toString().split("\r\n").find((l) => l.startsWith("stream plan:"));
    return plan && plan.endsWith("buffers of 65024 bytes, moves by XMS") ? [] : [`DOSCALLS.COM wrote "${plan}"`];
  },
});

// Left 1000h paragraphs, the program finds them less its environment: a
// few paragraphs short of the segment.
for (const paragraphs of ["0F00", "1000"])
  all.push({
    name: `refused below a whole segment (${paragraphs}h paragraphs left)`,
    programs: ["MEMHOLD.COM", "INSTALL.COM"],
    command: `D:\\MEMHOLD.COM ${paragraphs}\r\nD:\\INSTALL.COM > E:\\OUT.TXT`,
    status: 255,
    check: async (s) => {
      const text = (await s.read("e/OUT.TXT")).toString();
      return text === "Not enough memory\r\n" ? [] : [`INSTALL.COM wrote "${text.trim()}"`];
    },
  });
for (const [paragraphs, what] of [
  ["1030", "no stream buffers"],
  ["10C0", "stream buffers of 1 KiB"],
])
  all.push({
    name: `whole installation with ${what}`,
    cd: cd(sourceFiles),
    tools: ["MEMHOLD.COM"],
    before: `D:\\MEMHOLD.COM ${paragraphs}\r\n`,
    keys: ["y", "Enter", "Enter", "Enter"],
    status: 0,
    check: installedExactly,
  });

// The stacks of platform/dos: a handler slot's and the main one.
const SLOT_STACK_BYTES = 768;
const MAIN_STACK_BYTES = 2048;
const STACK_MARGIN_BYTES = 128;
function stackFits(depth, size, what) {
  if (depth === 0) return [`${what} was never used, or its depth not measured`];
  return depth + STACK_MARGIN_BYTES <= size ? [] : [`${what} is ${depth} bytes deep, of ${size}`];
}
// A figure a scenario reports beside its result.
const notes = [];
function note(text) {
  notes.push(text);
}

// A whole installation by STACKS.COM, which reports how deep its stacks
// went.
all.push({
  name: "stack depths of an installation",
  cd: cd(sourceFiles),
  tools: ["STACKS.COM"],
  command: "D:\\STACKS.COM > E:\\STACKS.TXT",
  keys: ["y", "Enter", "Enter", "Enter"],
  status: 0,
  check: async (s) => {
    const text = (await s.read("e/STACKS.TXT")).toString().trim();
    const m = text.match(/^main (\d+) bytes, 1Bh (\d+), 1Ch (\d+), 23h (\d+), 24h (\d+)$/);
    if (!m) return [`STACKS.COM reported "${text}"`];
    note(`installation: ${text}`);
    return stackFits(+m[1], MAIN_STACK_BYTES, "the main stack");
  },
});

// The handlers entered by hand through the entry stubs.
const raised = [
  "24h Retry: AX=0001 others kept, screen restored",
  "24h Abort: AX=0003 others kept, screen restored",
  "24h foreign stack Retry: AX=0001 others kept, screen restored",
  "24h foreign stack again Retry: AX=0001 others kept, screen restored",
  "1Bh: break flag 00",
  "1Bh: AX=1234 others kept, screen restored",
  "23h: AX=1234 others kept, screen restored",
  "1Ch foreign stack: AX=1234 others kept, screen changed",
  "interrupt flag: cleared by cli, set by sti",
];
all.push({
  name: "24h, 1Bh, 23h and 1Ch raised by hand",
  programs: ["RAISE.COM"],
  command: "D:\\RAISE.COM > E:\\RAISE.TXT",
  steps: [
    { text: "Error on drive C:", key: "r" },
    { text: "Error on drive D:", key: "a" },
    { text: "Error on drive E:", key: "r" },
    { text: "Error on drive F:", key: "r" },
  ],
  status: 0,
  check: async (s) => {
    const lines = (await s.read("e/RAISE.TXT")).toString().trim().split("\r\n");
    const depths = (lines.pop() || "").match(/^24h stack (\d+) bytes, 1Ch stack (\d+) bytes, main stack (\d+) bytes$/);
    if (lines.join("\n") !== raised.join("\n")) return ["RAISE.COM reported:", ...lines, "want:", ...raised];
    if (!depths) return ["RAISE.COM gave no stack depths"];
    const [critical, tick, main] = [+depths[1], +depths[2], +depths[3]];
    note(`on their own stacks: 24h ${critical} bytes deep, 1Ch ${tick}; main stack ${main}`);
    return [
      ...stackFits(critical, SLOT_STACK_BYTES, "the critical-error handler's stack"),
      ...stackFits(tick, SLOT_STACK_BYTES, "the clock's stack"),
    ];
  },
});

// The copy benchmark's programs (bench/dos/) do what they time: the bare
// loop copies every file whole, the feeder's keys make INSTALL.COM install
// them, DOSCALLS.COM and PERFILE.COM print a figure for each of their
// steps; every time is a count of microseconds or nanoseconds.
const perFileSteps = ["fullPath", "target path", "wclear", "progress line", "its format", "its print", "its cells",
  "open rb, close", "heap block", "find next", "bare DOS open, close", "copy of an empty file", "its DOS calls, bare"];
all.push({
  name: "the copy benchmark's programs",
  programs: ["BARECOPY.COM", "FEEDER.COM", "INSTALL.COM", "DOSCALLS.COM", "PERFILE.COM"],
  cd: cd(sourceFiles),
  command: ["D:\\BARECOPY.COM > E:\\BARE.TXT", "D:\\FEEDER.COM > E:\\FEED.TXT", "D:\\DOSCALLS.COM > E:\\CALLS.TXT",
    "D:\\PERFILE.COM > E:\\STEPS.TXT"].join("\r\n"),
  status: 0,
  check: async (s) => {
    const text = async (name) => ((await s.exists(`e/${name}`)) ? (await s.read(`e/${name}`)).toString() : "");
    const failures = [...(await copiedExactly(s, "BARE")), ...(await installedExactly(s))];
    for (const [file, label] of [["BARE.TXT", "bare"], ["FEED.TXT", "install"]]) {
      const m = (await text(file)).match(new RegExp(`^${label} (\\d+)\r\n$`));
      if (!m || +m[1] <= 0 || +m[1] > 60e6) failures.push(`${file}: "${(await text(file)).trim()}", not "${label}" and a time`);
    }
    const calls = (await text("CALLS.TXT")).split("\r\n").filter(Boolean);
    const callLine = (what) => new RegExp(`^${what}: platform \\d+ ns, bare \\d+ ns, added -?\\d+ ns a call$`);
    // The two calls' costs, then the stream plan the platform chose from them.
    const planLine = /^stream plan: .*buffers of \d+ bytes, (moves by (XMS|string moves|none)|not measured)$/;
    if (calls.length !== 3 || !callLine("get drive").test(calls[0]) || !callLine("write").test(calls[1]) ||
        !planLine.test(calls[2]))
      failures.push("DOSCALLS.COM printed:", ...calls);
    const steps = (await text("STEPS.TXT")).split("\r\n").filter(Boolean);
    const stepNames = steps.map((l) => (l.match(/^(.*): \d+ ns$/) || [])[1]);
    if (stepNames.join("|") !== perFileSteps.join("|")) failures.push("PERFILE.COM printed:", ...steps);
    const left = ((await s.list("c")) || []).map((e) => e.name).filter((n) => n.startsWith("PERFILE"));
    if (left.length) failures.push(`PERFILE.COM left ${left.join(", ")} behind`);
    return failures;
  },
});

module.exports = { all, bytes, notes };
