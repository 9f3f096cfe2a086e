#!/usr/bin/env python3
"""Refuses the names the language keeps for the compiler and its library in the tree's C++ sources.

Usage: check_reserved_names.py <folder>

A name that starts with an underscore and a capital letter, or that holds two underscores anywhere, belongs to the
implementation: a macro of the compiler or of the C library may take it tomorrow. Our parameters are written AName
and our members FName. Only names in the code count: the text of string and character literals and of comments is
left alone ("_INS" is a permission's suffix, not a name), and so is the end that a macro pastes onto a name
(Class##_OrmRegistration makes TContribuinte_OrmRegistration). The names of the compiler, the C library and POSIX
that the tree uses are allowed (SYSTEM below).

The files read are the C++ sources git knows in the folder (tracked, or new and not ignored); a folder that is no
git checkout is read whole, build trees and hidden folders left out. Each fault is printed as file:line: name, and
the exit status is 1 when there is one.
"""
import os
import re
import subprocess
import sys

EXTENSIONS = (".cpp", ".h", ".hpp", ".inc")

# The implementation's names the tree may use: predefined macros and attributes (__FILE__, __GNUC__,
# __attribute__), the compiler's built-ins and types, the C++ run-time's ABI, the C library's _Exit and _Pragma, and
# the feature and configuration macros of the C library and POSIX.
SYSTEM = re.compile(r"""^(?:
    __[A-Za-z0-9_]*__
  | __builtin_\w+ | __sync_\w+ | __atomic_\w+ | __cxa_\w+ | __int128 | __cplusplus | __has_include
  | __has_cpp_attribute | __has_builtin | __extension__ | __restrict | __func__
  | _Exit | _Pragma | _WIN32 | _WIN64 | _MSC_VER | _GNU_SOURCE | _DEFAULT_SOURCE | _XOPEN_SOURCE | _REENTRANT
  | _POSIX_C_SOURCE | _POSIX_SOURCE | _FILE_OFFSET_BITS | _LARGEFILE64_SOURCE | _TIME_BITS
  | _SC_\w+ | _PC_\w+ | _CS_\w+ | _IO[FLN]BF
)$""", re.X)

# The C++ tokens that matter here: literals and comments, whose text is skipped, and identifiers. A number is read
# whole so that its digit separators and suffixes (1'000, 0x1Fu) are neither a character literal nor a name.
TOKEN = re.compile(r"""
    (?P<raw>(?:u8|u|U|L)?R"(?P<delimiter>[^()\\\s"]{0,16})\(.*?\)(?P=delimiter)")
  | (?P<string>(?:u8|u|U|L)?"(?:[^"\\\n]|\\.)*")
  | (?P<number>\.?[0-9](?:[eEpP][+-]|'(?=[0-9A-Za-z])|[0-9A-Za-z_.])*)
  | (?P<char>(?:u8|u|U|L)?'(?:[^'\\\n]|\\.)*')
  | (?P<line_comment>//[^\n]*)
  | (?P<block_comment>/\*.*?\*/)
  | (?P<name>[A-Za-z_][A-Za-z0-9_]*)
""", re.X | re.S)

RESERVED = re.compile(r"^_[A-Z]|__")


def sources(folder):
    """The C++ sources of the folder, relative to it, sorted."""
    try:
        top = subprocess.run(["git", "-C", folder, "rev-parse", "--show-toplevel"], capture_output=True, text=True,
                             check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        top = ""
    if top and os.path.realpath(top) == os.path.realpath(folder):
        listed = subprocess.run(["git", "-C", folder, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                                capture_output=True, text=True, check=True).stdout.split("\0")
        files = [f for f in listed if f.endswith(EXTENSIONS) and os.path.isfile(os.path.join(folder, f))]
    else:
        files = []
        for path, folders, names in os.walk(folder):
            folders[:] = [d for d in folders
                          if not d.startswith(".") and not os.path.exists(os.path.join(path, d, "CMakeCache.txt"))]
            files += [os.path.relpath(os.path.join(path, n), folder) for n in names if n.endswith(EXTENSIONS)]
    return sorted(set(files))


def pasted(text, start):
    """Whether the name at start is the end a macro pastes onto another name (Class##_OrmRegistration)."""
    return text[max(0, start - 64):start].rstrip().endswith("##")


def faults_of(text):
    """The reserved names of one file's code, as (line, name)."""
    found = []
    for match in TOKEN.finditer(text):
        if match.lastgroup == "name":
            name = match.group()
            if RESERVED.search(name) and not SYSTEM.match(name) and not pasted(text, match.start()):
                found.append((text.count("\n", 0, match.start()) + 1, name))
    return found


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: check_reserved_names.py <folder>")
    folder = sys.argv[1]
    files = sources(folder)
    faults = []
    for relative in files:
        with open(os.path.join(folder, relative), encoding="utf-8", errors="replace") as source:
            faults += [f"{relative}:{line}: {name}" for line, name in faults_of(source.read())]
    if faults:
        print("Names the language reserves (_Name, a__b) in the code (cmake/tools/check_reserved_names.py): "
              "parameters are written AName, members FName:\n  " + "\n  ".join(faults))
        return 1
    print(f"{len(files)} C++ sources, no name the language reserves")
    return 0


if __name__ == "__main__":
    sys.exit(main())
