#!/usr/bin/env bash
# Checks that the C++ sources of a tree are written as its .clang-format says: clang-format in dry-run mode over
# each file, the files that differ named one a line. At the top of a git checkout the tracked sources are read,
# elsewhere every source below the folder.
#
#   bash scripts/check-format.sh [folder]     (the default folder is this checkout)
#
# Format a file before committing it with: clang-format-14 -i <file>
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

# The version Debian 12 carries: another version lays some constructs out otherwise.
format=clang-format-14
command -v "$format" >/dev/null || format=clang-format
if ! command -v "$format" >/dev/null; then
  echo "check-format: clang-format is not installed (bash scripts/install-deps.sh installs it)" >&2
  exit 2
fi

list=$(mktemp)
out=$(mktemp)
trap 'rm -f "$list" "$out"' EXIT
patterns=('*.cpp' '*.h' '*.hpp' '*.cc')
# A folder inside a checkout but not its top (a build folder's scratch tree) is read as a plain folder.
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
  git ls-files -z -- "${patterns[@]}" >"$list"
else
  # Hidden folders and build trees (a folder with a CMakeCache.txt) hold no source of the tree's own.
  find . -mindepth 1 -type d \( -name '.*' -o -exec test -e '{}/CMakeCache.txt' \; \) -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' \) -print0 | sed -z 's|^\./||' >"$list"
fi
count=$(tr -cd '\0' <"$list" | wc -c)
if [ "$count" -eq 0 ]; then
  echo "check-format: no C++ source in $root" >&2
  exit 2
fi

# A batch of files for each processor. A file clang-format cannot read or format is a fault of its own, told
# apart from one that only differs by what clang-format says of it.
export format
xargs -0 -P "$(nproc)" -n 40 sh -c '
  for f; do
    said=$("$format" --style=file --dry-run -Werror "$f" 2>&1 >/dev/null) && continue
    case $said in
      *clang-format-violations*) echo "differs $f" ;;
      *) echo "failed $f" ;;
    esac
  done' sh <"$list" >"$out"
mapfile -t faulty < <(sed -n 's/^differs //p' "$out" | sort)
mapfile -t failed < <(sed -n 's/^failed //p' "$out" | sort)
if [ ${#failed[@]} -gt 0 ]; then
  echo "check-format: clang-format could not read these files:" >&2
  printf '    %s\n' "${failed[@]}" >&2
  exit 2
fi
if [ ${#faulty[@]} -gt 0 ]; then
  echo "Not as .clang-format writes it (${#faulty[@]} of $count files; clang-format-14 -i <file> mends one):"
  printf '    %s\n' "${faulty[@]}"
  exit 1
fi
echo "check-format: $count files as .clang-format writes them"
