// The local web server (web/serve.js) as its own process, driven with raw
// requests over sockets: what it serves and refuses, its headers, its
// conditional and gzipped answers, its ports and addresses, and that it lives on.
'use strict';
const { test, after } = require('./browser.js');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const net = require('net');
const path = require('path');
const zlib = require('zlib');
const { spawn, execFileSync } = require('child_process');

const SERVER = path.join(__dirname, '../serve.js');
const CSP = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self' data: blob:; " +
  "connect-src 'self'; worker-src 'self'; manifest-src 'self'; object-src 'none'; base-uri 'none'; " +
  "form-action 'none'; frame-ancestors 'none'";

// A site beside a file outside it. The unreadable case is a FIFO (pipe.js):
// root reads any mode-000 file, but opening a FIFO without a writer blocks.
const TOP = fs.mkdtempSync(path.join(os.tmpdir(), 'serve-test-'));
const SITE = path.join(TOP, 'site');
const FILES = {
  'index.html': '<!doctype html><title>t</title>' + 'x'.repeat(3000),
  'a.js': 'export const a = 1;\n'.repeat(200),
  'app.wasm': Buffer.concat([Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]), Buffer.alloc(4000, 7)]),
  'sub/x.css': 'body { margin: 0 }\n'.repeat(100),
  'icons/i.png': Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex'),
  'm.webmanifest': '{"name": "t"}\n',
  'dir.js/index.html': 'inside a folder named dir.js',
  '.secret.js': 'secret',
  '.git/config': '[core]',
  'sub/.hidden.css': 'hidden',
  'notes.sh': 'echo unknown kind',
};
const OUTSIDE = 'outside file, never served';
fs.writeFileSync(path.join(TOP, 'outside.js'), OUTSIDE);
for (const [name, body] of Object.entries(FILES)) {
  fs.mkdirSync(path.dirname(path.join(SITE, name)), { recursive: true });
  fs.writeFileSync(path.join(SITE, name), body);
}
execFileSync('mkfifo', [path.join(SITE, 'pipe.js')]);
fs.symlinkSync('/etc/passwd', path.join(SITE, 'passwd.txt'));
fs.symlinkSync('../outside.js', path.join(SITE, 'out.js'));
fs.symlinkSync('a.js', path.join(SITE, 'alias.js'));
fs.symlinkSync('.secret.js', path.join(SITE, 'reveal.js'));
fs.symlinkSync('nowhere.js', path.join(SITE, 'broken.js'));
const bytes = (name) => Buffer.from(FILES[name]);
after(() => fs.rmSync(TOP, { recursive: true, force: true }));

// Starts `node serve.js DIR` (PORT 0 unless env says) and waits for its line.
function start(env = {}, dir = SITE) {
  const child = spawn(process.execPath, [SERVER, dir], { env: { ...process.env, PORT: '0', ...env } });
  let out = '';
  let err = '';
  child.stderr.on('data', (d) => { err += d; });
  return new Promise((resolve, reject) => {
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/at http:\/\/127\.0\.0\.1:(\d+)\//);
      if (m) resolve({ child, port: Number(m[1]), line: () => out, errors: () => err });
    });
    child.on('exit', (code) => reject(new Error(`serve.js exited ${code}: ${err}`)));
  });
}

// Runs serve.js to its exit: { code, stderr }.
function runToExit(env, dir = SITE) {
  const child = spawn(process.execPath, [SERVER, dir], { env: { ...process.env, ...env } });
  let err = '';
  child.stderr.on('data', (d) => { err += d; });
  const timer = setTimeout(() => child.kill(), 5000);
  return new Promise((resolve) => child.on('exit', (code) => { clearTimeout(timer); resolve({ code, stderr: err }); }));
}

