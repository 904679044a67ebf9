// Deterministic bytes of a file: a simple generator, so that a copy that
// shifts, drops or repeats a piece shows. The scenarios and the DOS copy
// benchmark make their CDs' files with it.
"use strict";

function bytes(n, seed) {
  const b = Buffer.alloc(n);
  let x = seed >>> 0 || 1;
  for (let i = 0; i < n; i++) {
    x = (x * 1103515245 + 12345) >>> 0;
    b[i] = x >>> 24;
  }
  return b;
}

module.exports = { bytes };
