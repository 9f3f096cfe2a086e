#!/usr/bin/env python3
"""Generates the mapped entity classes of a suite server module from its declaration file.

Usage: gen_suite_entities.py <Module.Entidades.decl> <output folder> [--desktop <Entities.decl>]

Writes <stem>.h and <stem>.cpp (stem: the declaration file's name without ".decl"), only where the text changed.
With --desktop, a statement "from <Class> ..." takes the class's members from the desktop declaration file and
changes them as the block says. Any line the generator does not understand stops the build with file and line.

Format: one statement per line; blank lines and lines starting with "#" are ignored; a value holding blanks is
written in double quotes.

  namespace <C++ namespace>          once, first
  register <Function>                the registration function that registers every class, in file order
  include <Header>                   a header the generated header includes
  external <Class> <C++ name>        a class of another module that members refer to
  enum <Name> int <Value> ...        stored as the ordinal in an integer column
  enum <Name> text <Value>=<Text> ...    stored as the text in a text column
  enum <Name>=<C++ name> ...         an enumeration another module declares, with its stored texts
  list <ListClass> <Item>            a named list class (TListEntidade<Item>)
  entity <Class> table=<TABLE>|table=- [schema=<s>] models=<M,...>|models=- [extends=<Base> join=<COLUMN>]
         [notaudit]
    key <Property> guid | assigned | sequence=<NAME>
    unique <COLUMN>[,<COLUMN>...]
    column <Property> <COLUMN> <type> <sqltype> required|null [lazy] [unique]
    ref    <Property> <COLUMN> <Target> <sqltype> required|null [mandatory] [refcol=<COLUMN>] [unique]
           [cascade=<set>]
    detail <Property> <Item> mappedby=<Member>|foreign=<COLUMN> [required] [class=<ListClass>] [cascade=<set>]
                                     (required: the foreign column is NOT NULL; needs foreign= and a
                                     cascade that holds SaveUpdate)
    plain  <Property> <type>         a member without a column
    code   "<C++ member declaration>"
    init   "<C++ statement run by the constructor>"
  end
  from <Class> [table=..] [schema=..] models=.. [sequence-prefix=<p>]   (with --desktop) the desktop class
    drop <COLUMN>                    leave the column out
    droplist <Property>              leave the detail list out
    width <COLUMN> <sqltype>         another SQL type for the column
    nullable <COLUMN> / notnull <COLUMN>
    column/ref ...                   the server's form of a desktop column in its place, or an extra member at the end
    key <Property> assigned          another key (the desktop key column is dropped when it is not the property)
    cascade <Property> <set>         other cascades for a reference
    lazy <COLUMN>                    read on first access
  end

types: integer, int64, string, decimal, double, date, datetime, time, boolean, blob, enum:<Name>; "?" before the
type makes it optional. sqltypes: integer, bigint, varchar(n), numeric(p,s), double, date, timestamp, boolean,
text, memo, blob. cascade: none, all, or SaveUpdate, Merge, Remove, RemoveOrphan, Refresh, Evict, Flush joined by
",". A reference without cascade= cascades SaveUpdate, Merge, Refresh, Evict and Flush.
"""
import os
import re
import sys

# The desktop generator: its reader of the desktop declarations and the pieces of C++ text both generators share.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "domain", "model",
                                "tools"))
import gen_entities  # noqa: E402
from gen_entities import (DeclError, cascade_expr, cpp_string, write_if_changed, HEADER_INCLUDES,  # noqa: E402
                          ORM_USINGS, column_call, detail_list_mapping, list_accessors, reference_accessors,
                          reference_call, reference_declarations, value_accessors)

TYPES = {"integer", "int64", "string", "decimal", "double", "date", "datetime", "time", "boolean", "blob"}
SQL_TYPE = re.compile(r"^(integer|bigint|date|timestamp|double|boolean|text|memo|blob|varchar\((\d+)\)|"
                      r"numeric\((\d+),(\d+)\))$")
