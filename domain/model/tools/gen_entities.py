#!/usr/bin/env python3
# Generates the C++ declarations of the taxation entities from domain/model/Entities.decl. The suite server's
# generator (server/zuv/tools/gen_suite_entities.py) reads the desktop declarations with this module and writes
# its classes with the pieces of C++ text both share.
import argparse
import os
import re
import shlex
import sys

TYPES = {"integer", "int64", "string", "decimal", "double", "date", "datetime", "boolean", "blob"}
SQL_TYPE = re.compile(r"^(integer|bigint|date|timestamp|text|memo|blob|varchar\((\d+)\)|numeric\((\d+),(\d+)\))$")
CASCADES = ["SaveUpdate", "Merge", "Remove", "RemoveOrphan", "Refresh", "Evict", "Flush"]
NAME = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
CLASSES_FILE = "Zuv.Model.Classes.inc"


class DeclError(Exception):
    pass


class Entity:
    def __init__(self, name, line):
        self.name, self.line = name, line
        self.table = self.model = self.implements = None
        self.notaudit = False
        self.key = None
        self.unique = []
        self.members = []   # columns and references, in declaration order
        self.lists = []


def _flags(words, allowed, where):
    out = {}
    for w in words:
        k, eq, v = w.partition("=")
        if k not in allowed:
            raise DeclError("%s: unknown flag '%s'" % (where, w))
        if k in out:
            raise DeclError("%s: flag '%s' given twice" % (where, k))
        if allowed[k] != bool(eq):
            raise DeclError("%s: flag '%s' %s a value" % (where, k, "needs" if allowed[k] else "takes no"))
        out[k] = v if eq else True
    return out


def _cascade(value, where):
    if value == "none":
        return []
    parts = value.split(",")
    for p in parts:
        if p not in CASCADES:
            raise DeclError("%s: unknown cascade '%s'" % (where, p))
    return parts


def _sql(value, where):
    if not SQL_TYPE.match(value):
        raise DeclError("%s: unknown SQL type '%s'" % (where, value))
    return value


def _default_ok(typ, value):
    if typ == "string":
        return True
    if typ in ("integer", "int64"):
        return re.fullmatch(r"-?\d+", value) is not None
    if typ in ("decimal", "double"):
        return re.fullmatch(r"-?\d+(\.\d+)?", value) is not None
    if typ == "boolean":
        return value in ("true", "false")
    return False


def _nullability(f, where):
    if ("required" in f) == ("null" in f):
        raise DeclError("%s: give exactly one of 'required' and 'null'" % where)
    return "required" in f


def statements(path):
    # The statements of a declaration file: line number, "file:line" for the messages, and the words (a value
    # holding blanks in double quotes); blank lines and lines starting with "#" are passed over.
    with open(path, encoding="utf-8") as fh:
        for no, raw in enumerate(fh, 1):
            where = "%s:%d" % (path, no)
            text = raw.strip()
            if not text or text.startswith("#"):
                continue
            try:
                words = shlex.split(text)
            except ValueError as e:
                raise DeclError("%s: %s" % (where, e))
            yield no, where, words


