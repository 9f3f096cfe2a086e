#!/usr/bin/env python3
"""Writes the files the server ships into its data folder, as one C++ source of (path, text) pairs.

Usage: gen_data_files.py <municipios csv> <cnae csv> <email folder> <output .cpp>

The initial-load scripts of the cities and the CNAE tree are made from the program's own reference tables, each
one statement that fills its table only while it is empty (its rows in one text literal); every other table of the catalogue gets a script with
comments only, for the installation to fill. The mail templates are the files of the email folder. Any row that
does not fit its column stops the build with the file and line.
"""
import csv
import os
import sys

EMPTY_TABLES = [
    "comum.ti_banco", "comum.ti_tipo_poder", "comum.ti_tipo_empresa", "comum.ti_tipo_administracao",
    "comum.ti_tipo_conta_bancaria", "kuz.tb_material", "quv.ti_modalidade_licitacao", "quv.ti_tipo_licitacao",
    "quv.ti_regime_licitacao", "quv.ti_inf_complementar_licitacao", "quv.ti_forma_publicacao",
    "quv.ti_situacao_contrato", "quv.ti_reajuste_contrato", "quv.ti_garantia_contrato", "quv.tb_tipo_obra",
    "administracao.tb_tipo_legislacao",
]
TEMPLATES = ["usuario_solicitacao_cadastro.html", "usuario_confirmacao_cadastro.html",
             "usuario_solicitacao_recuperacao_senha.html", "usuario_confirmacao_recuperacao_senha.html",
             "usuario_erro_confirmacao_cadastro.html"]


class DataError(Exception):
    pass


def field(value, width, where):
    """A value of one line of a table's text: the empty value is NULL; "|" and line breaks would split it."""
    if len(value) > width:
        raise DataError("%s: \"%s\" is longer than %d characters" % (where, value, width))
    if "|" in value or "\n" in value or "\r" in value:
        raise DataError("%s: \"%s\" holds \"|\" or a line break" % (where, value))
    return value.replace("'", "''")


def rows(path, header):
    with open(path, encoding="utf-8", newline="") as f:
        reader = csv.reader(f)
        first = next(reader)
        if first != header:
            raise DataError("%s:1: expected the header %s" % (path, ",".join(header)))
        for number, row in enumerate(reader, 2):
            if len(row) != len(header):
                raise DataError("%s:%d: expected %d fields" % (path, number, len(header)))
            yield "%s:%d" % (path, number), row


# The rows travel as one text literal, a line a row and "|" between the values, split by the database only when
# the table is empty: the literal costs the server nothing to parse, where a VALUES list of thousands of rows
# took it a fifth of a second to parse and plan at every start of every tenant, the table full or not. The
# server sends the script with CR LF line ends, hence the split on an optional CR.
def load(table, columns, values, lines):
    return ("INSERT INTO %s (%s)\nSELECT %s\nFROM regexp_split_to_table('%s', E'\\r?\\n') AS l\n"
            "WHERE NOT EXISTS (SELECT 1 FROM %s);\n" % (table, ", ".join(columns), ",\n       ".join(values),
                                                      "\n".join(lines), table))


def part(n, cast=None, null=False):
    text = "split_part(l, '|', %d)" % n
    if null:
        text = "NULLIF(%s, '')" % text
    return "CAST(%s AS %s)" % (text, cast) if cast else text


def cidades(path):
    lines = []
    for where, (_, ibge, nome, uf) in rows(path, ["CODIGO_TOM", "CODIGO_IBGE", "MUNICIPIO", "UF"]):
        if len(ibge) != 7 or not ibge.isdigit() or len(uf) != 2 or not nome:
            raise DataError("%s: bad IBGE code, name or state" % where)
        lines.append("|".join([ibge, field(nome, 100, where), field(uf, 2, where)]))
    if len(lines) < 5000:
        raise DataError("%s: only %d municipalities" % (path, len(lines)))
    return ("-- Os municípios brasileiros (divisão territorial do IBGE de 31/12/2024), pelo código IBGE de sete\n"
            "-- dígitos. Carregados só enquanto a tabela está vazia; uma linha do texto por município:\n"
            "-- código|nome|UF.\n" +
            load("comum.TI_CIDADE", ["CODIGO", "DESCRICAO", "UF"], [part(1), part(2), part(3)], lines))