// One raw request; resolves with the status, headers (lower case) and body bytes.
function raw(port, request, host = '127.0.0.1') {
  return new Promise((resolve, reject) => {
    const chunks = [];
    // Written, not ended: Node drops a request whose client half-closes before the answer.
    const socket = net.connect(port, host, () => socket.write(request));
    socket.on('data', (d) => chunks.push(d));
    // A server that answers a huge request before reading all of it closes
    // on the rest: the answer, if it came, is what counts.
    let failure = null;
    socket.on('error', (e) => { failure = e; });
    // Silence for a minute: a busy machine may take seconds to answer 500 at once.
    socket.setTimeout(60000, () => socket.destroy(new Error(`no answer to ${JSON.stringify(request.slice(0, 80))}`)));
    socket.on('close', () => {
      const all = Buffer.concat(chunks);
      const end = all.indexOf('\r\n\r\n');
      if (end < 0) return reject(failure || new Error(`no answer to ${JSON.stringify(request.slice(0, 80))}`));
      const [status, ...lines] = all.subarray(0, end).toString('latin1').split('\r\n');
      const headers = {};
      for (const l of lines) headers[l.slice(0, l.indexOf(':')).toLowerCase()] = l.slice(l.indexOf(':') + 1).trim();
      resolve({ status: Number(status.split(' ')[1]), headers, body: all.subarray(end + 4) });
    });
  });
}
const get = (port, target, headers = {}, method = 'GET', host = '127.0.0.1') =>
  raw(port, `${method} ${target} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n` +
      Object.entries(headers).map(([k, v]) => `${k}: ${v}\r\n`).join('') + '\r\n', host);

async function alive(s) {
  const r = await get(s.port, '/');
  assert.strictEqual(r.status, 200, 'GET / after the group');
  assert.deepStrictEqual(r.body, bytes('index.html'));
  assert.strictEqual(s.child.exitCode, null);
}