def parse(path):
    ents, cur = [], None
    for no, where, w in statements(path):
        st = w[0]
        if st == "entity":
            if cur:
                raise DeclError("%s: 'entity' before 'end' of %s" % (where, cur.name))
            if len(w) < 2 or not NAME.match(w[1]):
                raise DeclError("%s: entity needs a class name" % where)
            f = _flags(w[2:], {"table": True, "model": True, "notaudit": False, "implements": True}, where)
            if "table" not in f or "model" not in f:
                raise DeclError("%s: entity needs table= and model=" % where)
            cur = Entity(w[1], no)
            cur.table, cur.model = f["table"], (None if f["model"] == "-" else f["model"])
            cur.notaudit, cur.implements = "notaudit" in f, f.get("implements")
            ents.append(cur)
            continue
        if cur is None:
            raise DeclError("%s: '%s' outside an entity block" % (where, st))
        if st == "end":
            if cur.key is None:
                raise DeclError("%s: %s has no key" % (where, cur.name))
            cur = None
        elif st == "key":
            if len(w) < 3:
                raise DeclError("%s: key needs a property and a kind" % where)
            kind, eq, gen = w[2].partition("=")
            if (kind, bool(eq)) not in (("sequence", True), ("generator", True), ("assigned", False)):
                raise DeclError("%s: unknown key kind '%s'" % (where, w[2]))
            f = _flags(w[3:], {"readonly": False}, where)
            cur.key = dict(prop=w[1], kind=kind, generator=gen or None, readonly="readonly" in f)
        elif st == "unique":
            if len(w) != 2:
                raise DeclError("%s: unique takes one comma-separated column list" % where)
            cur.unique.append(w[1].split(","))
        elif st == "column":
            if len(w) < 5:
                raise DeclError("%s: column needs property, column, type and SQL type" % where)
            prop, col, typ, sql = w[1:5]
            f = _flags(w[5:], {"required": False, "null": False, "lazy": False, "default": True,
                               "maxlength": True, "secret": False, "db": True, "dbnull": False}, where)
            optional = typ.startswith("?")
            if typ.lstrip("?") not in TYPES:
                raise DeclError("%s: unknown property type '%s'" % (where, typ))
            if "default" in f and not _default_ok(typ.lstrip("?"), f["default"]):
                raise DeclError("%s: default '%s' does not fit type %s" % (where, f["default"], typ))
            if "maxlength" in f and not f["maxlength"].isdigit():
                raise DeclError("%s: maxlength must be a number" % where)
            cur.members.append(dict(kind="column", prop=prop, column=col, type=typ.lstrip("?"),
                                    optional=optional, sql=_sql(sql, where), required=_nullability(f, where),
                                    lazy="lazy" in f, default=f.get("default"),
                                    maxlength=int(f["maxlength"]) if "maxlength" in f else None,
                                    secret="secret" in f, dbsql=_sql(f["db"], where) if "db" in f else None,
                                    dbnull="dbnull" in f, line=no))
        elif st == "ref":
            if len(w) < 5:
                raise DeclError("%s: ref needs property, join column, target and SQL type" % where)
            prop, col, target, sql = w[1:5]
            f = _flags(w[5:], {"required": False, "null": False, "lazy": False, "refcol": True,
                               "mandatory": False, "dbnull": False, "cascade": True}, where)
            if "cascade" not in f:
                raise DeclError("%s: ref needs cascade=" % where)
            cur.members.append(dict(kind="ref", prop=prop, column=col, target=target, sql=_sql(sql, where),
                                    required=_nullability(f, where), lazy="lazy" in f,
                                    refcol=f.get("refcol"), mandatory="mandatory" in f,
                                    dbnull="dbnull" in f, cascade=_cascade(f["cascade"], where), line=no))
        elif st == "list":
            if len(w) < 3:
                raise DeclError("%s: list needs property and detail class" % where)
            f = _flags(w[3:], {"mappedby": True, "foreign": True, "required": False, "orderby": True,
                               "lazy": False, "cascade": True}, where)
            if ("mappedby" in f) == ("foreign" in f):
                raise DeclError("%s: list needs exactly one of mappedby= and foreign=" % where)
            cur.lists.append(dict(prop=w[1], target=w[2], mappedby=f.get("mappedby"),
                                  foreign=f.get("foreign"), required="required" in f,
                                  orderby=f.get("orderby"), lazy="lazy" in f,
                                  cascade=_cascade(f.get("cascade", "none"), where), line=no))
        else:
            raise DeclError("%s: unknown statement '%s'" % (where, st))
    if cur:
        raise DeclError("%s: %s has no 'end'" % (path, cur.name))
    _check(path, ents)
    return ents


