// One DOSBox machine (the emulators package, DOSBox compiled to
// WebAssembly) for one scenario: folders as drives, a batch file run at
// start, key presses, screenshots and the files left behind.
"use strict";
const path = require("path");

// The screenshot needs an ImageData class, which Node lacks.
if (!globalThis.ImageData) {
  globalThis.ImageData = class ImageData {
    constructor(data, width, height) {
      this.data = data;
      this.width = width;
      this.height = height;
    }
  };
}
require("emulators");
const emulators = globalThis.emulators;
emulators.pathPrefix = path.join(path.dirname(require.resolve("emulators")), "/");

// GLFW key codes of the keys the scenarios press.
const KEY_CODES = { Enter: 257, Esc: 256, Backspace: 259, Left: 263, Right: 262, Home: 268, End: 269, Delete: 261 };
function keyCode(name) {
  if (KEY_CODES[name]) return KEY_CODES[name];
  if (/^[a-zA-Z0-9]$/.test(name)) return name.toUpperCase().charCodeAt(0);
  throw new Error(`no key code for ${name}`);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// An empty 1.44 MB FAT12 floppy image: a disk that really fills up.
function floppyImage() {
  const sector = 512;
  const img = Buffer.alloc(2880 * sector);
  img.set([0xeb, 0x3c, 0x90], 0);
  img.write("KELDTEST", 3, "latin1");
  img.writeUInt16LE(sector, 11); // bytes a sector
  img[13] = 1; // sectors a cluster
  img.writeUInt16LE(1, 14); // reserved sectors
  img[16] = 2; // FATs
  img.writeUInt16LE(224, 17); // root entries
  img.writeUInt16LE(2880, 19); // sectors
  img[21] = 0xf0; // media
  img.writeUInt16LE(9, 22); // sectors a FAT
  img.writeUInt16LE(18, 24); // sectors a track
  img.writeUInt16LE(2, 26); // heads
  img[38] = 0x29;
  img.write("NO NAME    FAT12   ", 43, "latin1");
  img.set([0x55, 0xaa], 510);
  for (const fat of [1, 10]) img.set([0xf0, 0xff, 0xff], fat * sector);
  return img;
}

// The exit status of the program started by the batch file, written into
// E:\STATUS.TXT by an errorlevel ladder.
function statusLadder(command) {
  const lines = ["@echo off", command];
  for (let n = 255; n >= 1; n--) lines.push(`if errorlevel ${n} goto s${n}`);
  lines.push("echo 0 > E:\\STATUS.TXT", "goto done");
  for (let n = 255; n >= 1; n--) lines.push(`:s${n}`, `echo ${n} > E:\\STATUS.TXT`, "goto done");
  lines.push(":done");
  return lines.join("\r\n") + "\r\n";
}

class Session {
  // drives: { c: {name: bytes}, d: {...} } (paths with "/" below the
  // drive); batch: the lines of RUN.BAT, run from drive C. Options:
  // smallC, drive C an empty 1.44 MB disk image instead (its files not
  // readable here); cdImage, the bytes of an ISO 9660 image as drive D;
  // machine, DOSBox's machine type ("cga"; default a VGA); cpu, a CPU
  // older than the 386 ("8086", "286"), which takes DOSBox-X; dosboxX,
  // DOSBox-X for any CPU (its normal core); cycles, DOSBox's cycles
  // setting ("fixed 20000"; default as fast as it goes).
  static async start(drives, batch, { smallC = false, cdImage = null, machine = "svga_s3", cpu = null, dosboxX = false, cycles = "max" } = {}) {
    const files = [];
    for (const [letter, tree] of Object.entries(drives))
      for (const [name, bytes] of Object.entries(tree))
        files.push({ path: `${letter}/${name}`, contents: new Uint8Array(bytes) });
    files.push({ path: "e/RUN.BAT", contents: new TextEncoder().encode(batch) });
    if (smallC) files.push({ path: "small.img", contents: new Uint8Array(floppyImage()) });
    if (cdImage) files.push({ path: "cd.iso", contents: new Uint8Array(cdImage) });
    // Every drive needs a folder, an empty one included.
    for (const letter of ["c", "d", "e"])
      if (!files.some((f) => f.path.startsWith(letter + "/")))
        files.push({ path: `${letter}/.keep`, contents: new Uint8Array(0) });
    const conf = [
      "[dosbox]", `machine=${machine}`,
      "[cpu]", `cycles=${cycles}`, ...(cpu ? [`cputype=${cpu}`] : []), ...(cpu || dosboxX ? ["core=normal"] : []),
      "[dos]", "keyboardlayout=none",
      "[autoexec]", "@echo off",
      smallC ? "imgmount c small.img -t floppy" : "mount c c",
      cdImage ? "imgmount d cd.iso -t iso" : "mount d d -t cdrom",
      "mount e e", "c:", "call E:\\RUN.BAT", "",
    ].join("\n");
    const start = cpu || dosboxX ? emulators.dosboxXNode : emulators.dosboxNode;
    const ci = await start.call(emulators, [{ dosboxConf: conf, jsdosConf: { version: "8" } }, ...files]);
    return new Session(ci);
  }

  constructor(ci) {
    this.ci = ci;
  }

  async screenshot() {
    const img = await this.ci.screenshot();
    return { width: img.width, height: img.height, data: img.data };
  }

  async press(name) {
    this.ci.simulateKeyPress(keyCode(name));
    await sleep(40);
  }

  // Names of the files below a folder of the emulator's file system
  // ("c/KELD"), with their sizes; null when it does not exist.
  async list(dir) {
    let node = await this.ci.fsTree();
    for (const part of dir.split("/")) {
      node = (node.nodes || []).find((n) => n.name === part);
      if (!node || !node.nodes) return null;
    }
    return node.nodes.filter((n) => n.nodes === null).map((n) => ({ name: n.name, size: n.size }));
  }

  async exists(file) {
    const dir = path.posix.dirname(file);
    const entries = await this.list(dir);
    return !!entries && entries.some((e) => e.name === path.posix.basename(file));
  }

  // Reads a file once it exists (reading a missing path spoils it).
  async read(file) {
    return Buffer.from(await this.ci.fsReadFile(file));
  }

  // Waits, up to timeoutMs, until the file exists; its bytes or null.
  async waitForFile(file, timeoutMs) {
    const end = Date.now() + timeoutMs;
    while (Date.now() < end) {
      if (await this.exists(file)) {
        await sleep(100);
        return this.read(file);
      }
      await sleep(100);
    }
    return null;
  }

  async status(timeoutMs) {
    const text = await this.waitForFile("e/STATUS.TXT", timeoutMs);
    return text === null ? null : parseInt(text.toString().trim(), 10);
  }

  async stop() {
    await this.ci.exit();
  }
}

module.exports = { Session, statusLadder, sleep };