CASCADES = gen_entities.CASCADES
DEFAULT_CASCADE = ["SaveUpdate", "Merge", "Refresh", "Evict", "Flush"]
NAME = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
QUALIFIED = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_][A-Za-z0-9_]*)*$")
COLUMN = re.compile(r"^[A-Za-z_][A-Za-z0-9_$]*$")
CPP = {"integer": "std::int32_t", "int64": "std::int64_t", "string": "std::string", "decimal": "TDecimal",
       "double": "double", "date": "TDateTime", "datetime": "TDateTime", "time": "TDateTime", "boolean": "bool",
       "blob": "TBytes"}
BY_VALUE = {"integer", "int64", "double", "boolean", "date", "datetime", "time"}
INITIAL = {"integer": " = 0", "int64": " = 0", "double": " = 0", "boolean": " = false"}


flags = gen_entities._flags
nullability = gen_entities._nullability


def cascade(value, where):
    return list(CASCADES) if value == "all" else gen_entities._cascade(value, where)


def sqltype(value, where):
    if not SQL_TYPE.match(value):
        raise DeclError("%s: unknown SQL type '%s'" % (where, value))
    return value


def column_name(value, where):
    if not COLUMN.match(value):
        raise DeclError("%s: '%s' is no column name" % (where, value))
    return value


class Module:
    def __init__(self):
        self.namespace = None
        self.register = None
        self.includes = []
        self.externals = {}
        self.enums = {}
        self.listclasses = {}
        self.entities = []


class Entity:
    def __init__(self, name, where):
        self.name, self.where = name, where
        self.table = self.schema = None
        self.models = []
        self.extends = self.join = None
        self.notaudit = False
        self.key = None
        self.unique = []
        self.members = []
        self.details = []
        self.plain = []
        self.code = []
        self.init = []


def parse_member(e, w, where, enums):
    st = w[0]
    if st == "column":
        if len(w) < 5:
            raise DeclError("%s: column needs property, column, type and SQL type" % where)
        prop, col, typ, sql = w[1:5]
        f = flags(w[5:], {"required": False, "null": False, "lazy": False, "unique": False}, where)
        optional = typ.startswith("?")
        base = typ.lstrip("?")
        enum = None
        if base.startswith("enum:"):
            enum = base[5:]
            if enum not in enums:
                raise DeclError("%s: unknown enumeration '%s'" % (where, enum))
        elif base not in TYPES:
            raise DeclError("%s: unknown property type '%s'" % (where, typ))
        if not NAME.match(prop):
            raise DeclError("%s: '%s' is no property name" % (where, prop))
        return dict(kind="column", prop=prop, column=column_name(col, where), type=base, enum=enum,
                    optional=optional, sql=sqltype(sql, where), required=nullability(f, where),
                    lazy="lazy" in f, unique="unique" in f, where=where)
    if st == "ref":
        if len(w) < 5:
            raise DeclError("%s: ref needs property, join column, target and SQL type" % where)
        prop, col, target, sql = w[1:5]
        f = flags(w[5:], {"required": False, "null": False, "mandatory": False, "refcol": True, "unique": False,
                          "cascade": True}, where)
        return dict(kind="ref", prop=prop, column=column_name(col, where), target=target, sql=sqltype(sql, where),
                    required=nullability(f, where), mandatory="mandatory" in f, refcol=f.get("refcol"),
                    unique="unique" in f,
                    cascade=cascade(f["cascade"], where) if "cascade" in f else list(DEFAULT_CASCADE), where=where)
    raise DeclError("%s: unknown statement '%s'" % (where, st))


