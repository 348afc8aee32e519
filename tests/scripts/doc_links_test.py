#!/usr/bin/env python3
"""Every relative link of the tree's Markdown files leads somewhere: to a file or directory that
exists, and where it names a section (#anchor), to a heading of that Markdown file whose anchor,
as the web pages of a repository make it, is that name. Links to other sites are not followed.

    doc_links_test.py SOURCE_DIR
"""

import os
import re
import sys

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
CODE_SPAN = re.compile(r"`[^`]*`")
HEADING = re.compile(r"^#{1,6}\s+(.*?)\s*#*\s*$")


def prose_lines(path):
    """The lines of a Markdown file outside code blocks (fenced, or indented by four spaces after
    an empty line), each with its line number."""
    fenced = False
    indented = False
    previous_empty = True
    with open(path, encoding="utf-8") as file:
        for number, line in enumerate(file, 1):
            line = line.rstrip("\n")
            if line.lstrip().startswith("```"):
                fenced = not fenced
                continue
            if line.startswith("    ") and (previous_empty or indented):
                indented = True
            elif line.strip():
                indented = False
            previous_empty = not line.strip()
            if not fenced and not indented:
                yield number, line


def anchor(heading):
    """The anchor of a heading's text: lower case, its code marks and punctuation dropped (a
    hyphen and an underscore kept), each space a hyphen."""
    text = heading.lower().replace("`", "")
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    """Every anchor of a Markdown file; a second heading of the same text gets -1, and so on."""
    seen = {}
    found = set()
    for _, line in prose_lines(path):
        match = HEADING.match(line)
        if not match:
            continue
        name = anchor(match.group(1))
        count = seen.get(name, 0)
        seen[name] = count + 1
        found.add(name if count == 0 else f"{name}-{count}")
    return found


def markdown_files(root):
    for directory, subdirectories, files in os.walk(root):
        subdirectories[:] = sorted(
            d for d in subdirectories if not d.startswith((".", "build")) and d != "corpus"
        )
        for name in sorted(files):
            if name.endswith(".md"):
                yield os.path.join(directory, name)


def broken_links(path):
    for number, line in prose_lines(path):
        for target in LINK.findall(CODE_SPAN.sub("", line)):
            if re.match(r"^[a-z]+:", target):
                continue
            file_part, _, section = target.partition("#")
            linked = os.path.normpath(os.path.join(os.path.dirname(path), file_part)) if file_part else path
            if not os.path.exists(linked):
                yield number, target, "no such file"
            elif section and linked.endswith(".md") and section not in anchors(linked):
                yield number, target, "no such section"


def main():
    root = sys.argv[1]
    failures = 0
    files = 0
    for path in markdown_files(root):
        files += 1
        for number, target, why in broken_links(path):
            print(f"FAIL: {os.path.relpath(path, root)}:{number}: {target}: {why}", file=sys.stderr)
            failures += 1
    if files == 0:
        print(f"FAIL: no Markdown file under {root}", file=sys.stderr)
        return 1
    if failures:
        return 1
    print(f"doc links: every relative link of the {files} Markdown files leads somewhere")
    return 0


if __name__ == "__main__":
    sys.exit(main())
