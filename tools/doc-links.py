#!/usr/bin/env python3
# Follows every image and page link of README.md and docs/*.md to the tree:
# a relative target (its #anchor dropped) that is no file or folder fails.
# Addresses with a scheme (https:, mailto:) are not followed.
import pathlib
import re
import sys

root = pathlib.Path(__file__).resolve().parent.parent
# [text](target) and ![alt](target), with an optional "title"; <img src="">.
LINK = re.compile(r'!?\[[^\]]*\]\(\s*<?([^)\s>]+)>?(?:\s+"[^"]*")?\s*\)'
                  r'|<img\s[^>]*src="([^"]+)"')
CODE = re.compile(r'```.*?```|`[^`\n]*`', re.S)


def blank(m):
    """Code, whose brackets are no links, as the lines it took."""
    return '\n' * m.group(0).count('\n')


missing = []
checked = 0
for doc in [root / 'README.md', *sorted((root / 'docs').glob('*.md'))]:
    text = CODE.sub(blank, doc.read_text(encoding='utf-8'))
    for m in LINK.finditer(text):
        target = m.group(1) or m.group(2)
        if re.match(r'[a-z][a-z0-9+.-]*:', target, re.I) or target[0] == '#':
            continue
        checked += 1
        if not (doc.parent / target.split('#')[0]).exists():
            line = text.count('\n', 0, m.start()) + 1
            missing.append(f'{doc.relative_to(root)}:{line}: {target}')
for m in missing:
    print(f'doc-links: no such file: {m}', file=sys.stderr)
if missing:
    sys.exit(1)
print(f'doc-links: {checked} links in README.md and docs/ lead to files')
