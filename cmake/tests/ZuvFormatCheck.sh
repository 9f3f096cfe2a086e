#!/usr/bin/env bash
# scripts/check-format.sh on a small tree of its own: with one file laid out otherwise than .clang-format says,
# it fails naming that file alone; once clang-format has written the file, it passes.
#
#   bash ZuvFormatCheck.sh <source folder> <work folder>
set -euo pipefail
source_dir=$1
work=$(mktemp -d "$2/format.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$source_dir/.clang-format" "$work/"
mkdir -p "$work/tax/dam"
cat >"$work/tax/dam/Bom.cpp" <<'CPP'
#include "Bom.h"

int Soma(int AValor, int AOutro) {
    if (AValor > 0) {
        return AValor + AOutro;
    }
    return AOutro;
}
CPP
cat >"$work/tax/dam/Bom.h" <<'CPP'
#pragma once

int Soma(int AValor, int AOutro);
CPP
cat >"$work/tax/dam/Torto.cpp" <<'CPP'
int Dobro( int AValor ){
  return AValor*2; }
CPP

status=0
output=$(bash "$source_dir/scripts/check-format.sh" "$work" 2>&1) || status=$?
if [ "$status" -ne 1 ]; then
  echo "The tree with a misformatted file was not refused (exit $status):"
  echo "$output"
  exit 1
fi
faults=$(grep '^    ' <<<"$output" || true)
if [ "$faults" != "    tax/dam/Torto.cpp" ]; then
  echo "The refusal should name tax/dam/Torto.cpp alone:"
  echo "$output"
  exit 1
fi
echo "Refused as expected:"
echo "$output"

format=clang-format-14
command -v "$format" >/dev/null || format=clang-format
"$format" --style=file -i "$work/tax/dam/Torto.cpp"
if ! output=$(bash "$source_dir/scripts/check-format.sh" "$work" 2>&1); then
  echo "The tree was refused after clang-format wrote the file:"
  echo "$output"
  exit 1
fi
echo "$output"
