// The local web server of the built site, for ./run.sh --web and the tests:
// serves the regular files of one folder, read-only, on the loopback addresses,
// with the headers the page needs (types, caching, compression, a strict CSP).
// Usage: [HOST=ADDR] [PORT=N] node serve.js FOLDER [PORT]   (PORT 0 picks a free one)
'use strict';
const http = require('http');
const fs = require('fs');
const net = require('net');
const path = require('path');
const zlib = require('zlib');

// Only these kinds of file are served; anything else is 404.
const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.ico': 'image/x-icon',
  '.txt': 'text/plain; charset=utf-8',
};
// PNG and ICO are compressed already.
const GZIP = new Set(['.html', '.js', '.css', '.wasm', '.svg', '.json', '.webmanifest', '.txt']);

// On every answer, errors included. The page has no inline script or style;
// the wasm is compiled by the page ('wasm-unsafe-eval' allows only that, not eval).
const COMMON = {
  'Content-Security-Policy': "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; " +
    "img-src 'self' data: blob:; connect-src 'self'; worker-src 'self'; manifest-src 'self'; " +
    "object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'",
  'X-Content-Type-Options': 'nosniff',
  'Referrer-Policy': 'no-referrer',
  // Revalidated on every load (a cheap 304), so a new build is seen at once.
  'Cache-Control': 'no-cache',
};

// Gzipped bodies by ETag; at most this many bytes of them are kept.
const GZIP_CACHE_BYTES = 32 * 1024 * 1024;
const gzipCache = new Map();
let gzipCacheSize = 0;

function gzipped(etag, body) {
  let entry = gzipCache.get(etag);
  if (!entry) {
    entry = new Promise((resolve, reject) =>
      zlib.gzip(body, { level: 9 }, (e, out) => (e ? reject(e) : resolve(out))));
    gzipCache.set(etag, entry);
    entry.then((out) => {
      gzipCacheSize += out.length;
      for (const [key, old] of gzipCache) {
        if (gzipCacheSize <= GZIP_CACHE_BYTES) break;
        gzipCache.delete(key);
        old.then((b) => { gzipCacheSize -= b.length; });
      }
    }, () => gzipCache.delete(etag));
  }
  return entry;
}

// Whether Accept-Encoding allows gzip (a q of 0 refuses it; '*' stands for it).
function acceptsGzip(header) {
  if (!header) return false;
  let gzip = null;
  let star = null;
  for (const part of String(header).split(',')) {
    const [token, ...params] = part.trim().toLowerCase().split(';');
    let q = 1;
    for (const p of params) {
      const m = p.trim().match(/^q=([0-9.]+)$/);
      if (m) q = Number(m[1]);
    }
    if (token === 'gzip' || token === 'x-gzip') gzip = q;
    else if (token === '*') star = q;
  }
  return gzip !== null ? gzip > 0 : star !== null && star > 0;
}

function send(req, res, status, headers, body) {
  const all = { ...COMMON, ...headers };
  if (body !== undefined) all['Content-Length'] = body.length;
  res.writeHead(status, all);
  res.end(req.method === 'HEAD' || body === undefined ? undefined : body);
}

function fail(req, res, status, text, headers = {}) {
  send(req, res, status, { 'Content-Type': 'text/plain; charset=utf-8', ...headers }, Buffer.from(text + '\n'));
}