def parse(path, desktop=None):
    mod = Module()
    cur = None
    for no, where, w in gen_entities.statements(path):
        st = w[0]
        if cur is None:
            if st == "namespace":
                if len(w) != 2 or not QUALIFIED.match(w[1]) or mod.namespace:
                    raise DeclError("%s: namespace takes one C++ namespace, once" % where)
                mod.namespace = w[1]
            elif mod.namespace is None:
                raise DeclError("%s: the file starts with 'namespace'" % where)
            elif st == "register":
                if len(w) != 2 or not NAME.match(w[1]):
                    raise DeclError("%s: register takes one function name" % where)
                mod.register = w[1]
            elif st == "include":
                if len(w) != 2:
                    raise DeclError("%s: include takes one header" % where)
                mod.includes.append(w[1])
            elif st == "external":
                if len(w) != 3 or not NAME.match(w[1]) or not QUALIFIED.match(w[2]):
                    raise DeclError("%s: external takes a class and its C++ name" % where)
                mod.externals[w[1]] = w[2]
            elif st == "enum":
                enum_name, _, qualified = w[1].partition("=") if len(w) > 1 else ("", "", "")
                if len(w) < 4 or not NAME.match(enum_name) or w[2] not in ("int", "text") or \
                        (qualified and not QUALIFIED.match(qualified)):
                    raise DeclError("%s: enum takes a name (=its C++ name when another module declares "
                                    "it), 'int' or 'text', and values" % where)
                values = []
                for v in w[3:]:
                    name, eq, stored = v.partition("=")
                    if not NAME.match(name) or (w[2] == "text") != bool(eq):
                        raise DeclError("%s: bad enumeration value '%s'" % (where, v))
                    values.append((name, stored))
                mod.enums[enum_name] = dict(kind=w[2], values=values, qualified=qualified or None)
            elif st == "list":
                if len(w) != 3 or not NAME.match(w[1]) or not NAME.match(w[2]):
                    raise DeclError("%s: list takes a list class and its item class" % where)
                mod.listclasses[w[1]] = w[2]
            elif st in ("entity", "from"):
                if len(w) < 2 or not NAME.match(w[1]):
                    raise DeclError("%s: %s needs a class name" % (where, st))
                cur = Entity(w[1], where)
                allowed = {"table": True, "schema": True, "models": True, "extends": True, "join": True,
                           "notaudit": False}
                if st == "from":
                    allowed["sequence-prefix"] = True
                f = flags(w[2:], allowed, where)
                if st == "entity" and ("table" not in f or "models" not in f):
                    raise DeclError("%s: entity needs table= and models=" % where)
                if ("extends" in f) != ("join" in f):
                    raise DeclError("%s: extends= and join= go together" % where)
                cur.table = f.get("table")
                cur.schema = f.get("schema")
                cur.models = [] if f.get("models", "-") == "-" else f["models"].split(",")
                if not all(NAME.match(m) for m in cur.models):
                    raise DeclError("%s: bad model list" % where)
                cur.extends, cur.join = f.get("extends"), f.get("join")
                cur.notaudit = "notaudit" in f
                cur.kind = st
                if st == "from":
                    if desktop is None:
                        raise DeclError("%s: 'from' needs the desktop declarations (--desktop)" % where)
                    from_desktop(cur, desktop, f.get("sequence-prefix", ""), where)
            else:
                raise DeclError("%s: unknown statement '%s'" % (where, st))
            continue
        if st == "end":
            if cur.table == "-":
                cur.table = None
            if cur.key is None and cur.extends is None:
                raise DeclError("%s: %s has no key" % (where, cur.name))
            mod.entities.append(cur)
            cur = None
        elif st == "key":
            if len(w) != 3:
                raise DeclError("%s: key needs a property and a kind" % where)
            kind, eq, seq = w[2].partition("=")
            if (kind, bool(eq)) not in (("sequence", True), ("guid", False), ("assigned", False)):
                raise DeclError("%s: unknown key kind '%s'" % (where, w[2]))
            if cur.kind == "from" and cur.key and cur.key["prop"] != w[1]:
                cur.members = [m for m in cur.members if m["prop"] != cur.key["prop"]]
            cur.key = dict(prop=w[1], kind=kind, sequence=seq or None)
        elif st == "unique":
            if len(w) != 2:
                raise DeclError("%s: unique takes one comma-separated column list" % where)
            cur.unique.append(w[1].split(","))
        elif st in ("column", "ref"):
            member = parse_member(cur, w, where, mod.enums)
            same = [i for i, m in enumerate(cur.members) if m["column"].upper() == member["column"].upper()]
            if cur.kind == "from" and same:
                cur.members[same[0]] = member   # the server's own form of a desktop column, in its place
            else:
                cur.members.append(member)
        elif st == "detail":
            if len(w) < 3:
                raise DeclError("%s: detail needs property and item class" % where)
            f = flags(w[3:], {"mappedby": True, "foreign": True, "required": False, "class": True,
                              "cascade": True}, where)
            if ("mappedby" in f) == ("foreign" in f):
                raise DeclError("%s: detail needs exactly one of mappedby= and foreign=" % where)
            cascades = cascade(f.get("cascade", "none"), where)
            # A NOT NULL foreign column is written with the detail's row only by the owner's save; a detail
            # stored on its own first (a list that does not cascade saves) would have none to write.
            if "required" in f and ("foreign" not in f or "SaveUpdate" not in cascades):
                raise DeclError("%s: required needs foreign= and a list that cascades saves" % where)
            cur.details.append(dict(prop=w[1], target=w[2], mappedby=f.get("mappedby"),
                                    foreign=f.get("foreign"), foreign_required="required" in f,
                                    listclass=f.get("class"), cascade=cascades, where=where))
        elif st == "plain":
            if len(w) != 3 or w[2].lstrip("?") not in TYPES:
                raise DeclError("%s: plain takes a property and a type" % where)
            cur.plain.append(dict(prop=w[1], type=w[2].lstrip("?"), optional=w[2].startswith("?")))
        elif st == "code":
            if len(w) != 2:
                raise DeclError("%s: code takes one quoted C++ declaration" % where)
            cur.code.append(w[1])
        elif st == "init":
            if len(w) != 2:
                raise DeclError("%s: init takes one quoted C++ statement" % where)
            cur.init.append(w[1])
        elif cur.kind == "from" and st in ("drop", "droplist", "width", "nullable", "notnull", "cascade", "lazy"):
            override(cur, w, where)
        else:
            raise DeclError("%s: unknown statement '%s'" % (where, st))
    if cur:
        raise DeclError("%s: %s has no 'end'" % (path, cur.name))
    if mod.namespace is None or mod.register is None:
        raise DeclError("%s: the file needs 'namespace' and 'register'" % path)
    check(path, mod)
    return mod


