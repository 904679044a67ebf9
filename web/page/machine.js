// One run of the PC: DOSBox (the emulators package, run in a Web Worker)
// with an empty hard disk C:, the CD image as drive D: and the page's own
// drive E: (INSTALL.COM, DIRLIST.COM and RUN.BAT, which runs the command
// and leaves its outcome there). Frames go to the screen, keys come from
// the page, and the run's end is read from the files RUN.BAT writes.
import { runBatch } from "./batch.js";
import { readListing } from "./listing.js";

const POLL_MS = 200;

// C: is made by DOS itself, as a folder of a scratch drive that is then
// let go: a folder given to the emulator holds a file at least, which C:
// would show.
function dosboxConf() {
  return [
    "[dosbox]", "machine=svga_s3",
    "[cpu]", "cycles=max",
    "[mixer]", "nosound=true",
    "[dos]", "keyboardlayout=none",
    "[autoexec]", "@echo off",
    "mount y pc", "md Y:\\C", "mount -u y", "mount c pc/C",
    "imgmount d cd.iso -t iso", "mount e e",
    "E:\\RUN.BAT", "",
  ].join("\n");
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export class Machine {
  // image: the CD image's bytes; command: what RUN.BAT runs ("D:\INSTALL");
  // tools: {install, dirlist}, the bytes of the page's INSTALL.COM and
  // DIRLIST.COM; screen: a Screen.
  static async start({ image, command, tools, screen }) {
    const files = [
      { path: "pc/.keep", contents: new Uint8Array(0) },
      { path: "cd.iso", contents: image },
      { path: "e/INSTALL.COM", contents: tools.install },
      { path: "e/DIRLIST.COM", contents: tools.dirlist },
      { path: "e/RUN.BAT", contents: new TextEncoder().encode(runBatch(command)) },
    ];
    const ci = await globalThis.emulators.dosboxWorker([
      { dosboxConf: dosboxConf(), jsdosConf: { version: "8" } },
      ...files,
    ]);
    return new Machine(ci, screen);
  }

  constructor(ci, screen) {
    this.ci = ci;
    this.stopped = false;
    const events = ci.events();
    events.onFrameSize((width, height) => screen.resize(width, height));
    events.onFrame((rgb, rgba) => screen.frame(rgb, rgba));
    if (ci.width() > 0) screen.resize(ci.width(), ci.height());
  }

  key(number, pressed) {
    if (!this.stopped) this.ci.sendKeyEvent(number, pressed);
  }

  tap(number) {
    if (!this.stopped) this.ci.simulateKeyPress(number);
  }

  // Whether RUN.BAT has come to its end (E:\END.TXT is there). A file is
  // read only once it exists: the emulator's read of a missing file fails.
  async ended() {
    const tree = await this.ci.fsTree();
    const e = (tree.nodes || []).find((node) => node.name === "e");
    return !!e && (e.nodes || []).some((node) => node.name === "END.TXT");
  }

  // Waits for the command to end; its exit status and what DIRLIST.COM
  // found in C:\KELD (null where there is none). Null when the machine is
  // stopped first.
  async outcome() {
    while (!this.stopped) {
      if (await this.ended()) {
        const status = parseInt(await this.text("e/STATUS.TXT"), 10);
        const listing = readListing(await this.text("e/KELD.TXT"));
        return { status, listing };
      }
      await sleep(POLL_MS);
    }
    return null;
  }

  async text(file) {
    return new TextDecoder("latin1").decode(await this.ci.fsReadFile(file));
  }

  // The bytes of a file of C:\KELD, by its DOS name.
  async installedFile(name) {
    return this.ci.fsReadFile(`pc/C/KELD/${name}`);
  }

  async stop() {
    if (this.stopped) return;
    this.stopped = true;
    await this.ci.exit();
  }
}