test('serve.js', { timeout: 120000 }, async (t) => {
  const s = await start();
  t.after(() => s.child.kill());

  await t.test('serves the regular files of the folder and its subfolders, with their types', async () => {
    const cases = [['/', 'index.html', 'text/html; charset=utf-8'], ['/index.html', 'index.html', 'text/html; charset=utf-8'],
      ['/a.js', 'a.js', 'text/javascript; charset=utf-8'], ['/a.js?v=2#x', 'a.js', 'text/javascript; charset=utf-8'],
      ['/alias.js', 'a.js', 'text/javascript; charset=utf-8'], ['/app.wasm', 'app.wasm', 'application/wasm'],
      ['/sub/x.css', 'sub/x.css', 'text/css; charset=utf-8'], ['/sub%2Fx.css', 'sub/x.css', 'text/css; charset=utf-8'],
      ['/icons/i.png', 'icons/i.png', 'image/png'], ['/m.webmanifest', 'm.webmanifest', 'application/manifest+json'],
      ['/dir.js/index.html', 'dir.js/index.html', 'text/html; charset=utf-8'],
      ['http://127.0.0.1/a.js', 'a.js', 'text/javascript; charset=utf-8']];
    for (const [target, file, type] of cases) {
      const r = await get(s.port, target);
      assert.strictEqual(r.status, 200, target);
      assert.strictEqual(r.headers['content-type'], type, target);
      assert.deepStrictEqual(r.body, bytes(file), target);
      assert.strictEqual(Number(r.headers['content-length']), bytes(file).length, target);
      const h = await get(s.port, target, {}, 'HEAD');
      assert.strictEqual(h.status, 200, `HEAD ${target}`);
      assert.strictEqual(h.body.length, 0, `HEAD ${target}`);
      assert.strictEqual(h.headers['content-length'], r.headers['content-length'], `HEAD ${target}`);
      assert.strictEqual(h.headers.etag, r.headers.etag, `HEAD ${target}`);
    }
    await alive(s);
  });

  await t.test('refuses every way out of the folder, hidden names, folders, links out and non-files', async () => {
    const cases = [
      ['/../outside.js', 404], ['/%2e%2e/outside.js', 404], ['/%2e%2e%2foutside.js', 404], ['/..%2foutside.js', 404],
      ['/..%5coutside.js', 404], ['/..\\outside.js', 404], ['/%252e%252e/outside.js', 404], ['/sub/../../outside.js', 404],
      ['/sub/%2e%2e/%2e%2e/outside.js', 404], ['/sub/../a.js', 404], ['/./a.js', 404], ['/etc/passwd', 404],
      ['//etc/passwd', 404], ['/%2fetc%2fpasswd', 404], [`/${TOP}/outside.js`, 404], [`${path.join(TOP, 'outside.js')}`, 404],
      ['http://x/../outside.js', 404], ['/passwd.txt', 404], ['/out.js', 404], ['/reveal.js', 404], ['/broken.js', 404],
      ['/pipe.js', 404], ['/dir.js', 404], ['/dir.js/', 404], ['/sub/', 404], ['/sub', 404], ['/icons/', 404],
      ['/.secret.js', 404], ['/%2esecret.js', 404], ['/.git/config', 404], ['/.git/', 404], ['/sub/.hidden.css', 404],
      ['/notes.sh', 404], ['/nothing.js', 404], ['/a.js/', 404], ['/a.js%00', 400], ['/a.js%00.html', 400], ['/%00', 400],
      ['/%', 400], ['/%e0%a4%a', 400], ['a.js', 400], ['*', 400]];
    for (const [target, status] of cases) {
      const r = await get(s.port, target);
      assert.strictEqual(r.status, status, target);
      for (const secret of [OUTSIDE, 'root:', 'secret', '[core]', 'hidden'])
        assert.ok(!r.body.toString().includes(secret), `${target} gave away ${secret}`);
    }
    await alive(s);
  });

  await t.test('every answer carries the security and caching headers', async () => {
    for (const [target, method] of [['/', 'GET'], ['/a.js', 'HEAD'], ['/nothing.js', 'GET'], ['/%', 'GET'], ['/', 'POST']]) {
      const r = await get(s.port, target, {}, method);
      assert.strictEqual(r.headers['content-security-policy'], CSP, target);
      assert.strictEqual(r.headers['x-content-type-options'], 'nosniff', target);
      assert.strictEqual(r.headers['referrer-policy'], 'no-referrer', target);
      assert.strictEqual(r.headers['cache-control'], 'no-cache', target);
    }
  });

  await t.test('GET and HEAD only; unparsable requests get 400, huge headers 431, addresses over 32 kB 414', async () => {
    for (const method of ['POST', 'PUT', 'DELETE', 'OPTIONS', 'TRACE', 'PATCH', 'PROPFIND', 'CONNECT']) {
      const r = await raw(s.port, `${method} / HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nConnection: close\r\n\r\nhi`);
      assert.strictEqual(r.status, 405, method);
      assert.strictEqual(r.headers.allow, 'GET, HEAD', method);
    }
    const big = 'a'.repeat(17 * 1024);
    const cases = [['G@T / HTTP/1.1\r\nHost: x\r\n\r\n', 400], ['FOO / HTTP/1.1\r\nHost: x\r\n\r\n', 400],
      ['GET /a b HTTP/1.1\r\nHost: x\r\n\r\n', 400], ['GET / HTTP/1.1\r\nBad Header\r\n\r\n', 400],
      ['garbage\r\n\r\n', 400], [`GET / HTTP/1.1\r\nHost: x\r\nX-Big: ${big}\r\n\r\n`, 431],
      [`GET / HTTP/1.1\r\nHost: x\r\nX-Big: ${'a'.repeat(60 * 1024)}\r\n\r\n`, 431],
      [`GET /?keys=${'6'.repeat(30000)} HTTP/1.1\r\nHost: x\r\nX-Big: ${big}\r\n\r\n`, 431],
      [`GET /?keys=${'6'.repeat(33 * 1024)} HTTP/1.1\r\nHost: x\r\n\r\n`, 414],
      [`GET /${'a'.repeat(100 * 1024)}.js HTTP/1.1\r\nHost: x\r\n\r\n`, 414]];
    for (const [request, status] of cases) {
      const r = await raw(s.port, request);
      assert.strictEqual(r.status, status, JSON.stringify(request.slice(0, 40)));
      if (status === 414) assert.match(r.body.toString(), /address too long.*32 kB/, 'the 414 says why');
    }
    // The page's longest link: the older form's 20,000 commands, a seed and a
    // view, below a sub-path, with a browser's usual headers.
    const longest = `/?seed=4294967295&keys=${'u'.repeat(20000)}&view=-357,-357,-357,-15.5`;
    const usual = { 'User-Agent': 'Mozilla/5.0 '.repeat(10), Accept: 'text/html,*/*;q=0.8', 'Accept-Encoding': 'gzip' };
    const r = await get(s.port, longest, usual);
    assert.strictEqual(r.status, 200, 'the longest link the page replays');
    assert.strictEqual(zlib.gunzipSync(r.body).toString(), FILES['index.html']);
    await alive(s);
  });

  await t.test('304 for a matching ETag or an unchanged date, and a new file is seen at once', async () => {
    const first = await get(s.port, '/a.js');
    const { etag } = first.headers;
    const modified = first.headers['last-modified'];
    assert.match(etag, /^"[^"]+"$/, 'a strong ETag');
    const older = new Date(Date.parse(modified) - 1000).toUTCString();
    const cases = [[{ 'If-None-Match': etag }, 304], [{ 'If-None-Match': `"other", ${etag}` }, 304],
      [{ 'If-None-Match': '*' }, 304], [{ 'If-None-Match': '"other"' }, 200], [{ 'If-Modified-Since': modified }, 304],
      [{ 'If-Modified-Since': older }, 200], [{ 'If-Modified-Since': 'not a date' }, 200],
      [{ 'If-None-Match': '"other"', 'If-Modified-Since': modified }, 200]];
    for (const [headers, status] of cases) {
      const r = await get(s.port, '/a.js', headers);
      assert.strictEqual(r.status, status, JSON.stringify(headers));
      assert.strictEqual(r.body.length, status === 304 ? 0 : bytes('a.js').length, JSON.stringify(headers));
      assert.strictEqual(r.headers.etag, etag, JSON.stringify(headers));
    }
    // A rebuild rewrites the file in place, within the same second.
    const file = path.join(SITE, 'a.js');
    fs.writeFileSync(file, 'export const a = 2;\n'.repeat(200));
    try {
      const r = await get(s.port, '/a.js', { 'If-None-Match': etag });
      assert.strictEqual(r.status, 200);
      assert.notStrictEqual(r.headers.etag, etag);
      assert.strictEqual(r.body.toString(), 'export const a = 2;\n'.repeat(200));
    } finally {
      fs.writeFileSync(file, FILES['a.js']);
    }
    await alive(s);
  });

  await t.test('gzip for text and wasm when the client takes it, with its own length and tag', async () => {
    const cases = [['/a.js', 'gzip, deflate, br', true], ['/app.wasm', 'gzip', true], ['/sub/x.css', '*', true],
      ['/', 'br;q=1, gzip;q=0.5', true], ['/a.js', 'gzip;q=0', false], ['/a.js', 'br', false], ['/a.js', '', false],
      ['/icons/i.png', 'gzip', false]];
    for (const [target, accept, gzip] of cases) {
      const r = await get(s.port, target, accept ? { 'Accept-Encoding': accept } : {});
      const file = target === '/' ? 'index.html' : target.slice(1);
      assert.strictEqual(r.status, 200, target);
      assert.strictEqual(r.headers['content-encoding'], gzip ? 'gzip' : undefined, `${target} ${accept}`);
      assert.strictEqual(Number(r.headers['content-length']), r.body.length, `${target} ${accept}`);
      assert.deepStrictEqual(gzip ? zlib.gunzipSync(r.body) : r.body, bytes(file), `${target} ${accept}`);
      if (gzip) assert.ok(r.body.length < bytes(file).length / 2, `${target} compressed`);
      assert.strictEqual(r.headers.vary, target.endsWith('.png') ? undefined : 'Accept-Encoding', target);
      const h = await get(s.port, target, accept ? { 'Accept-Encoding': accept } : {}, 'HEAD');
      assert.strictEqual(h.headers['content-length'], r.headers['content-length'], `HEAD ${target} ${accept}`);
      assert.strictEqual(h.headers['content-encoding'], r.headers['content-encoding'], `HEAD ${target} ${accept}`);
    }
    const plain = await get(s.port, '/a.js');
    const packed = await get(s.port, '/a.js', { 'Accept-Encoding': 'gzip' });
    assert.notStrictEqual(plain.headers.etag, packed.headers.etag, 'each encoding its own ETag');
    const again = await get(s.port, '/a.js', { 'Accept-Encoding': 'gzip', 'If-None-Match': packed.headers.etag });
    assert.strictEqual(again.status, 304);
    await alive(s);
  });

  await t.test('500 requests at once are all answered', async () => {
    const answers = await Promise.all(Array.from({ length: 500 }, (_, i) =>
      get(s.port, ['/a.js', '/app.wasm', '/pipe.js', '/../outside.js'][i % 4], i % 3 ? { 'Accept-Encoding': 'gzip' } : {})));
    answers.forEach((r, i) => assert.strictEqual(r.status, i % 4 < 2 ? 200 : 404, `request ${i}`));
    await alive(s);
  });

  await t.test('listens on 127.0.0.1 and [::1] at the one port', async () => {
    assert.match(s.line(), new RegExp(`^Serving ${SITE} at http://127\\.0\\.0\\.1:${s.port}/ and http://\\[::1\\]:${s.port}/ \\(Ctrl-C stops\\)\\n$`));
    const r = await get(s.port, '/a.js', {}, 'GET', '::1');
    assert.strictEqual(r.status, 200);
    assert.deepStrictEqual(r.body, bytes('a.js'));
    assert.strictEqual(s.errors(), '');
  });
});