def cnaes(path):
    lines = []
    header = ["CODIGO", "SESSAO", "DIVISAO", "GRUPO", "CLASSE", "SUBCLASSE", "DENOMINACAO", "NOTA_EXPLICATIVA"]
    widths = [None, 1, 2, 4, 7, 9, 200, 255]
    for where, row in rows(path, header):
        if not row[0].isdigit() or not row[1] or not row[6]:
            raise DataError("%s: a row needs its code, section and title" % where)
        lines.append("|".join([row[0]] + [field(v, w, where) for v, w in zip(row[1:], widths[1:])]))
    if len(lines) < 2000:
        raise DataError("%s: only %d activities" % (path, len(lines)))
    return ("-- A árvore da CNAE-Subclasses 2.1 (seções, divisões, grupos, classes e subclasses), na ordem da árvore.\n"
            "-- Carregada só enquanto a tabela está vazia; uma linha do texto por atividade: código|seção|divisão|\n"
            "-- grupo|classe|subclasse|denominação|nota explicativa (vazio: sem valor).\n" +
            load("comum.TI_CNAE",
                 ["ID", "SESSAO", "DIVISAO", "GRUPO", "CLASSE", "SUBCLASSE", "DENOMINACAO", "NOTA_EXPLICATIVA"],
                 [part(1, "integer"), part(2), part(3, null=True), part(4, null=True), part(5, null=True),
                  part(6, null=True), part(7), part(8, null=True)], lines))


def vazia(table):
    return ("-- Carga inicial de %s: o programa não traz linhas para esta tabela.\n"
            "-- Escreva aqui os comandos INSERT da instalação; o servidor executa este arquivo a cada início,\n"
            "-- então cada comando deve inserir só o que ainda falta (por exemplo, com WHERE NOT EXISTS).\n" % table)


def cpp_string(text):
    data = text.encode("utf-8")
    out, line = [], ""
    for b in data:
        c = chr(b)
        if c == "\\" or c == '"':
            piece = "\\" + c
        elif c == "\n":
            piece = "\\n"
        elif 32 <= b < 127:
            piece = c
        else:
            piece = "\\%03o" % b
        line += piece
        if len(line) > 100 or c == "\n":
            out.append('"' + line + '"')
            line = ""
    if line:
        out.append('"' + line + '"')
    return "\n".join(out) if out else '""'


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    municipios, cnae, email, output = sys.argv[1:]
    try:
        files = [("carga_inicial/empresa/comum.ti_cidade.sql", cidades(municipios)),
                 ("carga_inicial/empresa/comum.ti_cnae.sql", cnaes(cnae))]
        files += [("carga_inicial/empresa/%s.sql" % t, vazia(t)) for t in EMPTY_TABLES]
        for name in TEMPLATES:
            path = os.path.join(email, name)
            with open(path, encoding="utf-8") as f:
                files.append(("email/" + name, f.read()))
    except (DataError, OSError) as e:
        sys.exit("gen_data_files: %s" % e)
    out = ["// Generated by server/host/data/gen_data_files.py; do not edit.\n",
           '#include "Suite.Host.DataFiles.h"\n\nnamespace Suite::Host {\n\n',
           "const std::vector<RShippedFile>& ShippedFiles() {\n    static const std::vector<RShippedFile> files = {\n"]
    for path, text in files:
        out.append('        {"%s",\n%s},\n' % (path, cpp_string(text)))
    out.append("    };\n    return files;\n}\n\n}\n")
    text = "".join(out)
    try:
        with open(output, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(output), exist_ok=True)
    with open(output + ".tmp", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(output + ".tmp", output)


if __name__ == "__main__":
    main()
