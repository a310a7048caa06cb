// Writes a built site's service worker, SITE/sw.js, from the template
// web/page/sw.js: every other file of the site with a digest of its bytes,
// and a version that changes whenever any of their names or bytes (or the
// template) change.
// Usage: node stamp-sw.js SITE [TEMPLATE]   (run after everything else is built)
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

const OUT = 'sw.js';

// Every regular file under `dir`, as '/'-separated names relative to it, sorted
// by code unit so the version does not depend on the file system's order.
// Hidden names (.git, editors' files) are not part of a site.
function filesOf(dir, prefix = '') {
  const names = [];
  for (const entry of fs.readdirSync(path.join(dir, prefix), { withFileTypes: true })) {
    if (entry.name.startsWith('.')) continue;
    const name = prefix ? `${prefix}/${entry.name}` : entry.name;
    if (entry.isDirectory()) names.push(...filesOf(dir, name));
    else if (entry.isFile()) names.push(name);
  }
  return names.sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}

// The stamped worker's text for `site` with `template`'s text.
function stamp(site, template) {
  const names = filesOf(site).filter((n) => n !== OUT);
  if (!names.includes('index.html')) throw new Error(`${site} has no index.html`);
  // Each name and its length-prefixed bytes, so no two different sites can
  // hash the same stream; the template too, so a changed worker also gets
  // its own cache.
  const hash = crypto.createHash('sha256');
  const field = (buf) => {
    const len = Buffer.alloc(8);
    len.writeBigUInt64BE(BigInt(buf.length));
    hash.update(len);
    hash.update(buf);
  };
  field(Buffer.from(template, 'utf8'));
  for (const name of names) {
    field(Buffer.from(name, 'utf8'));
    field(fs.readFileSync(path.join(site, name)));
  }
  // 64 bits of the digest: a cache name, not a security boundary.
  const version = hash.digest('hex').slice(0, 16);
  // Each file with the start of its SHA-256, which the worker checks the
  // bytes it caches against; './' is how the site's own address (a link to
  // a view) is asked for: index.html's bytes.
  const digest = (name) => crypto.createHash('sha256').update(fs.readFileSync(path.join(site, name)))
    .digest('hex').slice(0, 32);
  const files = { './': digest('index.html') };
  for (const name of names) files[name] = digest(name);
  for (const marker of ["'__VERSION__'", '__FILES__']) {
    if (template.split(marker).length !== 2) throw new Error(`the template must hold ${marker} once`);
  }
  return {
    version, files,
    // Functions as replacements: a '$' in a name is then only a '$'.
    text: template.replace("'__VERSION__'", () => JSON.stringify(version))
      .replace('__FILES__', () => JSON.stringify(files)),
  };
}

module.exports = { stamp, filesOf };

if (require.main === module) {
  const site = process.argv[2];
  const templatePath = process.argv[3] || path.join(__dirname, '../page/sw.js');
  if (!site || process.argv.length > 4 || !fs.existsSync(path.join(site, 'index.html'))) {
    process.stderr.write('usage: node stamp-sw.js SITE [TEMPLATE]: SITE must hold index.html\n');
    process.exit(2);
  }
  try {
    const { version, files, text } = stamp(site, fs.readFileSync(templatePath, 'utf8'));
    const out = path.join(site, OUT);
    // Unchanged bytes keep their time stamp, so an unchanged build stays unchanged.
    if (!fs.existsSync(out) || fs.readFileSync(out, 'utf8') !== text) fs.writeFileSync(out, text);
    process.stdout.write(`stamp-sw: ${out}: version ${version}, ${Object.keys(files).length - 1} files\n`);
  } catch (e) {
    process.stderr.write(`stamp-sw: ${e.message}\n`);
    process.exit(1);
  }
}
