// Building the page's own markup from script: elements with attributes and
// text, never from HTML strings, so nothing read from an address or the
// viewer can become markup.

// A new `tag` element with the given attributes and, if given, its text.
export function el(tag, attrs = {}, text) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, v);
  if (text !== undefined) e.textContent = text;
  return e;
}
