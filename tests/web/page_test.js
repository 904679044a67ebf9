// The web page in a real browser (Debian's Chromium, headless, driven by
// puppeteer-core): the page served as scripts/run-web.sh serves it, its
// size and content types, the installer run on the sample CD with the keys
// typed as key events at the screens that ask for them, its exit status,
// KELD.ZIP downloaded and held against the sample file by file; then Shift
// and Ctrl at the DOS prompt, a file that is no image, an image without
// \KELDINST dropped on the page, an image of the test's own given through
// the file input, and "Run again" twice. The screen is read from the
// canvas's pixels. Skipped, with the reason, where Chromium or a tool is
// missing.
//
//   node page_test.js BUILD_DIR
//
// Prints a line per step, the figures measured, and "N passed, N failed".
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const { execFileSync } = require("child_process");
const { findChromium, loadPuppeteer, launch } = require("./lib/browser");
const { bytes } = require("../dosbox/lib/pattern");
const { readZip } = require("./lib/zipfile");
const { serve } = require("../../web/serve");
// The screen reader, loaded once its emulator package is known to be there.
let frame = null;

const SKIPPED = 77; // CTest's SKIP_RETURN_CODE for this test
const SCREEN_MS = 20000; // for a screen to appear
const STATE_MS = 20000; // for the page to show the run's outcome
const PAGE_LIMIT_BYTES = 1000000; // the page, compressed, up to the terms screen
const STAMP_SLACK_MS = 5000; // the DOS clock against the test's

const root = path.resolve(__dirname, "../..");
const build = path.resolve(process.argv[2] || "build");
const site = path.join(build, "web", "site");
const dosDir = path.join(build, "dos");
const sample = path.join(root, "samples", "cd", "KELDINST");

const TERMS = "Press Y if you agree to these terms";
const SOURCE_PROMPT = "Enter the letter for your CD-ROM Drive";
const TARGET_PROMPT = "Enter the letter for your Hard Drive";
const SUCCESS = "Installation Successful.";

function skip(reason) {
  console.log("tests/web/page_test.js: Skipped");
  console.log(reason);
  console.log("[  SKIPPED ] web.page");
  process.exit(SKIPPED);
}

