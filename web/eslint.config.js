// Lint rules for the page, its service worker, the local server, the
// emscripten libraries and the browser tests: ESLint's recommended set,
// each file with the globals of where it runs. ./test.sh style runs it.
'use strict';
const js = require('@eslint/js');
const globals = require('globals');

module.exports = [
  { ignores: ['node_modules/**'] },
  js.configs.recommended,
  {
    files: ['page/**/*.js'],
    languageOptions: { sourceType: 'module', globals: globals.browser },
  },
  {
    files: ['page/sw.js'],
    // __VERSION__ and __FILES__ are stamped over the template at build time.
    languageOptions: { sourceType: 'script', globals: { ...globals.serviceworker, __FILES__: 'readonly' } },
  },
  {
    files: ['page/boot.js'],
    languageOptions: { sourceType: 'script', globals: globals.browser },
  },
  {
    // emscripten --js-library files: run inside the runtime's own scope.
    files: ['page/page_lib.js', 'gl/webgl.js'],
    languageOptions: {
      sourceType: 'script',
      globals: { ...globals.browser, mergeInto: 'readonly', LibraryManager: 'readonly', Module: 'readonly',
                 UTF8ToString: 'readonly', HEAPU8: 'readonly' },
    },
  },
  {
    files: ['serve.js', 'tests/**/*.js', 'tools/**/*.js', 'eslint.config.js', 'htmlvalidate.config.js', 'htmlvalidate-dom.config.js'],
    // Tests also hold functions that run in the page, where the runtime's Module and heaps are globals.
    languageOptions: { sourceType: 'commonjs',
                       globals: { ...globals.node, ...globals.browser, Module: 'readonly', HEAP8: 'readonly' } },
  },
  {
    rules: {
      'no-unused-vars': ['error', { args: 'after-used', caughtErrors: 'none' }],
    },
  },
];
