#!/usr/bin/env python3
"""Turns the state table and the table of Brazilian municipalities into a C++ source, checking them first.

usage: gen_municipios.py <estados.csv> <municipios_ibge_tom.csv> <output.cpp>

The build stops when the total or a state's count of municipalities differs from the state table, when an IBGE
or TOM code repeats, when an IBGE code lacks its state's prefix, or when a row does not have the expected shape.
"""
import csv
import re
import sys

ESTADO_COLUMNS = ["TUF", "SIGLA", "NOME", "CODIGO_IBGE", "PREPOSICAO", "MUNICIPIOS"]
MUNICIPIO_COLUMNS = ["CODIGO_TOM", "CODIGO_IBGE", "MUNICIPIO", "UF"]
ESTADOS = 27
MUNICIPIOS = 5571
PREPOSICOES = ("do", "da", "de")


def fail(message):
    sys.stderr.write("gen_municipios: " + message + "\n")
    sys.exit(1)


def read(path, columns):
    try:
        with open(path, encoding="utf-8", newline="") as f:
            rows = list(csv.reader(f))
    except (OSError, UnicodeDecodeError) as e:
        fail("%s: %s" % (path, e))
    if not rows or rows[0] != columns:
        fail("%s: header is not %s" % (path, ",".join(columns)))
    for n, row in enumerate(rows[1:], start=2):
        if len(row) != len(columns):
            fail("%s: line %d has %d fields, expected %d" % (path, n, len(row), len(columns)))
        for value in row:
            if value != value.strip() or not value:
                fail("%s: line %d has an empty field or blanks around a field" % (path, n))
    return list(enumerate(rows[1:], start=2))


def literal(value):
    out = []
    for ch in value:
        if ch in "\\\"":
            out.append("\\" + ch)
        elif ord(ch) < 32:
            fail("control character in %r" % value)
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'


def check_estados(path, rows):
    if len(rows) != ESTADOS:
        fail("%s has %d states, expected %d" % (path, len(rows), ESTADOS))
    estados = {}
    codigos = set()
    for n, (tuf, sigla, nome, codigo, preposicao, municipios) in rows:
        if not re.fullmatch(r"[A-Z]{2}_?", tuf) or tuf.rstrip("_") != sigla:
            fail("%s: line %d: member %s does not spell the abbreviation %s" % (path, n, tuf, sigla))
        if sigla in estados:
            fail("%s: line %d: state %s repeated" % (path, n, sigla))
        if not re.fullmatch(r"[1-5][0-9]", codigo) or codigo in codigos:
            fail("%s: line %d: IBGE code %s is not two digits or is repeated" % (path, n, codigo))
        if preposicao not in PREPOSICOES:
            fail("%s: line %d: preposition %s" % (path, n, preposicao))
        if not re.fullmatch(r"[1-9][0-9]*", municipios):
            fail("%s: line %d: municipality count %s" % (path, n, municipios))
        codigos.add(codigo)
        estados[sigla] = (codigo, int(municipios))
    total = sum(count for _, count in estados.values())
    if total != MUNICIPIOS:
        fail("%s: the state counts add up to %d, expected %d" % (path, total, MUNICIPIOS))
    return estados


def check_municipios(path, rows, estados):
    if len(rows) != MUNICIPIOS:
        fail("%s has %d rows, expected %d" % (path, len(rows), MUNICIPIOS))
    ibge_seen = {}
    tom_seen = {}
    counts = dict.fromkeys(estados, 0)
    for n, (tom, ibge, nome, uf) in rows:
        if not re.fullmatch(r"[1-9][0-9]{0,3}", tom):
            fail("%s: line %d: TOM code %s is not a number from 1 to 9999" % (path, n, tom))
        if not re.fullmatch(r"[0-9]{7}", ibge):
            fail("%s: line %d: IBGE code %s is not seven digits" % (path, n, ibge))
        if uf not in estados:
            fail("%s: line %d: state %s is not in the state table" % (path, n, uf))
        if not ibge.startswith(estados[uf][0]):
            fail("%s: line %d: IBGE code %s lacks the prefix %s of %s" % (path, n, ibge, estados[uf][0], uf))
        if ibge in ibge_seen:
            fail("%s: line %d: IBGE code %s repeats line %d" % (path, n, ibge, ibge_seen[ibge]))
        if int(tom) in tom_seen:
            fail("%s: line %d: TOM code %s repeats line %d" % (path, n, tom, tom_seen[int(tom)]))
        ibge_seen[ibge] = n
        tom_seen[int(tom)] = n
        counts[uf] += 1
    for uf, (_, expected) in estados.items():
        if counts[uf] != expected:
            fail("%s: %s has %d municipalities, the state table says %d" % (path, uf, counts[uf], expected))


def main():
    if len(sys.argv) != 4:
        fail("usage: gen_municipios.py <estados.csv> <municipios_ibge_tom.csv> <output.cpp>")
    estado_rows = read(sys.argv[1], ESTADO_COLUMNS)
    municipio_rows = read(sys.argv[2], MUNICIPIO_COLUMNS)
    estados = check_estados(sys.argv[1], estado_rows)
    check_municipios(sys.argv[2], municipio_rows, estados)
    lines = [
        "// Generated from tax/registers/data/*.csv by gen_municipios.py; do not edit.",
        '#include "Common.IbgeUtils.Data.h"',
        "",
        "namespace Zuv::Registers {",
        "",
        "namespace {",
        "",
        "constexpr REstadoRow EstadoRows[] = {",
    ]
    for _, (tuf, sigla, nome, codigo, preposicao, municipios) in estado_rows:
        lines.append("    {TUF::%s, %s, %s, %s, %s, %s}," % (tuf, literal(sigla), literal(nome), codigo,
                                                          literal(preposicao), municipios))
    lines += [
        "};",
        "",
        "constexpr bool EstadosNaOrdemDeTUF() {",
        "    for (int i = 0; i < QuantidadeEstados; ++i)",
        "        if (static_cast<int>(EstadoRows[i].UF) != i)",
        "            return false;",
        "    return sizeof(EstadoRows) / sizeof(EstadoRows[0]) == QuantidadeEstados;",
        "}",
        'static_assert(EstadosNaOrdemDeTUF(), "estados.csv must list the states in the order of TUF");',
        "",
        "constexpr RMunicipioRow MunicipioRows[] = {",
    ]
    for _, (tom, ibge, nome, uf) in municipio_rows:
        lines.append("    {%s, %s, %s, %s}," % (tom, literal(ibge), literal(nome), literal(uf)))
    lines += [
        "};",
        "",
        "} // namespace",
        "",
        "std::span<const REstadoRow> EstadoRowsData() { return EstadoRows; }",
        "std::span<const RMunicipioRow> MunicipioRowsData() { return MunicipioRows; }",
        "",
        "} // namespace Zuv::Registers",
        "",
    ]
    with open(sys.argv[3], "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
