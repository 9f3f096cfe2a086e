#!/usr/bin/env python3
"""Turns the code-table CSV files into a C++ source with the seed rows, checking their shape first.

usage: gen_seed_data.py <ti_cnae_seed.csv> <lc116_2003.csv> <output.cpp>

The build stops when a file does not have the rows the migration steps rely on.
"""
import csv
import sys

CNAE_COLUMNS = ["CODIGO", "SESSAO", "DIVISAO", "GRUPO", "CLASSE", "SUBCLASSE", "DENOMINACAO", "NOTA_EXPLICATIVA"]
CNAE_LEVELS = {"SESSAO": 21, "DIVISAO": 87, "GRUPO": 285, "CLASSE": 673, "SUBCLASSE": 1318}
CNAE_ROWS = 2384
CNAE_WIDTHS = {"SESSAO": 1, "DIVISAO": 2, "GRUPO": 4, "CLASSE": 7, "SUBCLASSE": 9, "DENOMINACAO": 200}
LCP_COLUMNS = ["CODIGO", "DESCRICAO"]
LCP_ROWS = 238
LCP_VETOED = ["03.01", "07.14", "07.15", "13.01", "17.07"]
VETOED_TEXT = "  (VETADO)"


def fail(message):
    sys.stderr.write("gen_seed_data: " + message + "\n")
    sys.exit(1)


def read(path, columns):
    with open(path, encoding="utf-8", newline="") as f:
        rows = list(csv.reader(f))
    if not rows or rows[0] != columns:
        fail("%s: header is not %s" % (path, ",".join(columns)))
    for n, row in enumerate(rows[1:], start=2):
        if len(row) != len(columns):
            fail("%s: line %d has %d fields, expected %d" % (path, n, len(row), len(columns)))
        for value in row:
            value.encode("cp1252")  # the database character set must carry every text
            if "'" in value:
                fail("%s: line %d holds an apostrophe" % (path, n))
    return rows[1:]


def literal(value):
    if value == "":
        return "nullptr"
    out = []
    for ch in value:
        if ch in "\\\"":
            out.append("\\" + ch)
        elif ord(ch) < 32:
            out.append("\\%03o" % ord(ch))
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'


def check_cnae(rows):
    if len(rows) != CNAE_ROWS:
        fail("ti_cnae_seed.csv has %d rows, expected %d" % (len(rows), CNAE_ROWS))
    codes = [int(r[0]) for r in rows]
    if sorted(codes) != list(range(1, CNAE_ROWS + 1)):
        fail("ti_cnae_seed.csv: CODIGO is not 1..%d, each once" % CNAE_ROWS)
    levels = dict.fromkeys(CNAE_LEVELS, 0)
    names = list(CNAE_LEVELS)
    for r in rows:
        filled = [bool(v) for v in r[1:6]]
        depth = sum(filled)
        if depth == 0 or filled != [True] * depth + [False] * (5 - depth):
            fail("ti_cnae_seed.csv: row %s does not carry its ancestors' codes" % r[0])
        levels[names[depth - 1]] += 1
        for name, value in zip(CNAE_COLUMNS, r):
            if name in CNAE_WIDTHS and len(value) > CNAE_WIDTHS[name]:
                fail("ti_cnae_seed.csv: row %s: %s longer than %d" % (r[0], name, CNAE_WIDTHS[name]))
        if not r[6]:
            fail("ti_cnae_seed.csv: row %s has no DENOMINACAO" % r[0])
        if r[7]:
            fail("ti_cnae_seed.csv: row %s has a NOTA_EXPLICATIVA" % r[0])
    if levels != CNAE_LEVELS:
        fail("ti_cnae_seed.csv: rows per level %s, expected %s" % (levels, CNAE_LEVELS))


def check_lcp(rows):
    if len(rows) != LCP_ROWS:
        fail("lc116_2003.csv has %d rows, expected %d" % (len(rows), LCP_ROWS))
    codes = [r[0] for r in rows]
    if len(set(codes)) != len(codes):
        fail("lc116_2003.csv: a CODIGO is repeated")
    vetoed = [r[0] for r in rows if r[1] == VETOED_TEXT]
    if vetoed != LCP_VETOED:
        fail("lc116_2003.csv: vetoed rows %s, expected %s" % (vetoed, LCP_VETOED))
    for r in rows:
        if len(r[0]) > 5 or not r[1] or len(r[1]) > 500:
            fail("lc116_2003.csv: row %s does not fit TI_LCP116" % r[0])


def main():
    if len(sys.argv) != 4:
        fail("usage: gen_seed_data.py <ti_cnae_seed.csv> <lc116_2003.csv> <output.cpp>")
    cnae = read(sys.argv[1], CNAE_COLUMNS)
    lcp = read(sys.argv[2], LCP_COLUMNS)
    check_cnae(cnae)
    check_lcp(lcp)
    lines = [
        "// Generated from domain/migrations/data/*.csv by gen_seed_data.py; do not edit.",
        '#include "Zuv.Migrations.SeedData.h"',
        "",
        "namespace Zuv::Migrations {",
        "",
        "namespace {",
        "",
        "constexpr RCnaeSeedRow CnaeRows[] = {",
    ]
    for r in cnae:
        lines.append("    {%s, %s}," % (r[0], ", ".join(literal(v) for v in r[1:])))
    lines += ["};", "", "constexpr RLcp116SeedRow Lcp116Rows[] = {"]
    for r in lcp:
        lines.append("    {%s, %s}," % (literal(r[0]), literal(r[1])))
    lines += [
        "};",
        "",
        "} // namespace",
        "",
        "std::span<const RCnaeSeedRow> CnaeSeedRows() { return CnaeRows; }",
        "std::span<const RLcp116SeedRow> Lcp116SeedRows() { return Lcp116Rows; }",
        "",
        "} // namespace Zuv::Migrations",
        "",
    ]
    text = "\n".join(lines)
    try:
        with open(sys.argv[3], encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(sys.argv[3], "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
