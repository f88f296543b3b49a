// A small static file server on loopback for the browser test: serves one folder, with the
// content types a browser wants for WebAssembly, the manifest and the service worker. A file
// stored compressed beside itself (NAME.br, NAME.gz) is sent so to a browser that accepts it,
// as nginx's brotli_static and gzip_static do; an ETag lets the browser revalidate what it has.
"use strict";
const http = require("node:http");
const fs = require("node:fs");
const path = require("node:path");

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".webmanifest": "application/manifest+json",
  ".json": "application/json",
  ".png": "image/png",
  ".svg": "image/svg+xml",
};

// The stored forms a browser may take, best first.
const ENCODINGS = [["br", ".br"], ["gzip", ".gz"]];

function accepted(header) {
  const out = new Set();
  for (const part of (header || "").split(",")) {
    const [name, ...params] = part.trim().split(";");
    const q = params.map((p) => p.trim()).find((p) => p.startsWith("q="));
    if (name && !(q && Number(q.slice(2)) === 0)) out.add(name.trim().toLowerCase());
  }
  return out;
}

// Serves `root` on 127.0.0.1 (at a free port unless one is given); resolves to
// {url, close, requests, sent}: the paths asked for, and the bytes sent for each (in the
// encoding they went out in).
function serve(root, port = 0) {
  const requests = [];
  const sent = [];
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://localhost");
    requests.push(url.pathname);
    let file = path.normalize(path.join(root, decodeURIComponent(url.pathname)));
    if (!file.startsWith(path.resolve(root))) {
      res.writeHead(403).end();
      return;
    }
    if (url.pathname.endsWith("/")) file = path.join(file, "index.html");
    fs.stat(file, (err, stat) => {
      if (err || !stat.isFile()) {
        res.writeHead(404, {"content-type": "text/plain"}).end("not found");
        return;
      }
      const headers = {
        "content-type": TYPES[path.extname(file)] || "application/octet-stream",
        "cache-control": "no-cache",
        "vary": "Accept-Encoding",
      };
      let body = file, size = stat.size;
      const accepts = accepted(req.headers["accept-encoding"]);
      for (const [encoding, suffix] of ENCODINGS) {
        if (!accepts.has(encoding)) continue;
        try {
          const packed = fs.statSync(file + suffix);
          if (packed.isFile() && packed.size < size) {
            body = file + suffix;
            size = packed.size;
            headers["content-encoding"] = encoding;
            break;
          }
        } catch {}
      }
      // Validators, as any static host sends them: a second fetch of an unchanged file (the
      // service worker storing what the page already has) costs a 304 and no body.
      const tag = `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}-${headers["content-encoding"] || "identity"}"`;
      headers["etag"] = tag;
      headers["last-modified"] = stat.mtime.toUTCString();
      if (req.headers["if-none-match"] === tag) {
        delete headers["content-length"];
        sent.push({path: url.pathname, bytes: 0, encoding: null});
        res.writeHead(304, headers).end();
        return;
      }
      headers["content-length"] = size;
      sent.push({path: url.pathname, bytes: size, encoding: headers["content-encoding"] || null});
      res.writeHead(200, headers);
      if (req.method === "HEAD") {
        res.end();
        return;
      }
      fs.createReadStream(body).pipe(res);
    });
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => {
      const {port} = server.address();
      resolve({
        url: `http://127.0.0.1:${port}/`,
        requests,
        sent,
        close: () => new Promise((done) => { server.closeAllConnections(); server.close(done); }),
      });
    });
  });
}

module.exports = {serve};

// `node serve.js DIR [PORT]` serves a folder by hand, for playing in a desktop browser.
if (require.main === module) {
  const root = path.resolve(process.argv[2] || ".");
  serve(root, Number(process.argv[3] || 8080)).then(({url}) => console.log(`serving ${root} at ${url}`));
}
