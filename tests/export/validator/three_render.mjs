// The colours a browser viewer shows for .glb files: three.js's GLTFLoader in
// Debian's headless chromium (WebGL on SwiftShader), each mesh drawn unlit
// (MeshBasicMaterial with the file's base colour and vertex colours, output in
// sRGB), seen from straight above the +Y-up mesh, no antialiasing, on a magenta
// background. Prints one JSON line per file: { path, colours: { "r,g,b": pixels } }.
import { readFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = dirname(fileURLToPath(import.meta.url));
const three = join(here, 'node_modules/three');
const SIDE = 256;  // pixels: 4 a cell at the viewer's finest lattice

const PAGE = `<!doctype html><meta charset="utf-8"><title>glb colours</title>
<script type="importmap">{"imports":{"three":"/three/build/three.module.js","three/addons/":"/three/examples/jsm/"}}</script>
<script type="module">
import * as THREE from 'three';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';
window.colours = async (url) => {
  const gltf = await new GLTFLoader().loadAsync(url);
  const renderer = new THREE.WebGLRenderer({ antialias: false, preserveDrawingBuffer: true });
  renderer.setSize(${SIDE}, ${SIDE});
  const scene = new THREE.Scene();
  scene.background = new THREE.Color().setRGB(1, 0, 1, THREE.SRGBColorSpace);
  gltf.scene.traverse((o) => {
    if (!o.isMesh) return;
    const m = o.material;
    o.material = new THREE.MeshBasicMaterial({ color: m.color, vertexColors: m.vertexColors, side: m.side });
  });
  scene.add(gltf.scene);
  // Straight down on x, z in -1..1, a little inside the edges.
  const camera = new THREE.OrthographicCamera(-0.99, 0.99, 0.99, -0.99, 0.1, 100);
  camera.position.set(0, 50, 0);
  camera.up.set(0, 0, -1);
  camera.lookAt(0, 0, 0);
  renderer.render(scene, camera);
  const flat = document.createElement('canvas');
  flat.width = flat.height = ${SIDE};
  const context = flat.getContext('2d');
  context.drawImage(renderer.domElement, 0, 0);
  const data = context.getImageData(0, 0, ${SIDE}, ${SIDE}).data;
  const counts = {};
  for (let k = 0; k < data.length; k += 4) {
    const key = data[k] + ',' + data[k + 1] + ',' + data[k + 2];
    counts[key] = (counts[key] || 0) + 1;
  }
  renderer.dispose();
  return counts;
};
window.ready = true;
</script>`;

function chromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser']).toString().trim();
}

const paths = process.argv.slice(2);
const profile = mkdtempSync(join(tmpdir(), 'three-render-'));
const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
              '--disable-background-networking', '--disable-component-update', '--force-device-scale-factor=1'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: chromium(), args, headless: true, userDataDir: profile });
try {
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.error('page: ' + e));
  await page.setRequestInterception(true);
  // The page, three.js and the files, served from here without a server.
  page.on('request', (request) => {
    const url = new URL(request.url());
    const types = { '.js': 'text/javascript', '.glb': 'model/gltf-binary' };
    try {
      if (url.pathname === '/') {
        request.respond({ contentType: 'text/html', body: PAGE });
      } else if (url.pathname.startsWith('/three/')) {
        request.respond({ contentType: types['.js'], body: readFileSync(join(three, url.pathname.slice(7))) });
      } else if (url.pathname.startsWith('/file/')) {
        request.respond({ contentType: types['.glb'], body: readFileSync(paths[Number(url.pathname.slice(6))]) });
      } else {
        request.respond({ status: 404, body: '' });
      }
    } catch (e) {
      request.respond({ status: 404, body: String(e) });
    }
  });
  await page.goto('http://glb.test/', { waitUntil: 'load' });
  await page.waitForFunction(() => window.ready, { timeout: 60000 });
  for (const [k, path] of paths.entries()) {
    const colours = await page.evaluate((url) => window.colours(url), `/file/${k}`);
    console.log(JSON.stringify({ path, colours }));
  }
} finally {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
}