function onPath(program) {
  return (process.env.PATH || "").split(path.delimiter).some((dir) => fs.existsSync(path.join(dir, program)));
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Waits until the page's line of state matches; its text.
async function waitForState(page, pattern, timeoutMs = STATE_MS) {
  const end = Date.now() + timeoutMs;
  let text = "";
  while (Date.now() < end) {
    text = await page.$eval("#state", (e) => e.textContent);
    if (pattern.test(text)) return text;
    await sleep(50);
  }
  const notice = await page.$eval("#notice", (e) => (e.hidden ? "" : ` (it warns: "${e.textContent}")`));
  throw new Error(`the page's state did not come to ${pattern} within ${timeoutMs} ms: "${text}"${notice}`);
}

// The files of a folder: name to bytes.
function treeOf(dir) {
  return Object.fromEntries(
    fs.readdirSync(dir)
      .filter((name) => fs.statSync(path.join(dir, name)).isFile())
      .map((name) => [name, fs.readFileSync(path.join(dir, name))]),
  );
}

// A DOS time stamp as zipinfo shows it, "YYYYMMDD.HHMMSS", of a moment in
// UTC at DOS's 2-second grain.
function stampOf(ms) {
  const d = new Date(ms);
  const two = (n) => String(n).padStart(2, "0");
  return `${d.getUTCFullYear()}${two(d.getUTCMonth() + 1)}${two(d.getUTCDate())}.` +
    `${two(d.getUTCHours())}${two(d.getUTCMinutes())}${two(d.getUTCSeconds() & ~1)}`;
}

class PageTest {
  constructor(browser, page, font, scratch) {
    this.browser = browser;
    this.page = page;
    this.font = font;
    this.scratch = scratch;
    this.downloads = 0;
  }

  // The installer from its terms screen to its end with the default
  // drives: each key, pressed by press(code), as the screen that asks for
  // it shows. Returns when the run began.
  async install(command, press = (code) => this.page.keyboard.press(code)) {
    const { waitForText } = frame;
    const started = Date.now();
    await waitForText(this.page, this.font, TERMS, SCREEN_MS);
    await press("KeyY");
    await waitForText(this.page, this.font, SOURCE_PROMPT, SCREEN_MS);
    await press("Enter");
    await waitForText(this.page, this.font, TARGET_PROMPT, SCREEN_MS);
    await press("Enter");
    await waitForText(this.page, this.font, SUCCESS, SCREEN_MS);
    await press("Enter");
    await this.ended(command, 0);
    return started;
  }

  // Waits for the page to show the run's end with this exit status.
  async ended(command, status) {
    const state = await waitForState(this.page, /exit status \d+/);
    const want = `${command} ended with exit status ${status}`;
    if (!state.startsWith(want)) throw new Error(`the page says "${state}", not "${want}..."`);
  }

  // A tap on the on-screen key of a KeyboardEvent code.
  async tap(code) {
    await this.page.click(`#keys button[data-code="${code}"]`);
  }

  // A file dropped on the page, as the browser delivers one.
  async drop(file) {
    const cdp = await this.page.createCDPSession();
    try {
      const data = { items: [], files: [file], dragOperationsMask: 1 };
      for (const type of ["dragEnter", "dragOver", "drop"])
        await cdp.send("Input.dispatchDragEvent", { type, x: 200, y: 200, data });
    } finally {
      await cdp.detach();
    }
  }

  // Clicks the download link and waits for the browser to save the file;
  // its path and the name the page gave it.
  async download() {
    const dir = path.join(this.scratch, `download-${++this.downloads}`);
    fs.mkdirSync(dir);
    const cdp = await this.browser.target().createCDPSession();
    try {
      await cdp.send("Browser.setDownloadBehavior", { behavior: "allowAndName", downloadPath: dir, eventsEnabled: true });
      let suggested = null;
      cdp.on("Browser.downloadWillBegin", (e) => (suggested = e.suggestedFilename));
      const done = new Promise((resolve, reject) => {
        cdp.on("Browser.downloadProgress", (e) => {
          if (e.state === "completed") resolve(path.join(dir, e.guid));
          if (e.state === "canceled") reject(new Error("the download was cancelled"));
        });
        setTimeout(() => reject(new Error("the download did not end within 10 s")), 10000);
      });
      await this.page.click("#download");
      const file = await done;
      return { file, suggested };
    } finally {
      await cdp.detach();
    }
  }

  // KELD.ZIP against the files the installer should have copied: the
  // folder KELD/ and every file under its DOS name, stored by DOS ("fat")
  // with the archive bit a new file gets, stamped during the run, and
  // byte for byte the same.
  async checkZip(want, started) {
    const { file, suggested } = await this.download();
    if (suggested !== "KELD.ZIP") throw new Error(`the download is named "${suggested}", not KELD.ZIP`);
    const entries = readZip(file);
    const names = entries.map((e) => e.name).sort();
    const wantNames = ["KELD/", ...Object.keys(want).map((n) => `KELD/${n}`)].sort();
    if (names.join() !== wantNames.join()) throw new Error(`KELD.ZIP holds ${names.join(" ")}; want ${wantNames.join(" ")}`);
    const from = stampOf(started - STAMP_SLACK_MS);
    const to = stampOf(Date.now() + STAMP_SLACK_MS);
    for (const e of entries) {
      const folder = e.name === "KELD/";
      // zipinfo shows DOS's read-only and archive bits; x for an .EXE name.
      const mode = folder ? /^d/ : /^-rw[-x]a--$/;
      if (e.system !== "fat" || !mode.test(e.mode))
        throw new Error(`${e.name}: made on "${e.system}" with attributes ${e.mode}, not DOS's`);
      if (e.stamp < from || e.stamp > to) throw new Error(`${e.name}: stamped ${e.stamp}, not within the run (${from}-${to})`);
      if (!folder && !e.bytes.equals(want[e.name.slice(5)])) throw new Error(`${e.name}: not the bytes of the original`);
    }
    return entries.length - 1;
  }

  // Gives the page a file through its file input.
  async pick(file) {
    const input = await this.page.$("#image");
    await input.uploadFile(file);
  }

  async notice() {
    return this.page.$eval("#notice", (e) => (e.hidden ? "" : e.textContent));
  }
}

// The test's own CD: \KELDINST with files of its own (one past the
// installer's 10240-byte chunk, one empty), no INSTALL.COM, and enough
// files in the root that \KELDINST's record lies in the root directory's
// second sector.
function ownImage(scratch) {
  const tree = path.join(scratch, "own");
  fs.mkdirSync(path.join(tree, "KELDINST"), { recursive: true });
  const want = { "GAME.EXE": bytes(30001, 7), "EMPTY.DAT": Buffer.alloc(0), "ORDER.TXT": Buffer.from("Ashes first.\r\n") };
  for (const [name, data] of Object.entries(want)) fs.writeFileSync(path.join(tree, "KELDINST", name), data);
  for (let i = 0; i < 80; i++) fs.writeFileSync(path.join(tree, `F${String(i).padStart(2, "0")}.TXT`), `${i}\r\n`);
  const iso = path.join(scratch, "own.iso");
  execFileSync("genisoimage", ["-quiet", "-V", "OWNCD", "-o", iso, tree]);
  return { iso, want };
}

function imageWithoutFolder(scratch) {
  const tree = path.join(scratch, "bare");
  fs.mkdirSync(tree);
  fs.writeFileSync(path.join(tree, "README.TXT"), "No installer here.\r\n");
  const iso = path.join(scratch, "bare.iso");
  execFileSync("genisoimage", ["-quiet", "-o", iso, tree]);
  return iso;
}

async function main() {
  const puppeteer = loadPuppeteer();
  if (!puppeteer) skip("puppeteer-core is not installed (npm ci in tests/web, as scripts/setup.sh does)");
  const chromium = findChromium();
  if (!chromium) skip("Chromium is not on PATH (scripts/setup.sh installs Debian's chromium where it can)");
  for (const tool of ["unzip", "zipinfo", "genisoimage"])
    if (!onPath(tool)) skip(`${tool} is not on PATH (scripts/setup.sh installs it)`);
  if (!fs.existsSync(path.join(root, "tests/dosbox/node_modules/emulators")))
    skip("tests/dosbox/node_modules is missing (npm ci there): the screen's font comes from it");
  if (!fs.existsSync(path.join(site, "index.html"))) skip(`${site} is not built (the target web_page)`);

  frame = require("./lib/frame");
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "keld-web-"));
  const server = await serve(site, 0);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const font = await frame.calibrate(dosDir);
  const chrome = await launch(puppeteer, chromium);
  const results = [];
  const problems = []; // errors of the page and requests that failed
  try {
    const page = await chrome.browser.newPage();
    await page.setViewport({ width: 1000, height: 1000 });
    page.on("pageerror", (e) => problems.push(`page error: ${e.message}`));
    page.on("requestfailed", (r) => problems.push(`request failed: ${r.url()}`));
    const served = new Map(); // path: the response's headers
    page.on("response", (r) => {
      if (r.status() >= 400) problems.push(`${r.status()} for ${r.url()}`);
      if (r.url().startsWith(url)) served.set(new URL(r.url()).pathname, r.headers());
    });
    const network = await page.createCDPSession();
    await network.send("Network.enable");
    let received = 0;
    network.on("Network.loadingFinished", (e) => (received += e.encodedDataLength));
    const t = new PageTest(chrome.browser, page, font, scratch);
    const own = ownImage(scratch);
    const figures = [];

    const steps = [
      ["the sample CD: the terms screen, the page's size and content types", async () => {
        const opened = Date.now();
        await page.goto(url);
        await frame.waitForText(page, font, TERMS, SCREEN_MS);
        const seconds = (Date.now() - opened) / 1000;
        const bytes = received;
        figures.push(`terms screen ${seconds.toFixed(2)} s after the page was opened`,
          `page up to then: ${bytes} bytes over the network, compressed`);
        if (bytes > PAGE_LIMIT_BYTES) throw new Error(`the page took ${bytes} bytes, more than ${PAGE_LIMIT_BYTES}`);
        checkServed(served);
      }],
      ["the sample CD: D:\\INSTALL installs with Y, Enter, Enter, Enter, exit status 0", async () => {
        t.sampleStarted = await t.install("D:\\INSTALL");
      }],
      ["the sample CD: KELD.ZIP holds its files, DOS names and dates, byte for byte", async () => {
        const want = treeOf(sample);
        delete want["DISC.ID"]; // hidden on the image: the installer leaves it
        await t.checkZip(want, t.sampleStarted);
      }],
      ["Shift and Ctrl go in as the PC's own keys: at the DOS prompt, Shift+A b Shift+1 x Ctrl+H", async () => {
        await page.click("#screen"); // the keys go to the PC, not to the link clicked last
        const k = page.keyboard;
        await k.down("ShiftLeft");
        await k.press("KeyA");
        await k.up("ShiftLeft");
        await k.press("KeyB");
        await k.down("ShiftLeft");
        await k.press("Digit1");
        await k.up("ShiftLeft");
        await k.press("KeyX");
        await k.down("ControlLeft");
        await k.press("KeyH"); // Ctrl+H is DOS's backspace: the x goes
        await k.up("ControlLeft");
        await frame.waitForText(page, font, /^C:\\>Ab![ ?] /, SCREEN_MS);
      }],
      ["a file that is no image: one line, the run left as it was", async () => {
        const state = await page.$eval("#state", (e) => e.textContent);
        const file = path.join(scratch, "notes.txt");
        fs.writeFileSync(file, "Not a disc.\n");
        await t.pick(file);
        await waitForNotice(t, '"notes.txt" is no CD image: it holds no ISO 9660 volume.');
        const after = await page.$eval("#state", (e) => e.textContent);
        if (after !== state) throw new Error(`the page's state went from "${state}" to "${after}"`);
      }],
      ["an image without \\KELDINST, dropped on the page: one line", async () => {
        await t.drop(imageWithoutFolder(scratch));
        await waitForNotice(t, '"bare.iso" holds no \\KELDINST folder: there is nothing on it to install.');
      }],
      ["an image of our own through the file input: E:\\INSTALL installs it", async () => {
        await t.pick(own.iso);
        await waitForState(page, /^Running E:\\INSTALL: "own\.iso" is in drive D:\.$/);
        if ((await t.notice()) !== "") throw new Error(`the page still warns: ${await t.notice()}`);
        await t.checkZip(own.want, await t.install("E:\\INSTALL"));
      }],
      ["Run again, N at the terms: exit status 255, nothing to download", async () => {
        await page.click("#again");
        await waitForState(page, /^Running E:\\INSTALL/);
        await frame.waitForText(page, font, TERMS, SCREEN_MS);
        await page.keyboard.press("KeyN");
        await t.ended("E:\\INSTALL", 255);
        if (await page.$eval("#download", (e) => !e.hidden)) throw new Error("a download is offered");
      }],
      ["Run again with the on-screen keys: an empty C: again, the same files", async () => {
        await page.click("#again");
        await waitForState(page, /^Running E:\\INSTALL/);
        await t.checkZip(own.want, await t.install("E:\\INSTALL", (code) => t.tap(code)));
        // Each run's DOSBox is its own worker, ended when the next starts.
        const workers = page.workers().length;
        if (workers !== 1) throw new Error(`${workers} emulator workers run, not 1`);
      }],
    ];
    for (const [name, step] of steps) {
      if (results.some((r) => !r.ok)) {
        results.push({ name, ok: false, why: "not run: a step before it failed" });
        continue;
      }
      try {
        await step();
        results.push({ name, ok: true });
      } catch (e) {
        results.push({ name, ok: false, why: e.message });
      }
    }
    results.push({ name: "no page errors, no failed requests", ok: problems.length === 0, why: problems.join("; ") });
    for (const f of figures) console.log(`     ${f}`);
  } finally {
    await chrome.close();
    server.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  for (const r of results) console.log(r.ok ? `ok   ${r.name}` : `FAIL ${r.name}: ${r.why}`);
  const failed = results.filter((r) => !r.ok).length;
  console.log(`${results.length - failed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

// The content types the browser was given, and the large files gzipped.
function checkServed(served) {
  const want = [
    ["/", "text/html; charset=utf-8", null],
    ["/main.js", "text/javascript; charset=utf-8", null],
    ["/emulators/wdosbox.wasm", "application/wasm", "gzip"],
    ["/dos/KELDCD.ISO", "application/octet-stream", "gzip"],
  ];
  for (const [name, type, encoding] of want) {
    const headers = served.get(name);
    if (!headers) throw new Error(`${name} was not loaded`);
    if (headers["content-type"] !== type) throw new Error(`${name} came as ${headers["content-type"]}, not ${type}`);
    if (encoding && headers["content-encoding"] !== encoding)
      throw new Error(`${name} came with encoding ${headers["content-encoding"]}, not ${encoding}`);
  }
}

async function waitForNotice(t, want) {
  const end = Date.now() + 5000;
  let seen = "";
  while (Date.now() < end) {
    seen = await t.notice();
    if (seen === want) return;
    await sleep(50);
  }
  throw new Error(`the page says "${seen}", not "${want}"`);
}

main().catch((e) => {
  console.log(`FAIL the test could not run: ${e.stack || e}`);
  console.log("0 passed, 1 failed");
  process.exit(1);
});
