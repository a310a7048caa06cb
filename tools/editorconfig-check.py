#!/usr/bin/python3
# Checks text files against the .editorconfig rules that apply to each
# (Debian's python3-editorconfig resolves them): charset, end_of_line,
# insert_final_newline, trim_trailing_whitespace and indent_style.
# Usage: tools/editorconfig-check.py FILE...; prints FILE:LINE: PROBLEM, exit 1 if any.
import os
import sys

import editorconfig

# In place of npm's editorconfig-checker, whose wrapper downloads its program
# on the first run, which a machine with only the package registries cannot.
# indent_size is not checked: clang-format and ESLint own the indentation, and
# their continuation lines align with an open bracket, not to a multiple.

MAX_PER_FILE = 5  # problems printed per file; the rest are counted


def problems(path, rules):
    with open(path, "rb") as f:
        data = f.read()
    if b"\0" in data[:8192]:
        return  # binary: a picture, a font, a fuzz input
    if rules.get("charset") == "utf-8":
        if data.startswith(b"\xef\xbb\xbf"):
            yield 1, "starts with a byte-order mark (charset utf-8 has none)"
        try:
            data.decode("utf-8")
        except UnicodeDecodeError as e:
            yield data.count(b"\n", 0, e.start) + 1, "not UTF-8"
            return
    if data and rules.get("insert_final_newline") == "true" and not data.endswith(b"\n"):
        yield data.count(b"\n") + 1, "no newline at the end"
    lf = rules.get("end_of_line") == "lf"
    trim = rules.get("trim_trailing_whitespace") == "true"
    style = rules.get("indent_style")
    for number, line in enumerate(data.split(b"\n"), 1):
        if lf and line.endswith(b"\r"):
            yield number, "CR LF line end (end_of_line lf)"
        body = line.rstrip(b"\r")
        if trim and body != body.rstrip(b" \t"):
            yield number, "trailing whitespace"
        indent = body[: len(body) - len(body.lstrip(b" \t"))]
        if style == "space" and b"\t" in indent:
            yield number, "indented with a tab (indent_style space)"
        if style == "tab" and indent.startswith(b" "):
            yield number, "indented with spaces (indent_style tab)"


def main(paths):
    bad = 0
    for path in paths:
        rules = editorconfig.get_properties(os.path.abspath(path))
        found = list(problems(path, rules))
        for number, what in found[:MAX_PER_FILE]:
            print(f"{path}:{number}: {what}")
        if len(found) > MAX_PER_FILE:
            print(f"{path}: {len(found) - MAX_PER_FILE} more")
        bad += bool(found)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
