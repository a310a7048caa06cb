// A static file server for the built site, for ./run.sh --web and the tests:
// serves the files of one folder, read-only, on 127.0.0.1.
// Usage: node serve.js FOLDER [PORT]   (PORT 0 picks a free one)
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
                '.wasm': 'application/wasm', '.png': 'image/png' };

// Answers GET and HEAD for files directly inside `root`; anything else is 404.
function serve(root, port, onListening) {
  root = fs.realpathSync(root);
  const server = http.createServer((req, res) => {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { Allow: 'GET, HEAD' });
      res.end();
      return;
    }
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    } catch (e) {
      name = '';
    }
    if (name === '/') name = '/index.html';
    // Only a plain file name of the folder: no sub-paths, no way out of it.
    const file = path.join(root, path.basename(name));
    if (name !== '/' + path.basename(name) || !TYPES[path.extname(file)] || !fs.existsSync(file)) {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('not found\n');
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)], 'Cache-Control': 'no-cache' });
    if (req.method === 'HEAD') res.end();
    else fs.createReadStream(file).pipe(res);
  });
  server.listen(port, '127.0.0.1', () => onListening(server.address().port));
  return server;
}

module.exports = { serve };

if (require.main === module) {
  const root = process.argv[2];
  const port = Number(process.argv[3] || process.env.PORT || 8000);
  if (!root || !fs.existsSync(path.join(root, 'index.html'))) {
    console.error('usage: node serve.js FOLDER [PORT]: FOLDER must hold index.html');
    process.exit(2);
  }
  const server = serve(root, port, (p) => {
    console.log(`Serving ${root} at http://127.0.0.1:${p}/ (Ctrl-C stops)`);
  });
  server.on('error', (e) => {
    console.error(`cannot serve on port ${port}: ${e.message}` +
                  (e.code === 'EADDRINUSE' ? ' (set PORT to another port)' : ''));
    process.exit(1);
  });
}