test('bad ports, a port in use and a bad folder: one line and a non-zero exit', { timeout: 60000 }, async () => {
  const taken = net.createServer();
  await new Promise((r) => taken.listen(0, '127.0.0.1', r));
  try {
    const cases = [[{ PORT: 'abc' }], [{ PORT: '70000' }], [{ PORT: '65536' }], [{ PORT: '-1' }], [{ PORT: '1.5' }],
      [{ PORT: '8e3' }], [{ PORT: String(taken.address().port) }], [{ PORT: '0' }, path.join(TOP, 'nothing')]];
    for (const [env, dir] of cases) {
      const { code, stderr } = await runToExit(env, dir);
      assert.notStrictEqual(code, 0, JSON.stringify(env));
      assert.notStrictEqual(code, null, `${JSON.stringify(env)} still running`);
      assert.strictEqual(stderr.split('\n').filter(Boolean).length, 1, `${JSON.stringify(env)}: ${stderr}`);
      assert.doesNotMatch(stderr, /\n\s+at /, `${JSON.stringify(env)}: a stack trace`);
    }
  } finally {
    taken.close();
  }
});

test('HOST: a loopback one quietly, any other with a warning', { timeout: 60000 }, async () => {
  for (const [host, warns] of [['127.0.0.1', false], ['0.0.0.0', true]]) {
    const s = await start({ HOST: host });
    try {
      assert.doesNotMatch(s.line(), /::1/, host);
      assert.strictEqual((await get(s.port, '/')).status, 200, host);
      await new Promise((r) => setTimeout(r, 100));
      if (warns) assert.match(s.errors(), /^serve\.js: warning: HOST=0\.0\.0\.0 .*not a loopback address.*\n$/);
      else assert.strictEqual(s.errors(), '', host);
    } finally {
      s.child.kill();
    }
  }
});

