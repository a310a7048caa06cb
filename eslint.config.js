// ESLint's root is the tree, so that it reaches every JS file: web/'s rules
// (web/eslint.config.js, with ESLint pinned in web/package.json) inside web/
// as they are written there, and the scripts outside web/ with the same rules.
'use strict';
const path = require('path');
const web = require('./web/eslint.config.js');
const globals = require(require.resolve('globals', { paths: [path.join(__dirname, 'web')] }));

module.exports = [
  // web/'s objects that name files keep their patterns, relative to web/; the
  // others (the recommended set, the rule options) hold for every file.
  ...web.map((config) => (config.files || config.ignores ? { ...config, basePath: 'web' } : config)),
  {
    // Run by node; the functions that tools/glb-picture.js hands to chromium run in the page.
    files: ['eslint.config.js', 'tools/**/*.js'],
    languageOptions: { sourceType: 'commonjs', globals: { ...globals.node, ...globals.browser } },
  },
  {
    // The glb checkers of terrain-export's tests, ES modules run by node.
    files: ['tests/export/validator/*.mjs'],
    languageOptions: { sourceType: 'module', globals: globals.node },
  },
  {
    // three_render.mjs hands functions to chromium, which run in the page.
    files: ['tests/export/validator/three_render.mjs'],
    languageOptions: { sourceType: 'module', globals: { ...globals.node, ...globals.browser } },
  },
];