def _check(path, ents):
    by = {}
    for e in ents:
        if e.name in by:
            raise DeclError("%s:%d: class %s declared twice" % (path, e.line, e.name))
        by[e.name] = e
    for e in ents:
        where = "%s:%d" % (path, e.line)
        props = [m["prop"] for m in e.members] + [l["prop"] for l in e.lists]
        if len(set(props)) != len(props):
            raise DeclError("%s: %s declares a property twice" % (where, e.name))
        cols = [m["column"] for m in e.members]
        if len(set(cols)) != len(cols):
            raise DeclError("%s: %s maps a column twice" % (where, e.name))
        if e.implements:
            if e.implements not in INTERFACES:
                raise DeclError("%s: %s implements the unknown interface %s" % (where, e.name, e.implements))
            for p in INTERFACES[e.implements][2]:
                col = [m for m in e.members if m["prop"] == p and m["kind"] == "column"]
                if not col or col[0]["type"] != "string" or col[0]["optional"]:
                    raise DeclError("%s: %s needs the text property %s of %s"
                                    % (where, e.name, p, e.implements))
                if e.key["readonly"] and p == e.key["prop"]:
                    raise DeclError("%s: %s of %s needs a setter" % (where, p, e.name))
        keys = [m for m in e.members if m["prop"] == e.key["prop"]]
        if len(keys) != 1 or keys[0]["kind"] != "column":
            raise DeclError("%s: key %s of %s is not one of its columns" % (where, e.key["prop"], e.name))
        for u in e.unique:
            for c in u:
                if c not in cols:
                    raise DeclError("%s: unique column %s is not mapped by %s" % (where, c, e.name))
        for m in e.members:
            if m["kind"] == "ref":
                t = by.get(m["target"])
                if t is None:
                    raise DeclError("%s:%d: unknown class %s" % (path, m["line"], m["target"]))
        for l in e.lists:
            t = by.get(l["target"])
            if t is None:
                raise DeclError("%s:%d: unknown class %s" % (path, l["line"], l["target"]))
            if l["mappedby"]:
                back = [m for m in t.members if m["prop"] == l["mappedby"] and m["kind"] == "ref"]
                if not back or back[0]["target"] != e.name:
                    raise DeclError("%s:%d: %s.%s does not refer back to %s"
                                    % (path, l["line"], t.name, l["mappedby"], e.name))

CPP_TYPES = {"integer": "int", "int64": "std::int64_t", "string": "std::string", "decimal": "TDecimal",
             "double": "double", "date": "TDateTime", "datetime": "TDateTime", "boolean": "bool", "blob": "TBytes"}
BY_VALUE = {"integer", "int64", "double", "boolean"}
INITIAL = {"integer": " = 0", "int64": " = 0", "double": " = 0", "boolean": " = false"}
# The interfaces an entity may implement: the qualified name, its header and the text properties that its getX
# and setX operations read and write.
INTERFACES = {
    "IUserLogin": ("Vantrel::Core::IUserLogin", "Vantrel.Security.Interfaces.h",
                   ["Usuario", "Senha", "Nome", "Hash"]),
    "IUser": ("Vantrel::Core::IUser", "Vantrel.Security.Interfaces.h",
              ["Usuario", "Email", "Fone", "Senha", "Nome", "Hash", "Grupos", "Situacao", "ProximoAcesso",
               "AlterarSenha"]),
}


def unit_of(e, ents):
    # A class registered by name lives in the unit of the class that maps the same table with a model.
    if e.model:
        return e.model
    for o in ents:
        if o.model and o.table == e.table:
            return o.model
    return "Zuv"


def cpp_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def member_type(m):
    t = CPP_TYPES[m["type"]]
    if m["optional"]:
        t = "Nullable<%s>" % t
    return "Lazy<%s>" % t if m["lazy"] else t


def value_type(m):
    t = CPP_TYPES[m["type"]]
    return "Nullable<%s>" % t if m["optional"] else t


def cascade_expr(cascade):
    if cascade == CASCADES:
        return "TCascadeTypes::All()"
    return "{%s}" % ", ".join("TCascadeType::" + c for c in cascade)


# The includes and using-declarations that open every generated header.
HEADER_INCLUDES = ["#include <cstdint>",
                   "#include <memory>",
                   "#include <string>",
                   '#include "Platform.Orm.Mapping.h"',
                   '#include "Platform.Rtl.DateTime.h"',
                   '#include "Platform.Rtl.Decimal.h"',
                   '#include "Platform.Rtl.Text.h"']