// A network namespace of its own whose loopback has no IPv6 (needs root).
const noIPv6 = ['-n', 'sh', '-c', 'ip link set lo up && sysctl -qw net.ipv6.conf.lo.disable_ipv6=1 && exec "$0" "$@"'];
let canUnshare = true;
try { execFileSync('unshare', [...noIPv6, 'true'], { stdio: 'ignore' }); } catch (e) { canUnshare = false; }
test('without ::1 it serves 127.0.0.1 and says so in one line', { skip: !canUnshare && 'unshare -n not allowed here', timeout: 30000 }, async () => {
  const child = spawn('unshare', [...noIPv6, process.execPath, SERVER, SITE], { env: { ...process.env, PORT: '0' } });
  let out = '';
  let err = '';
  child.stderr.on('data', (d) => { err += d; });
  try {
    await new Promise((resolve, reject) => {
      child.stdout.on('data', (d) => { out += d; if (out.includes('\n')) resolve(); });
      child.on('exit', (code) => reject(new Error(`exited ${code}: ${err}`)));
    });
    await new Promise((r) => setTimeout(r, 100));
    assert.match(out, /^Serving .* at http:\/\/127\.0\.0\.1:\d+\/ \(Ctrl-C stops\)\n$/);
    assert.match(err, /^serve\.js: ::1 is not available on this machine: serving on 127\.0\.0\.1 only\n$/);
  } finally {
    child.kill();
  }
});
