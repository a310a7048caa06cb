// Draws terrain-export's .glb as a browser viewer shows it: three.js's
// GLTFLoader (pinned in tests/export/validator/) in Debian's headless chromium,
// WebGL on SwiftShader, one sun and a sky light. Usage: node tools/glb-picture.js FILE.glb PICTURE.png
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { startBrowser } = require('../web/tests/browser.js');

const [glb, picture] = process.argv.slice(2);
if (!glb || !picture) {
  console.error('usage: node tools/glb-picture.js FILE.glb PICTURE.png');
  process.exit(2);
}
const three = path.join(__dirname, '../tests/export/validator/node_modules/three');

const PAGE = `<!doctype html><meta charset="utf-8"><title>glb</title><body style="margin:0">
<script type="importmap">{"imports":{"three":"./three/build/three.module.js","three/addons/":"./three/examples/jsm/"}}</script>
<script type="module">
import * as THREE from 'three';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';
const renderer = new THREE.WebGLRenderer({ antialias: true, preserveDrawingBuffer: true });
renderer.setSize(800, 560);
document.body.append(renderer.domElement);
const scene = new THREE.Scene();
scene.background = new THREE.Color(0xeef2f5);
scene.add(new THREE.HemisphereLight(0xffffff, 0x404040, 1.5));
const sun = new THREE.DirectionalLight(0xffffff, 2.5);
sun.position.set(2, 3, 1.5);
scene.add(sun);
const camera = new THREE.PerspectiveCamera(35, 800 / 560, 0.01, 100);
camera.position.set(1.9, 3.0, 2.5);
camera.lookAt(0, -0.25, 0);
new GLTFLoader().load('terrain.glb', (gltf) => {
  scene.add(gltf.scene);
  renderer.render(scene, camera);
  const mesh = gltf.scene.getObjectByProperty('type', 'Mesh');
  window.done = { vertices: mesh.geometry.attributes.position.count, extras: gltf.asset.extras };
}, undefined, (e) => { window.failed = String(e); });
</script>`;

// A plain static server of the folder: the site's own server takes only the site's kinds of file.
function serveFolder(folder) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.glb': 'model/gltf-binary' };
  return new Promise((resolve) => {
    const server = http.createServer((req, res) => {
      const file = path.join(folder, decodeURIComponent(new URL(req.url, 'http://x').pathname));
      if (!file.startsWith(folder) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
        const index = path.join(folder, 'index.html');
        if (req.url !== '/') { res.writeHead(404); res.end(); return; }
        res.writeHead(200, { 'Content-Type': 'text/html' });
        res.end(fs.readFileSync(index));
        return;
      }
      res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
      res.end(fs.readFileSync(file));
    });
    server.listen(0, '127.0.0.1', () => resolve(server));
  });
}

(async () => {
  const site = fs.mkdtempSync(path.join(os.tmpdir(), 'glb-picture-'));
  fs.cpSync(path.join(three, 'build'), path.join(site, 'three/build'), { recursive: true });
  fs.cpSync(path.join(three, 'examples/jsm'), path.join(site, 'three/examples/jsm'), { recursive: true });
  fs.copyFileSync(glb, path.join(site, 'terrain.glb'));
  fs.writeFileSync(path.join(site, 'index.html'), PAGE);
  const server = await serveFolder(site);
  const session = await startBrowser({ site });
  try {
    const page = await session.browser.newPage();
    page.on('console', (m) => console.error('page: ' + m.text()));
    await page.goto(`http://127.0.0.1:${server.address().port}/`, { waitUntil: 'load' });
    await page.waitForFunction(() => window.done || window.failed, { timeout: 120000 });
    const failed = await page.evaluate(() => window.failed);
    if (failed) throw new Error(failed);
    console.log(JSON.stringify(await page.evaluate(() => window.done)));
    await (await page.$('canvas')).screenshot({ path: picture });
  } finally {
    server.close();
    await session.close();
    fs.rmSync(site, { recursive: true, force: true });
  }
})().catch((e) => {
  console.error('glb-picture: ' + e.message);
  process.exit(1);
});
