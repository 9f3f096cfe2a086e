#!/usr/bin/env python3
"""Refuses two breaches of the house style in the tree's C++ sources.

Usage: check_house_style.py <folder>

- Every source and header opens with the one line that says what it is for: its first line is a // comment.
  A reader who opens a file learns what it holds before the includes; a file that opens on code says nothing.
- The program raises exceptions of its own classes (Platform::Rtl::Exception and its descendants), which carry the
  system's messages and which the handlers above tell apart by class; a `throw std::...` in the program's code
  reaches them as a bare library error. Tests, test support (tests/, testing/, shelltests/), benchmarks and
  fuzz targets are not the program and may throw what they like. Only code counts: the text of literals and of
  comments is left alone ("throw std::runtime_error" in a comment), and so is rethrowing what was caught.

The files read are those check_reserved_names.py reads (the C++ sources git knows in the folder, or the whole
folder when it is no git checkout). Each fault is printed as file:line: what, and the exit status is 1 when there
is one.
"""
import os
import re
import sys

from check_reserved_names import TOKEN, sources

# The folders of what is not the program: the modules' tests and test support, the benchmarks, the fuzz targets.
NOT_THE_PROGRAM = re.compile(r"(^|/)([A-Za-z_]*tests|testing)/|^(bench|fuzz)/")

# After a "throw": a name of the standard library (std::move and std::forward hand on an object, they name none).
STANDARD_THROWN = re.compile(r"\s*(?:::\s*)?std\s*::\s*(?!move\b|forward\b)([A-Za-z_][A-Za-z0-9_:]*)")


def first_line_fault(text):
    """Whether the file does not open with a // comment."""
    return not text.startswith("//")


def standard_throws(text):
    """The standard exceptions the file's code throws, as (line, name)."""
    found = []
    for match in TOKEN.finditer(text):
        if match.lastgroup == "name" and match.group() == "throw":
            thrown = STANDARD_THROWN.match(text, match.end())
            if thrown:
                found.append((text.count("\n", 0, match.start()) + 1, "std::" + thrown.group(1)))
    return found


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: check_house_style.py <folder>")
    folder = sys.argv[1]
    files = sources(folder)
    first_lines = []
    throws = []
    for relative in files:
        with open(os.path.join(folder, relative), encoding="utf-8", errors="replace") as source:
            text = source.read()
        if first_line_fault(text):
            first_lines.append(f"{relative}:1: {text.splitlines()[0] if text else '(empty)'}")
        if not NOT_THE_PROGRAM.search(relative):
            throws += [f"{relative}:{line}: throw {name}" for line, name in standard_throws(text)]
    if first_lines:
        print("A file that does not open with the line that says what it is for (docs/RULES.md, \"House style\"): "
              "write it as its first line, a // comment:\n  " + "\n  ".join(first_lines))
    if throws:
        print("A standard exception thrown by the program (docs/RULES.md, \"House style\"): raise one of the "
              "system's own classes (Platform.Rtl.Exceptions.h and its descendants):\n  " + "\n  ".join(throws))
    if first_lines or throws:
        return 1
    print(f"{len(files)} C++ sources, each opening with its line, no standard exception thrown by the program")
    return 0


if __name__ == "__main__":
    sys.exit(main())