ORM_USINGS = ["using Platform::Orm::Lazy;",
              "using Platform::Orm::Nullable;",
              "using Platform::Orm::Proxy;",
              "using Platform::Orm::TCascadeType;",
              "using Platform::Orm::TCascadeTypes;",
              "using Platform::Orm::TDetailList;",
              "using Platform::Rtl::TBytes;",
              "using Platform::Rtl::TDateTime;",
              "using Platform::Rtl::TDecimal;"]


def reference_declarations(m):
    return ["    std::shared_ptr<%s> %s() const;" % (m["target"], m["prop"]),
            "    void Set%s(const std::shared_ptr<%s>& Value);" % (m["prop"], m["target"])]


def value_accessors(p, ret, arg, lazy, setter=True):
    # The getter and (unless the property is read-only) the setter of a column's value.
    if lazy:
        out = ["    %s %s() const { return F%s.Value(); }" % (ret, p, p)]
        put = "F%s.SetValue(Value)" % p
    else:
        out = ["    %s %s() const { return F%s; }" % (ret, p, p)]
        put = "F%s = Value" % p
    if setter:
        out.append("    void Set%s(%s Value) { %s; }" % (p, arg, put))
    return out


def list_accessors(list_type, p):
    return ["    %s& %s() { return F%s; }" % (list_type, p, p),
            "    const %s& %s() const { return F%s; }" % (list_type, p, p)]


def column_call(e, m):
    return "    m.Column(%s, &%s::F%s, %s, %s)" % (cpp_string(m["prop"]), e.name, m["prop"],
                                                 cpp_string(m["column"]), cpp_string(m["sql"]))


def reference_call(e, m):
    line = "    m.Reference(%s, &%s::F%s, %s, %s" % (cpp_string(m["prop"]), e.name, m["prop"],
                                                  cpp_string(m["column"]), cpp_string(m["sql"]))
    if m["refcol"]:
        line += ", " + cpp_string(m["refcol"])
    return line + ")"


def detail_list_mapping(e, l):
    line = "    m.DetailList(%s, &%s::F%s)" % (cpp_string(l["prop"]), e.name, l["prop"])
    if l["mappedby"]:
        line += ".MappedBy(%s)" % cpp_string(l["mappedby"])
    else:
        line += ".ForeignJoinColumn(%s)" % cpp_string(l["foreign"])
    if l.get("orderby"):
        line += ".OrderBy(%s)" % cpp_string(l["orderby"])
    if l["cascade"]:
        line += ".Cascade(%s)" % cascade_expr(l["cascade"])
    return line + ";"


def class_decl(e):
    if e.implements:
        out = ["class %s : public %s {" % (e.name, INTERFACES[e.implements][0]), "public:"]
    else:
        out = ["class %s {" % e.name, "public:"]
    for m in e.members:
        p = m["prop"]
        if m["kind"] == "ref":
            out.extend(reference_declarations(m))
            continue
        t = value_type(m)
        by_value = m["type"] in BY_VALUE and not m["optional"]
        ret = t if by_value else "const %s&" % t
        arg = t if by_value else "const %s&" % t
        out.extend(value_accessors(p, ret, arg, m["lazy"], setter=not (e.key["readonly"] and p == e.key["prop"])))
    for l in e.lists:
        out.extend(list_accessors("TDetailList<%s>" % l["target"], l["prop"]))
    if e.implements:
        out.append("")
        out.append("    // %s" % e.implements)
        for p in INTERFACES[e.implements][2]:
            out.append("    std::string get%s() const override { return %s(); }" % (p, p))
            out.append("    void set%s(const std::string& Value) override { Set%s(Value); }" % (p, p))
    out.append("")
    out.append("    static void DeclareMapping(Platform::Orm::TEntityMap<%s>& m);" % e.name)
    if e.notaudit:
        out.append("    VANTREL_NOT_AUDIT(%s)" % e.name)
    out.append("")
    out.append("private:")
    for m in e.members:
        if m["kind"] == "ref":
            out.append("    Proxy<%s> F%s;" % (m["target"], m["prop"]))
            continue
        if m.get("default") is not None:
            value = m["default"]
            if m["type"] == "string":
                value = cpp_string(value)
            elif m["type"] == "decimal":
                value = "TDecimal::Parse(%s)" % cpp_string(value)
            init = " = " + value
        else:
            init = "" if (m["optional"] or m["lazy"]) else INITIAL.get(m["type"], "")
        out.append("    %s F%s%s;" % (member_type(m), m["prop"], init))
    for l in e.lists:
        out.append("    TDetailList<%s> F%s;" % (l["target"], l["prop"]))
    out.append("};")
    # The registration runs in every program that includes the header, as ZUV_ORM_ENTITY's does, but the
    # template behind it (the class map, its factory, the entity's destructor) is compiled once, in the unit's
    # source, instead of in every source that includes the header.
    out.append("std::shared_ptr<const Platform::Orm::TClassMap> %s_OrmRegister();" % e.name)
    out.append("inline const auto %s_OrmRegistration = %s_OrmRegister();" % (e.name, e.name))
    return out