def member_by_column(e, column, where):
    for m in e.members:
        if m["column"] == column:
            return m
    raise DeclError("%s: %s maps no column %s" % (where, e.name, column))


def override(e, w, where):
    st = w[0]
    if st == "drop":
        if len(w) != 2:
            raise DeclError("%s: drop takes a column" % where)
        m = member_by_column(e, w[1], where)
        e.members.remove(m)
        e.details = [d for d in e.details if d.get("foreign") != w[1]]
    elif st == "droplist":
        if len(w) != 2 or not [d for d in e.details if d["prop"] == w[1]]:
            raise DeclError("%s: %s has no list %s" % (where, e.name, w[1] if len(w) > 1 else ""))
        e.details = [d for d in e.details if d["prop"] != w[1]]
    elif st == "width":
        if len(w) != 3:
            raise DeclError("%s: width takes a column and an SQL type" % where)
        member_by_column(e, w[1], where)["sql"] = sqltype(w[2], where)
    elif st in ("nullable", "notnull"):
        if len(w) != 2:
            raise DeclError("%s: %s takes a column" % (where, st))
        member_by_column(e, w[1], where)["required"] = st == "notnull"
    elif st == "lazy":
        if len(w) != 2:
            raise DeclError("%s: lazy takes a column" % where)
        member_by_column(e, w[1], where)["lazy"] = True
    elif st == "cascade":
        if len(w) != 3:
            raise DeclError("%s: cascade takes a property and a set" % where)
        refs = [m for m in e.members if m["prop"] == w[1] and m["kind"] == "ref"]
        if not refs:
            raise DeclError("%s: %s has no reference %s" % (where, e.name, w[1]))
        refs[0]["cascade"] = cascade(w[2], where)


def from_desktop(e, desktop, prefix, where):
    d = desktop.get(e.name)
    if d is None:
        raise DeclError("%s: the desktop declares no class %s" % (where, e.name))
    if e.table is None:
        e.table = d.table
    for m in d.members:
        if m["kind"] == "column":
            typ = m["type"]
            e.members.append(dict(kind="column", prop=m["prop"], column=m["column"], type=typ, enum=None,
                                  optional=m["optional"], sql=m["sql"], required=m["required"], lazy=m["lazy"],
                                  unique=False, where=where))
        else:
            e.members.append(dict(kind="ref", prop=m["prop"], column=m["column"], target=m["target"],
                                  sql=m["sql"], required=m["required"], mandatory=m["mandatory"],
                                  refcol=m["refcol"], unique=False, cascade=list(m["cascade"]), where=where))
    for l in d.lists:
        e.details.append(dict(prop=l["prop"], target=l["target"], mappedby=l["mappedby"], foreign=l["foreign"],
                              listclass=None, cascade=list(l["cascade"]), orderby=l["orderby"], where=where))
    k = d.key
    kind = "sequence" if k["kind"] in ("sequence", "generator") else "assigned"
    seq = (prefix + k["generator"]) if k["kind"] == "sequence" else None
    if k["kind"] == "generator":
        kind = "guid"
    e.key = dict(prop=k["prop"], kind=kind, sequence=seq)
    e.unique = [list(u) for u in d.unique]
    e.notaudit = e.notaudit or d.notaudit


