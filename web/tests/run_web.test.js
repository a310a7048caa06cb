// ./run.sh --web as a user runs it: it builds, serves build-web/site/ on the
// PORT given, says where, and the page at that address starts the viewer.
'use strict';
const { test, drawn } = require('./browser.js');
const assert = require('node:assert');
const path = require('path');
const http = require('http');
const { spawn } = require('child_process');
const { startBrowser } = require('./browser.js');

const ROOT = path.join(__dirname, '../..');

function get(address) {
  return new Promise((resolve, reject) => {
    http.get(address, (res) => {
      res.resume();
      res.on('end', () => resolve({ status: res.statusCode, type: res.headers['content-type'] }));
    }).on('error', reject);
  });
}

test('./run.sh --web serves the page, and only the page', { timeout: 300000 }, async () => {
  const run = spawn(path.join(ROOT, 'run.sh'), ['--web'], { env: { ...process.env, PORT: '0' }, detached: true });
  let output = '';
  try {
    const address = await new Promise((resolve, reject) => {
      const look = (chunk) => {
        output += chunk;
        const m = output.match(/at (http:\/\/127\.0\.0\.1:\d+\/)/);
        if (m) resolve(m[1]);
      };
      run.stdout.on('data', look);
      run.stderr.on('data', look);
      run.on('exit', (code) => reject(new Error(`run.sh --web exited with ${code}:\n${output}`)));
    });
    const files = { '': 'text/html', 'main.js': 'text/javascript', 'terrain-viewer.js': 'text/javascript',
                    'terrain-viewer.wasm': 'application/wasm' };
    for (const [name, type] of Object.entries(files)) {
      const r = await get(address + name);
      assert.strictEqual(r.status, 200, name);
      assert.ok(r.type.startsWith(type), `${name}: ${r.type}`);
    }
    for (const outside of ['%2e%2e/%2e%2e/run.sh', '..%2fpackage.json', 'nothing.html'])
      assert.strictEqual((await get(address + outside)).status, 404, outside);

    const session = await startBrowser();
    try {
      const page = await session.browser.newPage();
      await page.goto(address);
      await drawn(page);
      assert.strictEqual(await page.title(), 'GEO27 TK4 - Solution');
    } finally {
      await session.close();
    }
  } finally {
    process.kill(-run.pid);
  }
});