def reference_accessors(e):
    # Defined after every class of the unit, so that each target is complete where the holder is used.
    out = []
    for m in e.members:
        if m["kind"] == "ref":
            out.append("inline std::shared_ptr<%s> %s::%s() const { return F%s.Value(); }"
                       % (m["target"], e.name, m["prop"], m["prop"]))
            out.append("inline void %s::Set%s(const std::shared_ptr<%s>& Value) { F%s.SetValue(Value); }"
                       % (e.name, m["prop"], m["target"], m["prop"]))
    return out


def mapping_def(e):
    out = ["void %s::DeclareMapping(Platform::Orm::TEntityMap<%s>& m) {" % (e.name, e.name)]
    head = "    m.Table(%s)" % cpp_string(e.table)
    if e.model:
        head += ".Model(%s)" % cpp_string(e.model)
    head += ".Id({%s})" % cpp_string(e.key["prop"])
    if e.key["kind"] == "sequence":
        head += ".Sequence(%s)" % cpp_string(e.key["generator"])
    elif e.key["kind"] == "generator":
        head += ".Generator(%s)" % cpp_string(e.key["generator"])
    else:
        head += ".IdSetByProgram()"
    for u in e.unique:
        head += ".UniqueKey({%s})" % ", ".join(cpp_string(c) for c in u)
    if e.notaudit:
        head += ".NotAudit()"
    out.append(head + ";")
    for m in e.members:
        if m["kind"] == "ref":
            line = reference_call(e, m)
            if m["required"]:
                line += ".Required()"
            if m["lazy"]:
                line += ".Lazy()"
            if m["cascade"]:
                line += ".Cascade(%s)" % cascade_expr(m["cascade"])
            out.append(line + ";")
            continue
        line = column_call(e, m)
        if m["required"]:
            line += ".Required()"
        if m["lazy"]:
            line += ".Lazy()"
        if m["secret"]:
            line += ".Secret()"
        if m["maxlength"]:
            line += ".MaxLength(%d)" % m["maxlength"]
        out.append(line + ";")
    out.extend(detail_list_mapping(e, l) for l in e.lists)
    out.append("}")
    return out


def header_text(unit, ents):
    out = ["// Entidades.%s.h: the mapped entity classes of the model %s, generated from Entities.decl." % (unit, unit),
           "#pragma once",
           *HEADER_INCLUDES,
           '#include "Platform.Di.Types.h"',
           '#include "Vantrel.Audit.Attributes.h"' if any(e.notaudit for e in ents) else None,
           *sorted({'#include "%s"' % INTERFACES[e.implements][1] for e in ents if e.implements}),
           "",
           "namespace Zuv::Model {",
           "",
           *ORM_USINGS,
           ""]
    out = [l for l in out if l is not None]
    names = [e.name for e in ents]
    out.append("class %s;" % ";\nclass ".join(names))
    for e in ents:
        out.append("")
        out.extend(class_decl(e))
    accessors = [line for e in ents for line in reference_accessors(e)]
    if accessors:
        out.append("")
        out.extend(accessors)
    out += ["", "} // namespace Zuv::Model", ""]
    # The class registry needs each class's kind and qualified name, declared at global scope.
    out.extend('ZUV_DI_CLASS(Zuv::Model::%s, "Entidades.%s.%s")' % (e.name, unit, e.name) for e in ents)
    out.append("")
    return "\n".join(out)


