// One link grammar: a few hundred generated and hostile addresses read by the
// page (its wasm, through viewer.js) and by terrain-export --link, which must
// open and refuse the same ones for the same reason; then some of them opened
// for real, the page showing what terrain-export exports.
'use strict';
const { test } = require('./browser.js');
const assert = require('node:assert');
const { spawnSync } = require('child_process');
const { startBrowser, openPage, seededRandom, terrainExport } = require('./browser.js');


// The command line's reading: { ok, stats } or { ok: false, reason }.
function cli(tool, address) {
  const r = spawnSync(tool, ['--link', address, '--stats'], { encoding: 'utf8' });
  if (r.status === 0) return { ok: true, stats: JSON.parse(r.stdout) };
  const m = /^terrain-export: (.*)$/m.exec(r.stderr);
  return { ok: false, status: r.status, reason: m ? m[1] : r.stderr };
}

// Values each field may take: the page's own, their neighbours, and hostile ones.
const VALUES = {
  seed: ['0', '1', '1767225600', '4294967295', '4294967296', '01', '0042', '-1', '-0', '+1', '1e3', '0x10', '1.0',
         '', ' 1', '%31', '1%00', '1%0', '12ab', '99999999999'],
  rng: ['0', '17', '4294967295', '4294967296', '007', 'x', '', '%34%32'],
  level: ['1', '3', '6', '0', '7', '03', '3.0', '', '%36'],
  h: ['0.6', '0.73', '0.20000003', '0.2', '0.60000002', '0.600000024', '0.4', '0.40000004', '0.8', '1', '1.0',
      '1.2', '1.4000001', '1.6000001', '1.8000002', '1.8', '0.7', '0.70', '0.05', '1.25', '0.19', '1.81', '1.80',
      '0.725', '0.2000001', '.6', '6e-1', '0.6000000238', '2', '', '0x1', 'NaN', '0.1234567891'],
  mountain: ['0', '1', '2', '01', '', 'true'],
  colours: ['0', '1', '-0', '1 '],
  view: ['30,60,0,-11', '0,0,0,-6', '-357,357,-0,-16', '3,-6,9,-8.5', '30%2C60%2C0%2C-11.5', '30,60,0,-06.5', '30,60,0,-06', '-0,60,0,-11', '30,60,0,-11.0',
         '30,60,0,-1.15e1', '0x1e,60,0,-11',
         '31,60,0,-11', '30,60,0,-5', '30,60,0,-11.25', '30,60,0', '+3,0,0,-11', '360,0,0,-11', '30,60,0,-16.0',
         '30,60,0,-17', ''],
  pointer: ['0,0', '10,-4', '-2147483647,2147483647', '2147483648,0', '-0,0', '0,-0', '+1,2', '1,2e0', '1', '1,2,3',
            '01,2', ''],
  keys: ['', '6', '4umc2ddd5', '66cmuudd', '6x', '<img>', '6+c', '%36c', 'Q'],
};

function pick(rnd, list) {
  return list[Math.floor(rnd() * list.length)];
}

// A short or long link, mostly well formed, with now and then a field dropped,
// doubled, unknown, bare, or out of its form.
function address(rnd) {
  const short = rnd() < 0.6;
  const names = short ? ['seed', 'rng', 'level', 'h', 'mountain', 'colours', 'view', 'pointer']
                      : ['seed', 'keys', 'view'];
  const parts = [];
  for (const name of names) {
    const r = rnd();
    if (r < 0.06) continue;
    const good = VALUES[name][Math.floor(rnd() * Math.min(4, VALUES[name].length))];
    const value = rnd() < 0.8 ? good : pick(rnd, VALUES[name]);
    parts.push(r < 0.08 ? name : `${name}=${value}`);
    if (rnd() < 0.02) parts.push(`${name}=${value}`);
  }
  if (rnd() < 0.1) parts.splice(Math.floor(rnd() * parts.length), 0, 'utm_source=x', '');
  if (rnd() < 0.05) parts.push(short ? 'keys=6' : 'level=3');
  const fragment = rnd() < 0.05 ? '#h=9' : '';
  return '?' + parts.join('&') + fragment;
}

