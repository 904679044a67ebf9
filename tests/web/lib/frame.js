// The page's PC screen read as text. The canvas holds the emulator's
// frame pixel for pixel; the characters are told apart by the glyphs and
// colours of CALIB.COM's calibration screen, shown by the same DOSBox
// build under Node, as the DOSBox scenarios read theirs.
"use strict";
const fs = require("fs");
const path = require("path");
const { Session, sleep } = require("../../dosbox/lib/session");
const screen = require("../../dosbox/lib/screen");

const CALIBRATION_MS = 15000;

// The font of a VGA's text screen (the page's machine), from build/dos.
async function calibrate(dosDir) {
  const calib = fs.readFileSync(path.join(dosDir, "CALIB.COM"));
  const session = await Session.start({ d: { "CALIB.COM": calib } }, "D:\\CALIB.COM\r\n");
  try {
    const end = Date.now() + CALIBRATION_MS;
    while (Date.now() < end) {
      await sleep(200);
      try {
        const font = new screen.Font(await session.screenshot());
        // In place once character 41h reads as "A".
        if (font.byMask.get(font.glyphs[0x41].join("")) === 0x41 && font.foreground[7] !== font.foreground[0])
          return font;
      } catch {
        // no frame yet, or not the whole calibration screen
      }
    }
    throw new Error("the calibration screen did not appear");
  } finally {
    await session.stop();
  }
}

// The canvas's pixels: {width, height, data} with 4 bytes a pixel.
async function canvasFrame(page) {
  const { width, height, base64 } = await page.$eval("#screen", (canvas) => {
    const { data } = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height);
    let binary = "";
    for (let i = 0; i < data.length; i += 0x8000) binary += String.fromCharCode(...data.subarray(i, i + 0x8000));
    return { width: canvas.width, height: canvas.height, base64: btoa(binary) };
  });
  return { width, height, data: Buffer.from(base64, "base64") };
}

// The screen's 25 rows of text; none while the canvas has another size
// than a text screen of the font's.
async function screenText(page, font) {
  const shot = await canvasFrame(page);
  if (shot.width !== font.width || shot.height !== font.height) return [];
  return screen.readText(font, shot);
}

// Waits, up to timeoutMs, until a row shows text (a string it holds or a
// pattern it matches); the rows then, or throws with the screen last seen
// ("?" for a cell that is no character, such as the cursor's).
async function waitForText(page, font, text, timeoutMs) {
  const shows = typeof text === "string" ? (row) => row.includes(text) : (row) => text.test(row);
  const end = Date.now() + timeoutMs;
  let rows = [];
  while (Date.now() < end) {
    rows = await screenText(page, font);
    if (rows.some(shows)) return rows;
    await sleep(50);
  }
  throw new Error(`${text} did not appear within ${timeoutMs} ms; the screen shows:\n` +
    rows.map((row) => "  |" + row).join("\n"));
}

module.exports = { calibrate, screenText, waitForText };
