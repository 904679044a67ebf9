// The page's course: the PC starts at once on the sample CD, running
// D:\INSTALL; an image the user picks or drops replaces the disc and runs
// the page's own E:\INSTALL; at the end the exit status is shown and,
// after a successful installation, C:\KELD offered as a zip. "Run again"
// starts over on the same disc with an empty C:.
import { examineDisc } from "./disc.js";
import { buildKeyRow } from "./keyrow.js";
import { forwardKeys } from "./keys.js";
import { Machine } from "./machine.js";
import { keldZip, offerDownload, withdrawDownload } from "./result.js";
import { Screen } from "./screen.js";

const $ = (id) => document.getElementById(id);
globalThis.emulators.pathPrefix = "emulators/";

const page = {
  screen: new Screen($("screen")),
  tools: null, // { install, dirlist }: the page's INSTALL.COM and DIRLIST.COM
  disc: null, // { label, command, read(): the image's bytes, fresh for each run }
  machine: null,
  run: 0, // counts the runs started: a run that another has followed since drops its results
};

function say(text) {
  $("state").textContent = text;
}

function warn(text) {
  $("notice").textContent = text;
  $("notice").hidden = text === "";
}

async function fetchBytes(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
  return new Uint8Array(await response.arrayBuffer());
}

async function runDisc() {
  const run = ++page.run;
  const { disc } = page;
  withdrawDownload($("download"));
  const previous = page.machine;
  page.machine = null;
  if (previous) await previous.stop();
  page.screen.clear();
  say(`Starting ${disc.command} with ${disc.label} in drive D: and an empty C:\u2026`);
  // The emulator takes the bytes it is given (they move to its worker).
  const image = await disc.read();
  const tools = { install: page.tools.install.slice(), dirlist: page.tools.dirlist.slice() };
  const machine = await Machine.start({ image, command: disc.command, tools, screen: page.screen });
  if (run !== page.run) return machine.stop();
  page.machine = machine;
  $("screen").focus();
  say(`Running ${disc.command}: ${disc.label} is in drive D:.`);
  const outcome = await machine.outcome();
  if (!outcome || run !== page.run) return;
  const { status, listing } = outcome;
  const ended = `${disc.command} ended with exit status ${status}`;
  if (status !== 0) return say(`${ended}.`);
  if (!listing) return say(`${ended}; C:\\KELD is not there, so there is nothing to download.`);
  const zip = await keldZip(listing, machine);
  if (run !== page.run) return;
  offerDownload($("download"), zip, listing.files.length);
  say(`${ended}: C:\\KELD holds ${listing.files.length} files.`);
}

function start() {
  runDisc().catch((e) => warn(`The PC did not start: ${e.message}`));
}

// A file the user gave: the disc from now on when it is a CD image with a
// \KELDINST, or one line that says why not.
async function takeImage(file) {
  if (!page.tools) return warn("The page is still loading: give the image again in a moment.");
  warn("");
  let bytes;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch (e) {
    return warn(`"${file.name}" could not be read: ${e.message}`);
  }
  const verdict = examineDisc(bytes);
  if (verdict === "no image") return warn(`"${file.name}" is no CD image: it holds no ISO 9660 volume.`);
  if (verdict === "no folder")
    return warn(`"${file.name}" holds no \\KELDINST folder: there is nothing on it to install.`);
  page.disc = {
    label: `"${file.name}"`,
    command: "E:\\INSTALL",
    read: async () => new Uint8Array(await file.arrayBuffer()),
  };
  $("disc-name").textContent = file.name;
  start();
}

// Files dropped anywhere in the window: none is opened by the browser in
// the page's place.
function acceptDrops() {
  const body = document.body;
  document.addEventListener("dragover", (event) => {
    event.preventDefault();
    body.classList.add("dragging");
  });
  document.addEventListener("dragleave", (event) => {
    if (event.relatedTarget === null) body.classList.remove("dragging");
  });
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    body.classList.remove("dragging");
    const file = event.dataTransfer.files[0];
    if (file) takeImage(file);
  });
}

async function main() {
  forwardKeys((number, pressed) => page.machine?.key(number, pressed));
  buildKeyRow($("keys"), (number) => page.machine?.tap(number));
  $("again").addEventListener("click", () => {
    warn("");
    start();
  });
  $("image").addEventListener("change", (event) => {
    const file = event.target.files[0];
    event.target.value = ""; // the same file picked again is a change too
    if (file) takeImage(file);
  });
  acceptDrops();
  const [install, dirlist, sample] = await Promise.all(
    ["dos/INSTALL.COM", "dos/DIRLIST.COM", "dos/KELDCD.ISO"].map(fetchBytes),
  );
  page.tools = { install, dirlist };
  page.disc = { label: "the sample CD (KELDCD.ISO)", command: "D:\\INSTALL", read: async () => sample.slice() };
  $("again").disabled = false;
  $("image").disabled = false;
  start();
}

main().catch((e) => warn(`The page did not load: ${e.message}`));
