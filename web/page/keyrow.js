// The row of on-screen keys under the PC's screen, for touch screens:
// the answers the installer asks for (Y, N, Enter, Esc, Backspace) and
// the letters of the PC's drives.
import { keyNumber } from "./keys.js";

const KEYS = [
  ["Y", "KeyY"], ["N", "KeyN"], ["Enter", "Enter"], ["Esc", "Escape"],
  ["Backspace", "Backspace"], ["C", "KeyC"], ["D", "KeyD"], ["E", "KeyE"],
];

// Fills the row; a tap gives tap(number) the key's number. The buttons
// take no focus, so that the keyboard stays with the PC.
export function buildKeyRow(row, tap) {
  for (const [label, code] of KEYS) {
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = label;
    button.dataset.code = code;
    button.addEventListener("mousedown", (event) => event.preventDefault());
    button.addEventListener("click", () => tap(keyNumber(code)));
    row.append(button);
  }
}