// The site-relative segments a request names, 'bad' for an address that is
// not one (400), or null for one that names nothing servable (404).
function segmentsOf(url) {
  // The absolute form (http://host/path), which a proxy sends, names its path.
  const absolute = typeof url === 'string' && url.match(/^https?:\/\/[^/?#]*(.*)$/i);
  if (absolute) url = absolute[1].startsWith('/') ? absolute[1] : '/' + absolute[1];
  if (typeof url !== 'string' || !url.startsWith('/')) return 'bad';
  const raw = url.split('?')[0].split('#')[0];
  let name;
  try {
    name = decodeURIComponent(raw);
  } catch (e) {
    return 'bad';
  }
  if (name.includes('\0')) return 'bad';
  if (name === '/') return ['index.html'];
  const segments = name.slice(1).split('/');
  // No empty segment (//, a trailing / of a folder), no hidden name (., .., .git),
  // no backslash (another system's separator); only known kinds of file.
  for (const s of segments) {
    if (s === '' || s.startsWith('.') || s.includes('\\')) return null;
  }
  if (!TYPES[path.extname(segments[segments.length - 1])]) return null;
  return segments;
}

// The request line may be as long as the page's longest link (20,000 replayed
// commands, a seed and a view come to about 20.1 kB), with room to spare, so
// that the page itself says why a link over its replay limit is not replayed;
// the other headers keep Node's usual 16 kB.
const LINE_LIMIT = 32 * 1024;
const HEADER_LIMIT = 16 * 1024;
const TOO_LONG = 'address too long: this server takes request lines up to 32 kB\n';
const TOO_LARGE = 'request headers too large\n';

// The bytes of a request's header fields, as sent (name: value CRLF).
function headerBytes(req) {
  let n = 0;
  for (let i = 0; i < req.rawHeaders.length; i += 2) n += req.rawHeaders[i].length + req.rawHeaders[i + 1].length + 4;
  return n;
}

// Errors that mean "no such servable file"; any other error is 500.
const MISSING = new Set(['ENOENT', 'ENOTDIR', 'ELOOP', 'EACCES', 'EPERM', 'EISDIR', 'ENAMETOOLONG', 'ENXIO']);

async function answer(root, req, res) {
  if (req.url.length > LINE_LIMIT) return fail(req, res, 414, TOO_LONG.trim(), { Connection: 'close' });
  if (headerBytes(req) > HEADER_LIMIT) return fail(req, res, 431, TOO_LARGE.trim(), { Connection: 'close' });
  if (req.method !== 'GET' && req.method !== 'HEAD') {
    fail(req, res, 405, 'only GET and HEAD', { Allow: 'GET, HEAD' });
    return;
  }
  const segments = segmentsOf(req.url);
  if (segments === 'bad') return fail(req, res, 400, 'bad address');
  if (segments === null) return fail(req, res, 404, 'not found');

  let handle;
  try {
    const real = await fs.promises.realpath(path.join(root, ...segments));
    // The real file, through any symbolic links, must itself be a visible,
    // known kind of file inside the real folder.
    const inside = path.relative(root, real);
    if (inside === '' || path.isAbsolute(inside) || inside.split(path.sep).some((s) => s.startsWith('.')) ||
        !TYPES[path.extname(real)]) {
      return fail(req, res, 404, 'not found');
    }
    // O_NONBLOCK: opening a FIFO would otherwise wait for a writer; O_NOFOLLOW:
    // a link swapped in since realpath is refused. fstat then judges what was opened.
    handle = await fs.promises.open(real, fs.constants.O_RDONLY | fs.constants.O_NONBLOCK | fs.constants.O_NOFOLLOW);
    const stat = await handle.stat({ bigint: true });
    if (!stat.isFile()) return fail(req, res, 404, 'not found');

    const ext = path.extname(segments[segments.length - 1]);
    const compressible = GZIP.has(ext);
    const gzip = compressible && acceptsGzip(req.headers['accept-encoding']);
    // Strong: a new build changes the inode, size or nanosecond mtime; each
    // encoding is its own representation with its own tag.
    const tag = `${stat.ino.toString(36)}-${stat.size.toString(36)}-${stat.mtimeNs.toString(36)}`;
    const etag = `"${tag}${gzip ? '-gz' : ''}"`;
    const mtime = new Date(Number(stat.mtimeMs));
    const headers = { ETag: etag, 'Last-Modified': mtime.toUTCString() };
    if (compressible) headers.Vary = 'Accept-Encoding';

    const inm = req.headers['if-none-match'];
    const ims = Date.parse(req.headers['if-modified-since'] || '');
    const fresh = inm !== undefined
      ? inm.split(',').some((t) => { t = t.trim().replace(/^W\//, ''); return t === etag || t === '*'; })
      : !Number.isNaN(ims) && Math.floor(mtime.getTime() / 1000) * 1000 <= ims;
    // A 304 updates the stored answer's headers: the ones about this file and
    // its caching are enough (the stored security headers stay).
    if (fresh) {
      res.writeHead(304, { 'Cache-Control': COMMON['Cache-Control'], ...headers });
      return res.end();
    }

    let body = await handle.readFile();
    headers['Content-Type'] = TYPES[ext];
    if (gzip) {
      body = await gzipped(etag, body);
      headers['Content-Encoding'] = 'gzip';
    }
    send(req, res, 200, headers, body);
  } catch (e) {
    if (MISSING.has(e.code)) return fail(req, res, 404, 'not found');
    throw e;
  } finally {
    if (handle) handle.close().catch(() => {});
  }
}

// The request handler for the real folder `root`; never throws.
function handler(root) {
  return (req, res) => {
    res.on('error', () => {});
    answer(root, req, res).catch(() => {
      if (!res.headersSent) fail(req, res, 500, 'cannot read the file');
      else res.destroy();
    });
  };
}

// A request the parser refuses: over Node's one limit on the request line and
// headers together, 414 when the request line is over LINE_LIMIT (or ends
// nowhere in what was read), else 431; any other parse error 400; the socket
// closes after the answer.
// CONNECT (which Node hands over apart) is 405 as any other method but GET and HEAD.
function onClientError(err, socket) {
  if (err.code === 'ECONNRESET' || !socket.writable || socket.answered) return socket.destroy();
  // Read nothing more: further bytes would be further parse errors, which
  // Node's older releases warn about on a socket still open.
  socket.answered = true;
  socket.pause();
  socket.once('finish', () => socket.destroy());
  const overflow = err.code === 'HPE_HEADER_OVERFLOW';
  let line = true;
  if (overflow && err.rawPacket) {
    const end = err.rawPacket.indexOf('\r\n');
    line = end < 0 || end > LINE_LIMIT;
  }
  const status = err.code === 'CONNECT' ? '405 Method Not Allowed\r\nAllow: GET, HEAD'
    : overflow ? (line ? '414 URI Too Long' : '431 Request Header Fields Too Large') : '400 Bad Request';
  const text = err.code === 'CONNECT' ? 'only GET and HEAD\n' : overflow ? (line ? TOO_LONG : TOO_LARGE) : 'bad request\n';
  socket.end(`HTTP/1.1 ${status}\r\nContent-Type: text/plain\r\nContent-Length: ${text.length}\r\n` +
             `Content-Security-Policy: ${COMMON['Content-Security-Policy']}\r\nConnection: close\r\n\r\n${text}`);
}

function makeServer(root) {
  // Node's one limit covers the request line and the headers together.
  const server = http.createServer({ maxHeaderSize: LINE_LIMIT + HEADER_LIMIT }, handler(root));
  server.on('clientError', onClientError);
  server.on('connect', (req, socket) => onClientError({ code: 'CONNECT' }, socket));
  return server;
}

// Serves the folder `root` on `port` (0 picks a free one, the same for every
// address) at 127.0.0.1 and ::1, or at options.host alone. Calls
// onListening(port, { addresses, missing }) once listening; `missing` lists the
// loopback addresses this machine lacks. Returns the first address's
// http.Server: its close() closes them all, listening errors come as its 'error'.
function serve(root, port, onListening, options = {}) {
  root = fs.realpathSync(root);
  const hosts = options.host ? [options.host] : ['127.0.0.1', '::1'];
  const servers = hosts.map(() => makeServer(root));
  const first = servers[0];
  const closeFirst = first.close.bind(first);
  first.close = (cb) => {
    for (const s of servers.slice(1)) if (s.listening) s.close();
    return closeFirst(cb);
  };

  let tries = 0;
  const start = () => {
    tries++;
    first.listen(port, hosts[0], () => {
      const picked = first.address().port;
      const addresses = [first.address().address];
      const missing = [];
      const next = (i) => {
        if (i === servers.length) return onListening && onListening(picked, { addresses, missing });
        const s = servers[i];
        const onError = (e) => {
          s.removeListener('listening', onListen);
          if (['EADDRNOTAVAIL', 'EAFNOSUPPORT', 'EPROTONOSUPPORT'].includes(e.code)) {
            missing.push(hosts[i]);
            next(i + 1);
          } else if (e.code === 'EADDRINUSE' && port === 0 && tries < 10) {
            // The port picked for the first address is taken at this one: pick again.
            for (const t of servers.slice(0, i)) t.close();
            first.once('close', start);
          } else {
            first.emit('error', e);
          }
        };
        const onListen = () => {
          s.removeListener('error', onError);
          addresses.push(s.address().address);
          next(i + 1);
        };
        s.once('error', onError);
        s.once('listening', onListen);
        s.listen(picked, hosts[i]);
      };
      next(1);
    });
  };
  start();
  return first;
}

function isLoopback(address) {
  const v4 = address.replace(/^::ffff:/i, '');
  return address === '::1' || (net.isIPv4(v4) && v4.startsWith('127.'));
}

function urlOf(address, port) {
  if (address === '0.0.0.0' || address === '::') address = '127.0.0.1';
  return `http://${net.isIPv6(address) ? `[${address}]` : address}:${port}/`;
}

module.exports = { serve, GZIP };

if (require.main === module) {
  const say = (line, code) => {
    process.stderr.write(`serve.js: ${line}\n`);
    process.exit(code);
  };
  const root = process.argv[2];
  if (!root || !fs.existsSync(path.join(root, 'index.html')) || process.argv.length > 4) {
    say('usage: [HOST=ADDR] [PORT=N] node serve.js FOLDER [PORT]: FOLDER must hold index.html', 2);
  }
  const given = process.argv[3] !== undefined ? process.argv[3] : process.env.PORT || '8000';
  if (!/^[0-9]{1,5}$/.test(given) || Number(given) > 65535) {
    say(`PORT must be a whole number from 1 to 65535 (0 picks a free one), not "${given}"`, 2);
  }
  const port = Number(given);
  const host = process.env.HOST || undefined;
  const server = serve(root, port, (p, { addresses, missing }) => {
    for (const m of missing) process.stderr.write(`serve.js: ${m} is not available on this machine: serving on ${addresses.join(' and ')} only\n`);
    for (const a of addresses) {
      if (!isLoopback(a)) {
        process.stderr.write(`serve.js: warning: HOST=${host} (${a}) is not a loopback address: ` +
                             'other machines on the network can load the site\n');
      }
    }
    const urls = addresses.map((a) => urlOf(a, p));
    console.log(`Serving ${root} at ${urls.join(' and ')} (Ctrl-C stops)`);
  }, { host });
  server.on('error', (e) => {
    const where = `${e.address || host || '127.0.0.1'}:${e.port !== undefined ? e.port : port}`;
    if (e.code === 'EADDRINUSE') say(`cannot listen on ${where}: the port is in use (set PORT to another)`, 1);
    else if (e.code === 'EACCES') say(`cannot listen on ${where}: not allowed for this user (ports below 1024 need root)`, 1);
    else if (e.code === 'EADDRNOTAVAIL' || e.code === 'ENOTFOUND' || e.code === 'EAI_AGAIN') say(`cannot listen on ${where}: HOST is not an address of this machine`, 1);
    else say(`cannot listen on ${where}: ${e.message}`, 1);
  });
}