def check(path, mod):
    by = {}
    for e in mod.entities:
        if e.name in by:
            raise DeclError("%s: class %s declared twice" % (e.where, e.name))
        by[e.name] = e
    known = set(by) | set(mod.externals)
    for e in mod.entities:
        if e.extends and e.extends not in known:
            raise DeclError("%s: unknown parent class %s" % (e.where, e.extends))
        props = [m["prop"] for m in e.members] + [d["prop"] for d in e.details] + [p["prop"] for p in e.plain]
        if len(set(props)) != len(props):
            raise DeclError("%s: %s declares a property twice" % (e.where, e.name))
        cols = [m["column"].upper() for m in e.members]
        if len(set(cols)) != len(cols):
            raise DeclError("%s: %s maps a column twice" % (e.where, e.name))
        if e.key and not e.extends:
            keys = [m for m in e.members if m["prop"] == e.key["prop"] and m["kind"] == "column"]
            if len(keys) != 1:
                raise DeclError("%s: key %s of %s is not one of its columns" % (e.where, e.key["prop"], e.name))
        for u in e.unique:
            for c in u:
                if c.upper() not in cols:
                    raise DeclError("%s: unique column %s is not mapped by %s" % (e.where, c, e.name))
        for m in e.members:
            if m["kind"] == "ref" and m["target"] not in known:
                raise DeclError("%s: unknown class %s" % (m["where"], m["target"]))
        for d in e.details:
            if d["target"] not in known:
                raise DeclError("%s: unknown class %s" % (d["where"], d["target"]))
            if d["listclass"] and mod.listclasses.get(d["listclass"]) != d["target"]:
                raise DeclError("%s: %s is no list class of %s" % (d["where"], d["listclass"], d["target"]))


def value_type(m):
    t = m["enum"] if m.get("enum") else CPP[m["type"]]
    return "Nullable<%s>" % t if m["optional"] else t


def field_type(m):
    if m.get("enum") and True:
        base = "std::int32_t" if m["enum_kind"] == "int" else m["enum"]
        t = "Nullable<%s>" % base if m["optional"] else base
    else:
        t = value_type(m)
    return "Lazy<%s>" % t if m["lazy"] else t


def list_type(mod, d):
    return d["listclass"] or "TDetailList<%s>" % d["target"]