def classes_text(units):
    # One line per class in declaration order, for the module's explicit registration function, and one line
    # per column whose database definition differs from the mapping, for the schema the test databases get.
    out = ["// Zuv.Model.Classes.inc: every entity class with its unit, generated from Entities.decl.",
           "// An includer defines ZUV_MODEL_CLASS(Class, Unit) and/or ZUV_MODEL_DB_COLUMN(Table, Column, SqlType,",
           "// Nullable) first; SqlType is \"\" where only the nullability differs. ZUV_MODEL_IMPLEMENTS(Class,",
           "// Interface) names the interface a class answers.",
           "#ifdef ZUV_MODEL_CLASS"]
    for unit, members in units.items():
        out.extend('ZUV_MODEL_CLASS(%s, "%s")' % (e.name, unit) for e in members)
    out += ["#endif", "#ifdef ZUV_MODEL_IMPLEMENTS"]
    for members in units.values():
        out.extend("ZUV_MODEL_IMPLEMENTS(%s, %s)" % (e.name, INTERFACES[e.implements][0])
                   for e in members if e.implements)
    out += ["#endif", "#ifdef ZUV_MODEL_DB_COLUMN"]
    for members in units.values():
        for e in members:
            for m in e.members:
                if m.get("dbsql") or m["dbnull"]:
                    for name in (e.table, m["column"]):
                        if not NAME.match(name):
                            raise DeclError("%s: %s is not a plain identifier" % (e.name, name))
                    out.append('ZUV_MODEL_DB_COLUMN("%s", "%s", "%s", %s)' % (
                        e.table, m["column"], m.get("dbsql") or "", "true" if m["dbnull"] else "false"))
    out += ["#endif", ""]
    return "\n".join(out)


def source_text(unit, ents):
    out = ["// Entidades.%s.cpp: the mapping declarations of the model %s, generated from Entities.decl." % (unit, unit),
           '#include "Entidades.%s.h"' % unit,
           "",
           "namespace Zuv::Model {"]
    for e in ents:
        out.append("")
        out.extend(mapping_def(e))
        out.append("")
        out.append("std::shared_ptr<const Platform::Orm::TClassMap> %s_OrmRegister() {" % e.name)
        out.append("    return Platform::Orm::TMappingRegistry::Register<%s>(%s);" % (e.name, cpp_string(e.name)))
        out.append("}")
    out += ["", "} // namespace Zuv::Model", ""]
    return "\n".join(out)


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as fh:
            if fh.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as fh:
        fh.write(text)


def main(argv):
    ap = argparse.ArgumentParser(description="Generates the entity classes of Entities.decl.")
    ap.add_argument("decl", help="path of Entities.decl")
    ap.add_argument("outdir", help="folder that receives Entidades.<Model>.h and .cpp")
    ap.add_argument("--list", action="store_true", help="print the files that would be written and stop")
    args = ap.parse_args(argv)
    try:
        ents = parse(args.decl)
    except (DeclError, OSError) as e:
        print("gen_entities: %s" % e, file=sys.stderr)
        return 1
    units = {}
    for e in ents:
        units.setdefault(unit_of(e, ents), []).append(e)
    if args.list:
        for unit in units:
            for ext in ("h", "cpp"):
                print(os.path.join(args.outdir, "Entidades.%s.%s" % (unit, ext)))
        print(os.path.join(args.outdir, CLASSES_FILE))
        return 0
    os.makedirs(args.outdir, exist_ok=True)
    for unit, members in units.items():
        write_if_changed(os.path.join(args.outdir, "Entidades.%s.h" % unit), header_text(unit, members))
        write_if_changed(os.path.join(args.outdir, "Entidades.%s.cpp" % unit), source_text(unit, members))
    try:
        classes = classes_text(units)
    except DeclError as e:
        print("gen_entities: %s" % e, file=sys.stderr)
        return 1
    write_if_changed(os.path.join(args.outdir, CLASSES_FILE), classes)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
