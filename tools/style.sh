#!/usr/bin/env bash
# Checks the tree's style: every C++ file as .clang-format lays it out,
# ESLint's rules (eslint.config.js, pinned in web/package.json) on every JS
# file, shellcheck on every shell script, flake8 on every Python file, every
# text file as .editorconfig says, html-validate's on the page's HTML, and
# every link of the docs to a file.
# Usage: tools/style.sh [--fix]   (--fix rewrites the C++ and JS instead)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
command -v clang-format >/dev/null 2>&1 || tools/deps.sh clang-format
command -v npm >/dev/null 2>&1 || tools/deps.sh npm
command -v shellcheck >/dev/null 2>&1 || tools/deps.sh shellcheck
command -v flake8 >/dev/null 2>&1 || tools/deps.sh flake8
/usr/bin/python3 -c 'import editorconfig' 2>/dev/null || tools/deps.sh python3-editorconfig
if [ ! -d web/node_modules/eslint ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
    (cd web && npm ci --no-audit --no-fund) >/dev/null
fi

# scripts NAME-PATTERN INTERPRETERS: the tracked files named so, or whose #!
# line runs one of INTERPRETERS (an extended regex).
scripts() {
    git ls-files | while read -r file; do
        [ -f "$file" ] || continue
        if [[ $file =~ $1 ]] || head -n 1 "$file" | grep -qE "^#!.*[/ ]($2)( |\$)"; then
            echo "$file"
        fi
    done
}
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
mapfile -t javascript < <(git ls-files '*.js' '*.mjs' '*.cjs')
mapfile -t shell < <(scripts '\.sh$' 'sh|bash')
mapfile -t python < <(scripts '\.py$' 'python3?')
eslint=(web/node_modules/.bin/eslint)
if [ "${1:-}" = --fix ]; then
    clang-format -i "${sources[@]}"
    "${eslint[@]}" --fix "${javascript[@]}"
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
if ! "${eslint[@]}" "${javascript[@]}"; then
    echo "style: ESLint found the problems above" >&2
    status=1
fi
# Their settings are .shellcheckrc's and .flake8's.
if ! shellcheck "${shell[@]}"; then
    echo "style: shellcheck found the problems above" >&2
    status=1
fi
if ! flake8 "${python[@]}"; then
    echo "style: flake8 found the problems above" >&2
    status=1
fi
mapfile -t tracked < <(git ls-files)
if ! /usr/bin/python3 tools/editorconfig-check.py "${tracked[@]}"; then
    echo "style: files not as .editorconfig says" >&2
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
[ "$status" -eq 0 ] && echo "style: C++ formatted; JS, shell and Python lint-clean; text as .editorconfig says; the page valid HTML; the docs' links whole"
exit "$status"