def class_decl(mod, e):
    base = " : public %s" % e.extends if e.extends else ""
    out = ["class %s%s {" % (e.name, base), "public:"]
    if e.init:
        out.append("    %s();" % e.name)
    if e.code and not e.extends:
        out.append("    virtual ~%s() = default;" % e.name)
    for m in e.members:
        p = m["prop"]
        if m["kind"] == "ref":
            out.extend(reference_declarations(m))
            continue
        t = value_type(m)
        by_value = (m["type"] in BY_VALUE or m.get("enum")) and not m["optional"]
        ret = t if by_value else "const %s&" % t if not (m.get("enum") and m["enum_kind"] == "int") else t
        arg = t if by_value else "const %s&" % t
        if m.get("enum") and m["enum_kind"] == "int":
            if m["optional"]:
                get = ("F%s%s.IsNull() ? %s() : %s(static_cast<%s>(F%s%s.Value()))"
                       % (p, ".Value()" if m["lazy"] else "", t, t, m["enum"], p, ".Value()" if m["lazy"] else ""))
                put = "F%s = Value.IsNull() ? Nullable<std::int32_t>() : Nullable<std::int32_t>(static_cast<std::int32_t>(Value.Value()))" % p
            else:
                get = "static_cast<%s>(F%s)" % (m["enum"], p)
                put = "F%s = static_cast<std::int32_t>(Value)" % p
            out.append("    %s %s() const { return %s; }" % (t, p, get))
            out.append("    void Set%s(%s Value) { %s; }" % (p, arg, put))
            continue
        out.extend(value_accessors(p, ret, arg, m["lazy"]))
    for d in e.details:
        out.extend(list_accessors(list_type(mod, d), d["prop"]))
    for p in e.plain:
        t = CPP[p["type"]]
        if p["optional"]:
            t = "Nullable<%s>" % t
        out.append("    const %s& %s() const { return F%s; }" % (t, p["prop"], p["prop"]))
        out.append("    void Set%s(const %s& Value) { F%s = Value; }" % (p["prop"], t, p["prop"]))
    for c in e.code:
        out.append("    " + c)
    if e.table:
        out.append("")
        out.append("    static void DeclareMapping(Platform::Orm::TEntityMap<%s>& m);" % e.name)
    if e.members or e.details or e.plain:
        out.append("")
        out.append("private:")
    for m in e.members:
        if m["kind"] == "ref":
            out.append("    Proxy<%s> F%s;" % (m["target"], m["prop"]))
            continue
        init = ""
        if not (m["optional"] or m["lazy"]):
            init = " = 0" if (m.get("enum") and m["enum_kind"] == "int") else \
                ("{}" if m.get("enum") else INITIAL.get(m["type"], ""))
        out.append("    %s F%s%s;" % (field_type(m), m["prop"], init))
    for d in e.details:
        out.append("    %s F%s;" % (list_type(mod, d), d["prop"]))
    for p in e.plain:
        t = CPP[p["type"]]
        if p["optional"]:
            t = "Nullable<%s>" % t
        out.append("    %s F%s%s;" % (t, p["prop"], "" if p["optional"] else INITIAL.get(p["type"], "")))
    out.append("};")
    return out


def mapping_def(mod, e):
    out = ["void %s::DeclareMapping(Platform::Orm::TEntityMap<%s>& m) {" % (e.name, e.name)]
    head = "    m"
    if e.table:
        head += ".Table(%s%s)" % (cpp_string(e.table), ", " + cpp_string(e.schema) if e.schema else "")
    for model in e.models:
        head += ".Model(%s)" % cpp_string(model)
    if e.key and not e.extends:
        head += ".Id({%s})" % cpp_string(e.key["prop"])
        if e.key["kind"] == "sequence":
            head += ".Sequence(%s)" % cpp_string(e.key["sequence"])
        elif e.key["kind"] == "guid":
            head += ".Generator(\"TSmartGuid36Generator\")"
        else:
            head += ".IdSetByProgram()"
    uniques = list(e.unique) + [[m["column"]] for m in e.members if m["unique"]]
    for u in uniques:
        head += ".UniqueKey({%s})" % ", ".join(cpp_string(c) for c in u)
    if e.notaudit:
        head += ".NotAudit()"
    if head != "    m":
        out.append(head + ";")
    if e.extends:
        out.append("    m.Inherits<%s>(%s);" % (e.extends, cpp_string(e.join)))
    for m in e.members:
        if m["kind"] == "ref":
            line = reference_call(e, m) + ".Lazy()"
            if m["required"] or m["mandatory"]:
                line += ".Required()"
            if m["cascade"]:
                line += ".Cascade(%s)" % cascade_expr(m["cascade"])
            out.append(line + ";")
            continue
        if m.get("enum") and m["enum_kind"] == "text":
            length = re.match(r"varchar\((\d+)\)", m["sql"])
            if not length:
                raise DeclError("%s: a text enumeration needs varchar(n)" % m["where"])
            texts = ", ".join("{%s::%s, %s}" % (m["enum"], v, cpp_string(t))
                              for v, t in mod.enums[m["enum"]]["values"])
            line = "    m.Enumeration(%s, &%s::F%s, %s, %s, {%s})" % (
                cpp_string(m["prop"]), e.name, m["prop"], cpp_string(m["column"]), length.group(1), texts)
        else:
            line = column_call(e, m)
        if m["required"]:
            line += ".Required()"
        out.append(line + ";")
    for d in e.details:
        line = detail_list_mapping(e, d)
        if d.get("foreign") and d.get("foreign_required"):
            # The foreign column is NOT NULL: the details exist only with their owner.
            column = ".ForeignJoinColumn(%s)" % cpp_string(d["foreign"])
            line = line.replace(column, ".ForeignJoinColumn(%s, true)" % cpp_string(d["foreign"]))
        out.append(line)
    out.append("}")
    return out


