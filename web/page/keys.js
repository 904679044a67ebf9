// The browser's keys as the PC takes them: each physical key (the
// event's code, not the character it types, since DOSBox turns its own
// key presses into scan codes on a US keyboard) as the GLFW key number the
// emulator is given, Shift, Ctrl and Alt among them as keys of their own.

const NAMED = {
  Space: 32, Quote: 39, Comma: 44, Minus: 45, Period: 46, Slash: 47,
  Semicolon: 59, Equal: 61, BracketLeft: 91, Backslash: 92, BracketRight: 93,
  Backquote: 96, IntlBackslash: 161,
  Escape: 256, Enter: 257, Tab: 258, Backspace: 259, Insert: 260, Delete: 261,
  ArrowRight: 262, ArrowLeft: 263, ArrowDown: 264, ArrowUp: 265,
  PageUp: 266, PageDown: 267, Home: 268, End: 269,
  CapsLock: 280, ScrollLock: 281, NumLock: 282, PrintScreen: 283, Pause: 284,
  NumpadDecimal: 330, NumpadDivide: 331, NumpadMultiply: 332,
  NumpadSubtract: 333, NumpadAdd: 334, NumpadEnter: 335, NumpadEqual: 336,
  ShiftLeft: 340, ControlLeft: 341, AltLeft: 342,
  ShiftRight: 344, ControlRight: 345, AltRight: 346,
};

// The key number of a KeyboardEvent.code, or null for a key the PC has not.
export function keyNumber(code) {
  if (code in NAMED) return NAMED[code];
  let m = /^Key([A-Z])$/.exec(code);
  if (m) return m[1].charCodeAt(0);
  m = /^Digit([0-9])$/.exec(code);
  if (m) return 48 + Number(m[1]);
  m = /^F([1-9]|1[0-2])$/.exec(code);
  if (m) return 289 + Number(m[1]);
  m = /^Numpad([0-9])$/.exec(code);
  if (m) return 320 + Number(m[1]);
  return null;
}

// Whether a key event belongs to a control of the page (a button, the file
// input, a link) rather than to the PC.
function forThePage(event) {
  const target = event.target;
  return target instanceof Element && target.closest("button, input, a, select, textarea") !== null;
}

// Sends the page's key presses and releases to sink(number, pressed)
// while the page has the focus; the keys held when it loses it are
// released, so that none stays down in the PC.
export function forwardKeys(sink) {
  const held = new Set();
  const onKey = (pressed) => (event) => {
    if (forThePage(event)) return;
    const number = keyNumber(event.code);
    if (number === null) return;
    event.preventDefault();
    if (event.repeat) return; // the PC repeats a held key itself
    if (pressed) held.add(number);
    else held.delete(number);
    sink(number, pressed);
  };
  document.addEventListener("keydown", onKey(true));
  document.addEventListener("keyup", onKey(false));
  window.addEventListener("blur", () => {
    for (const number of held) sink(number, false);
    held.clear();
  });
}
