#!/usr/bin/env python3
"""Embeds the public-accounting seed tables into the program.

Usage: gen_seed_data.py <data folder> <output .cpp>

Reads budget_subfuncoes.csv, budget_modalidades.csv, budget_elementos.csv (comma-separated) and receita_2016.csv
(semicolon-separated), all UTF-8 with one header row, and writes the C++ arrays of Wox.Seed.Data.h. A file whose
header, row count, column count or code shape differs from what the seeding expects stops the build with the
file and line.
"""
import csv
import os
import re
import sys


class DataError(Exception):
    pass


# file, separator, header, rows, code pattern
BUDGET = [
    ("budget_subfuncoes.csv", "SSubFuncoes", ["CODIGO", "DESCRICAO", "FUNCAO"], 110, r"\d{3}"),
    ("budget_modalidades.csv", "SModalidades", ["CODIGO", "DESCRICAO"], 29, r"\d{2}"),
    ("budget_elementos.csv", "SElementos", ["CODIGO", "DESCRICAO"], 80, r"\d{2}"),
]
RECEITA_HEADER = ["categoria", "origem", "especie", "rubrica", "alinea", "subalinea", "codigo", "especificacao",
                  "descricao"]
RECEITA_ROWS = 1409
RECEITA_PARTS = [r"\d", r"\d", r"\d", r"\d", r"\d{2}", r"\d{2}"]
MAX_DESCRICAO = 255


def read(path, delimiter):
    with open(path, encoding="utf-8", newline="") as fh:
        reader = csv.reader(fh, delimiter=delimiter)
        rows = []
        for row in reader:
            rows.append((reader.line_num, row))
    return rows


def cpp(text):
    out = []
    for ch in text:
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\r":
            out.append("\\r")
        elif ord(ch) < 0x20:
            raise DataError("control character %r" % ch)
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'


def budget(folder, name, array, header, count, code):
    path = os.path.join(folder, name)
    rows = read(path, ",")
    if not rows or rows[0][1] != header:
        raise DataError("%s:1: the header is not %s" % (path, ",".join(header)))
    body = rows[1:]
    seen = set()
    out = ["const RCodigoDescricao %s[] = {" % array]
    for line, row in body:
        if len(row) != len(header):
            raise DataError("%s:%d: %d columns instead of %d" % (path, line, len(row), len(header)))
        if not re.fullmatch(code, row[0]):
            raise DataError("%s:%d: the code '%s' does not have the expected shape" % (path, line, row[0]))
        if row[0] in seen:
            raise DataError("%s:%d: the code %s is repeated" % (path, line, row[0]))
        seen.add(row[0])
        if not row[1] or len(row[1]) > MAX_DESCRICAO:
            raise DataError("%s:%d: the description is empty or longer than %d" % (path, line, MAX_DESCRICAO))
        out.append("    {%d, %s}," % (int(row[0]), cpp(row[1])))
    if len(body) != count:
        raise DataError("%s:%d: %d rows instead of %d" % (path, rows[-1][0], len(body), count))
    out.append("};")
    out.append("const std::size_t %sCount = %d;" % (array, count))
    return out


def receita(folder):
    path = os.path.join(folder, "receita_2016.csv")
    rows = read(path, ";")
    if not rows or rows[0][1] != RECEITA_HEADER:
        raise DataError("%s:1: the header is not %s" % (path, ";".join(RECEITA_HEADER)))
    body = rows[1:]
    seen = set()
    out = ["const RReceitaModeloLinha SReceitas2016[] = {"]
    for line, row in body:
        if len(row) != len(RECEITA_HEADER):
            raise DataError("%s:%d: %d columns instead of %d" % (path, line, len(row), len(RECEITA_HEADER)))
        for part, pattern, name in zip(row[:6], RECEITA_PARTS, RECEITA_HEADER):
            if not re.fullmatch(pattern, part):
                raise DataError("%s:%d: the %s '%s' does not have the expected shape" % (path, line, name, part))
        if not re.fullmatch(r"\d{8}", row[6]) or row[6] != "".join(row[:6]):
            raise DataError("%s:%d: the code '%s' is not its six parts written together" % (path, line, row[6]))
        if row[6] in seen:
            raise DataError("%s:%d: the code %s is repeated" % (path, line, row[6]))
        seen.add(row[6])
        if not row[7]:
            raise DataError("%s:%d: the heading is empty" % (path, line))
        parts = ", ".join(str(int(p)) for p in row[:6])
        out.append("    {%s, %s, %s, %s}," % (parts, cpp(row[6]), cpp(row[7]), cpp(row[8])))
    if len(body) != RECEITA_ROWS:
        raise DataError("%s:%d: %d rows instead of %d" % (path, rows[-1][0], len(body), RECEITA_ROWS))
    out.append("};")
    out.append("const std::size_t SReceitas2016Count = %d;" % RECEITA_ROWS)
    return out


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    folder, output = argv
    try:
        lines = ["// Wox.Seed.Data.cpp: the seed tables, generated from server/wox/data by tools/gen_seed_data.py;",
                 "// do not edit.", '#include "Wox.Seed.Data.h"', "", "namespace Suite::Wox {", ""]
        for name, array, header, count, code in BUDGET:
            lines += budget(folder, name, array, header, count, code)
            lines.append("")
        lines += receita(folder)
        lines += ["", "} // namespace Suite::Wox", ""]
    except (DataError, OSError, csv.Error, UnicodeDecodeError) as ex:
        print("gen_seed_data: %s" % ex, file=sys.stderr)
        return 1
    text = "\n".join(lines)
    try:
        with open(output, encoding="utf-8") as fh:
            if fh.read() == text:
                return 0
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(output) or ".", exist_ok=True)
    with open(output + ".tmp", "w", encoding="utf-8") as fh:
        fh.write(text)
    os.replace(output + ".tmp", output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
