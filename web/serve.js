// The page's static server: the files of one folder on 127.0.0.1, each
// with its content type (WebAssembly as application/wasm, which the
// browser's streaming compile insists on) and gzip-compressed when the
// browser takes it, the compressed bytes kept until the file changes.
// The browser asks again each time (no-cache) and a file it holds already
// is answered with 304 by its tag.
//
//   node web/serve.js FOLDER [PORT]
//
// Also a module: serve(folder, port) resolves to the listening server
// (port 0 takes a free one), for the page's browser test.
"use strict";
const fs = require("fs");
const http = require("http");
const path = require("path");
const zlib = require("zlib");

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".png": "image/png",
  ".txt": "text/plain; charset=utf-8",
  ".iso": "application/octet-stream",
  ".com": "application/octet-stream",
};
// Pictures are compressed already.
const COMPRESSED = new Set([".png"]);

// path -> { mtimeMs, size, gzip }
const gzipped = new Map();

function gzipOf(file, stat) {
  const kept = gzipped.get(file);
  if (kept && kept.mtimeMs === stat.mtimeMs && kept.size === stat.size) return kept.gzip;
  const gzip = zlib.gzipSync(fs.readFileSync(file), { level: 9 });
  gzipped.set(file, { mtimeMs: stat.mtimeMs, size: stat.size, gzip });
  return gzip;
}

// The file a request names below root, or null for a name that leaves it.
function fileOf(root, url) {
  let name;
  try {
    name = decodeURIComponent(new URL(url, "http://host").pathname);
  } catch {
    return null;
  }
  if (name.endsWith("/")) name += "index.html";
  const file = path.resolve(root, "." + name);
  return file.startsWith(root + path.sep) ? file : null;
}

function answer(res, status, text) {
  res.writeHead(status, { "Content-Type": "text/plain; charset=utf-8" });
  res.end(text + "\n");
}

function handler(root) {
  return (req, res) => {
    if (req.method !== "GET" && req.method !== "HEAD") return answer(res, 405, "GET or HEAD only");
    const file = fileOf(root, req.url);
    if (file === null) return answer(res, 400, "bad path");
    let stat;
    try {
      stat = fs.statSync(file);
    } catch {
      return answer(res, 404, "not found");
    }
    if (!stat.isFile()) return answer(res, 404, "not found");
    const ext = path.extname(file).toLowerCase();
    const gzip = !COMPRESSED.has(ext) && /\bgzip\b/.test(req.headers["accept-encoding"] || "");
    // One tag for each version of the file and each encoding of it.
    const tag = `"${stat.size.toString(36)}-${Math.floor(stat.mtimeMs).toString(36)}${gzip ? "-gz" : ""}"`;
    const headers = {
      "Content-Type": TYPES[ext] || "application/octet-stream",
      "Cache-Control": "no-cache",
      ETag: tag,
      Vary: "Accept-Encoding",
    };
    if (req.headers["if-none-match"] === tag) {
      res.writeHead(304, headers);
      return res.end();
    }
    if (gzip) headers["Content-Encoding"] = "gzip";
    const body = gzip ? gzipOf(file, stat) : fs.readFileSync(file);
    headers["Content-Length"] = body.length;
    res.writeHead(200, headers);
    res.end(req.method === "HEAD" ? undefined : body);
  };
}

function serve(folder, port) {
  const root = path.resolve(folder);
  const server = http.createServer(handler(root));
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => resolve(server));
  });
}

module.exports = { serve };

if (require.main === module) {
  const [folder, port = "8035"] = process.argv.slice(2);
  if (!folder || !/^\d+$/.test(port)) {
    console.error("usage: node web/serve.js FOLDER [PORT]");
    process.exit(2);
  }
  if (!fs.existsSync(path.join(folder, "index.html"))) {
    console.error(`serve.js: ${folder} holds no index.html`);
    process.exit(1);
  }
  serve(folder, Number(port)).then(
    (server) => {
      const { port: bound } = server.address();
      console.log(`Serving ${folder} at http://127.0.0.1:${bound}/ (Ctrl-C stops it)`);
    },
    (e) => {
      console.error(`serve.js: cannot listen on 127.0.0.1:${port}: ${e.message}`);
      process.exit(1);
    },
  );
}
