// Debian's Chromium, found on PATH and driven by puppeteer-core (which
// downloads nothing): headless, with no network of its own (the machine
// has none), in a fresh profile, without the sandbox only where it runs
// as root (the sandbox refuses root), in UTC so that the DOS clock of the
// page's emulator reads as the test expects.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");

const NAMES = ["chromium", "chromium-headless-shell"];

// The browser's path, or null.
function findChromium() {
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of NAMES) {
      const file = path.join(dir || ".", name);
      try {
        fs.accessSync(file, fs.constants.X_OK);
        return file;
      } catch {
        // not here
      }
    }
  }
  return null;
}

// The puppeteer-core module, or null when npm ci has not run here.
function loadPuppeteer() {
  try {
    return require("puppeteer-core");
  } catch {
    return null;
  }
}

// Starts the browser; close() ends it and removes its profile.
async function launch(puppeteer, executablePath) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "keld-chromium-"));
  const args = [
    "--headless",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    `--user-data-dir=${profile}`,
  ];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath,
    // Exactly the flags above: puppeteer adds only its debugging pipe.
    ignoreDefaultArgs: true,
    args,
    pipe: true,
    env: { ...process.env, TZ: "UTC" },
    timeout: 30000,
    protocolTimeout: 60000,
  });
  return {
    browser,
    async close() {
      try {
        await browser.close();
      } finally {
        fs.rmSync(profile, { recursive: true, force: true });
      }
    },
  };
}

module.exports = { findChromium, loadPuppeteer, launch };