def header_text(stem, mod):
    out = ["// %s.h: the mapped entity classes of the module, generated from %s.decl by" % (stem, stem),
           "// server/zuv/tools/gen_suite_entities.py; do not edit.",
           "#pragma once",
           *HEADER_INCLUDES]
    out += ['#include "%s"' % h for h in mod.includes]
    out += ["", "namespace %s {" % mod.namespace, "", *ORM_USINGS]
    for name, qualified in mod.externals.items():
        if qualified.rsplit("::", 1)[0] != mod.namespace:
            out.append("using %s;" % qualified)
    out.append("")
    for name, en in mod.enums.items():
        if en["qualified"]:
            out.append("using %s;" % en["qualified"])
        else:
            out.append("enum class %s { %s };" % (name, ", ".join(v for v, _ in en["values"])))
    out.append("")
    out.append("class %s;" % ";\nclass ".join(e.name for e in mod.entities))
    for lc, item in mod.listclasses.items():
        out.append("class %s : public Suite::Comum::TListEntidade<%s> {};" % (lc, item))
    for e in mod.entities:
        out.append("")
        out.extend(class_decl(mod, e))
    acc = [line for e in mod.entities for line in reference_accessors(e)]
    if acc:
        out.append("")
        out.extend(acc)
    out += ["", "// Registers every class of the module with the mapper, parents before subclasses.",
            "void %s();" % mod.register, "", "} // namespace %s" % mod.namespace, ""]
    return "\n".join(out)


def source_text(stem, mod):
    out = ["// %s.cpp: the mappings of the module's entity classes, generated from %s.decl; do not edit." % (stem, stem),
           '#include "%s.h"' % stem, "", "#include <mutex>", "", "namespace %s {" % mod.namespace]
    for e in mod.entities:
        if e.init:
            out.append("")
            out.append("%s::%s() {" % (e.name, e.name))
            out += ["    %s" % s for s in e.init]
            out.append("}")
    for e in mod.entities:
        if e.table:
            out.append("")
            out.extend(mapping_def(mod, e))
    out += ["", "void %s() {" % mod.register, "    static std::once_flag once;", "    std::call_once(once, [] {"]
    for e in mod.entities:
        if e.table:
            out.append("        Platform::Orm::TMappingRegistry::Register<%s>(%s);" % (e.name, cpp_string(e.name)))
    out += ["    });", "}", "", "} // namespace %s" % mod.namespace, ""]
    return "\n".join(out)


def load_desktop(path):
    return {e.name: e for e in gen_entities.parse(path)}


def main(argv):
    args = list(argv)
    desktop = None
    if "--desktop" in args:
        i = args.index("--desktop")
        if i + 1 >= len(args):
            sys.exit(__doc__)
        desktop_path = args[i + 1]
        del args[i:i + 2]
        try:
            desktop = load_desktop(desktop_path)
        except (DeclError, OSError) as ex:
            print("gen_suite_entities: %s" % ex, file=sys.stderr)
            return 1
    if len(args) != 2:
        sys.exit(__doc__)
    decl, outdir = args
    try:
        mod = parse(decl, desktop)
        for e in mod.entities:
            for m in e.members:
                if m.get("enum"):
                    m["enum_kind"] = mod.enums[m["enum"]]["kind"]
        stem = os.path.basename(decl)[:-len(".decl")] if decl.endswith(".decl") else os.path.basename(decl)
        header, source = header_text(stem, mod), source_text(stem, mod)
    except (DeclError, OSError) as ex:
        print("gen_suite_entities: %s" % ex, file=sys.stderr)
        return 1
    os.makedirs(outdir, exist_ok=True)
    write_if_changed(os.path.join(outdir, stem + ".h"), header)
    write_if_changed(os.path.join(outdir, stem + ".cpp"), source)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