test('page and command line read a few hundred addresses alike', { timeout: 240000 }, async () => {
  const tool = terrainExport();
  const rnd = seededRandom(2024);
  // The fragment cut first, as a browser cuts it, and each fault of its own.
  const addresses = ['?seed=1&keys=' + '6'.repeat(20000), '?seed=1&keys=' + '6'.repeat(20001), '?seed=%',
                     'http://h/#top?seed=5&keys=6', '/#?seed=1', '?seed=5#&keys=x', '?seed=5&keys=6#x?seed=7&keys=Q',
                     'a#b?seed=5&rng=1&level=1&h=0.600&mountain=1&colours=0', '?seed=1&keys=zz%00%FF',
                     '?seed=1&keys=6%4', '?seed=1&keys=6%FF', '?seed=1&rng=1e3&level=1&h=0.6&mountain=1&colours=0',
                     '?seed=1&rng=1&level=1&h=0.6&mountain=-0&colours=0'];
  while (addresses.length < 400) addresses.push(address(rnd));
  const session = await startBrowser();
  try {
    const page = await openPage(session, '?seed=1');
    const readings = await page.evaluate(async (list) => {
      const { viewer } = await import('./viewer.js');
      return list.map((a) => viewer.parseLink(a));
    }, addresses);
    let opened = 0;
    for (let k = 0; k < addresses.length; k++) {
      const a = addresses[k], p = readings[k], c = cli(tool, a);
      const label = a.length > 120 ? a.slice(0, 120) + '…' : a;
      if (!c.ok) {
        assert.strictEqual(c.status, 2, label);
        // No link at all: the page starts anew without a word, terrain-export says there is none.
        if (p.status === 1 && c.reason.includes("no '?seed=...' part")) continue;
        assert.strictEqual(p.status, -1, `${label}: the page opens what terrain-export refuses (${c.reason})`);
        assert.strictEqual(p.problem, c.reason, label);
        continue;
      }
      opened++;
      assert.strictEqual(p.status, 0, `${label}: the page refuses what terrain-export opens (${p.problem})`);
      assert.strictEqual(p.request.seed, c.stats.seed, label);
      if (p.request.shortForm) {
        assert.deepStrictEqual([p.request.rng, p.request.level, p.request.h, p.request.mountain],
                               [c.stats.rng, c.stats.level, Math.fround(c.stats.h), c.stats.mountain ? 1 : 0],
                               label);
      }
    }
    // The table holds both kinds in number.
    assert.ok(opened > 60 && opened < addresses.length - 60, `${opened} of ${addresses.length} opened`);
  } finally {
    await session.close();
  }
});

test('a link the command line exports opens on the same terrain; one it refuses is refused alike', { timeout: 120000 }, async () => {
  const tool = terrainExport();
  const cases = [
    '?seed=9&rng=4000000000&level=5&h=1.4000001&mountain=0&colours=1&view=30%2C60%2C-3%2C-11.5&pointer=10,-4',
    '?seed=5&rng=17&level=4&h=0.20000003&mountain=1&colours=0',
    '?seed=77&keys=4mu&view=0,0,0,-6',
    '?seed=3&keys=6uuuuuuuuuu',
    '?seed=5&rng=17&level=4&h=0.2&mountain=1&colours=0',
    '?seed=5&rng=17&level=4&h=0.73&mountain=1&colours=0',
    '?seed=5&rng=17&level=4&h=0.70&mountain=1&colours=0',
    '?seed=05&keys=6',
    '?seed=1&keys=6&keys=5',
    '?seed=1&rng=2&level=3&h=0.6&mountain=1&colours=0&keys=6',
  ];
  const session = await startBrowser();
  try {
    for (const query of cases) {
      const c = cli(tool, query);
      const page = await openPage(session, query);
      const s = await page.evaluate(() => window.terrainPage.state());
      const failed = await page.$eval('#failed', (e) => (e.hidden ? '' : e.textContent));
      if (c.ok) {
        assert.strictEqual(failed, '', query);
        assert.deepStrictEqual([s.seed, s.rng, s.level, s.h, s.mountain],
                               [c.stats.seed, c.stats.rng, c.stats.level, Math.fround(c.stats.h), c.stats.mountain ? 1 : 0],
                               query);
      } else {
        assert.ok(failed.includes(c.reason), `${query}: the page says ${JSON.stringify(failed)}`);
        assert.deepStrictEqual([s.level, s.h, s.mountain], [1, Math.fround(0.6), 1], query);
      }
      await page.close();
    }
  } finally {
    await session.close();
  }
});
