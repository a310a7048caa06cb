// Writes the built site's index.html from the page's: before its start
// module, a preload of the wasm and a modulepreload of
// every module the start module imports statically (its whole graph), so
// that the browser asks for all the first frame needs at once, from the page.
// Usage: node preload.js INDEX_HTML OUT_HTML   (the modules are read beside
// OUT_HTML, in the built site, which also holds the generated contract.js)
'use strict';
const fs = require('fs');
const path = require('path');

const START = '<script type="module" src="main.js" blocking="render"></script>';
// Fetched by script, not imported: the wasm, which boot.js compiles
// (credentials as its fetch sends them).
const FETCHED = [
  '<link rel="preload" href="terrain-viewer.wasm" as="fetch" crossorigin>',
];

// The './name.js' modules `text` imports statically (not import() calls).
function importsOf(text) {
  const out = [];
  const re = /^\s*(?:import|export)\s+(?:[^'";]*?\s+from\s+)?'(\.\/[^']+)'/gm;
  for (let m; (m = re.exec(text)) !== null;) out.push(m[1].slice(2));
  return out;
}

// Every module `name` needs, depth first, each once, without `name` itself.
function graphOf(dir, name, seen = new Set([name])) {
  const out = [];
  for (const dep of importsOf(fs.readFileSync(path.join(dir, name), 'utf8'))) {
    if (seen.has(dep)) continue;
    seen.add(dep);
    out.push(dep, ...graphOf(dir, dep, seen));
  }
  return out;
}

function write(page, out) {
  const dir = path.dirname(out);
  const html = fs.readFileSync(page, 'utf8');
  if (html.split(START).length !== 2) throw new Error(`index.html must hold ${START} once`);
  const links = [...FETCHED, ...graphOf(dir, 'main.js').map((m) => `<link rel="modulepreload" href="${m}">`)];
  const text = html.replace(START, () => links.join('\n') + '\n' + START);
  if (!fs.existsSync(out) || fs.readFileSync(out, 'utf8') !== text) fs.writeFileSync(out, text);
  return links.length;
}

if (require.main === module) {
  if (process.argv.length !== 4) {
    process.stderr.write('usage: node preload.js INDEX_HTML OUT_HTML\n');
    process.exit(2);
  }
  try {
    const n = write(process.argv[2], process.argv[3]);
    process.stdout.write(`preload: ${process.argv[3]}: ${n} links\n`);
  } catch (e) {
    process.stderr.write(`preload: ${e.message}\n`);
    process.exit(1);
  }
}
