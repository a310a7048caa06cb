// html-validate's rules for the page as its scripts leave it, serialised from
// the browser's DOM (a11y.test.js): the rules for the page as served, less
// three that judge the serialiser or the CSSOM rather than the markup.
'use strict';
const served = require('./htmlvalidate.config.js');
module.exports = {
  ...served,
  rules: {
    ...served.rules,
    // The DOM's serialiser writes every attribute set to "" as hidden="",
    // required="", crossorigin="": the form it always writes, which
    // index.html does not use.
    'attribute-boolean-style': 'off',
    'attribute-empty-style': 'off',
    // Scripts place the plots' labels and size the canvas, the plot frames
    // and the comparison's grid through element.style (the CSSOM, which the
    // server's Content-Security-Policy allows), measured at run time; the
    // serialiser writes these as style attributes.
    'no-inline-style': 'off',
  },
};
