#!/usr/bin/env bash
# Checks the tree's style: every C++ file as .clang-format lays it out,
# ESLint's rules (web/eslint.config.js, pinned in web/package.json) on the
# page, the server, the emscripten libraries and the browser tests,
# html-validate's on the page's HTML, and every link of the docs to a file.
# Usage: tools/style.sh [--fix]   (--fix rewrites the files instead)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
command -v clang-format >/dev/null 2>&1 || tools/deps.sh clang-format
command -v npm >/dev/null 2>&1 || tools/deps.sh npm
if [ ! -d web/node_modules/eslint ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
    (cd web && npm ci --no-audit --no-fund) >/dev/null
fi

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --fix ]; then
    clang-format -i "${sources[@]}"
    (cd web && npx eslint --fix .)
    exit 0
fi
status=0
log=$(mktemp)
if ! clang-format --dry-run --Werror "${sources[@]}" 2>"$log"; then
    grep -m 20 'error:' "$log" >&2 || true
    echo "style: C++ not as .clang-format lays it out; tools/style.sh --fix rewrites it" >&2
    status=1
fi
rm -f "$log"
if ! (cd web && npx eslint .); then
    echo "style: ESLint found the problems above" >&2
    status=1
fi

# html-validate (pinned in web/package.json, rules in web/htmlvalidate.config.js)
# on the page as served; a11y.test.js checks it again as its scripts leave it.
if ! (cd web && npx html-validate --config htmlvalidate.config.js page/index.html); then
    echo "style: html-validate found the problems above in web/page/index.html" >&2
    status=1
fi

# Every image and page link of README.md and docs/ leads to a file.
python3 tools/doc-links.py || status=1
[ "$status" -eq 0 ] && echo "style: C++ formatted, page and server code lint-clean, the page valid HTML"
exit "$status"
