// The README's picture of the web page: the page in headless Chromium at
// the installer's terms screen, saved as a PNG file.
//
//   node tests/web/picture.js BUILD_DIR OUT.png
"use strict";
const path = require("path");
const { findChromium, loadPuppeteer, launch } = require("./lib/browser");
const { serve } = require("../../web/serve");

async function main() {
  const [buildArg, out] = process.argv.slice(2);
  if (!buildArg || !out) throw new Error("usage: node tests/web/picture.js BUILD_DIR OUT.png");
  const build = path.resolve(buildArg);
  const puppeteer = loadPuppeteer();
  const chromium = findChromium();
  if (!puppeteer || !chromium) throw new Error("needs puppeteer-core and Chromium (bash scripts/setup.sh)");
  const frame = require("./lib/frame");
  const font = await frame.calibrate(path.join(build, "dos"));
  const server = await serve(path.join(build, "web", "site"), 0);
  const chrome = await launch(puppeteer, chromium);
  try {
    const page = await chrome.browser.newPage();
    await page.setViewport({ width: 900, height: 600 });
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await frame.waitForText(page, font, "Press Y if you agree", 20000);
    await page.screenshot({ path: out, fullPage: true });
  } finally {
    await chrome.close();
    server.close();
  }
}

main().then(
  () => process.exit(0),
  (e) => {
    console.error(`picture.js: ${e.message}`);
    process.exit(1);
  },
);
