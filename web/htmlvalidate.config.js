// html-validate's rules for the page, as served (web/page/index.html, run by
// tools/style.sh) and as its scripts leave it (a11y.test.js): the
// recommended preset, with each change from it decided here.
'use strict';
module.exports = {
  extends: ['html-validate:recommended'],
  rules: {
    // ARIA lets any element whose role takes a name be named by aria-label:
    // the colour legend's list is named "Height colours", which it shows no
    // heading for.
    'aria-label-misuse': ['error', { allowAnyNamable: true }],
  },
};
