#!/usr/bin/env python3
"""Generates the NFS-e web API records (VantrelApiDtos.h/.cpp) and their JSON converter (VantrelApiJson.h/.cpp)
from VantrelApiDtos.decl. A declaration it does not understand stops it with the file, the line and the reason."""
import re
import sys
from pathlib import Path

DTOS, JSON = "VantrelApiDtos", "VantrelApiJson"
NAME = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
# A JSON member name is emitted inside a C++ string literal: printable ASCII without quote or backslash.
MEMBER = re.compile(r'^[\x21\x23-\x5b\x5d-\x7e]+$')
RULES = ("always", "hasvalue", "created", "assigned")
# type -> (C++ type, how a setter takes it, converter suffix)
SCALARS = {
    "text": ("std::string", "std::string", "String"),
    "int32": ("std::int32_t", "std::int32_t", "Integer"),
    "int64": ("std::int64_t", "std::int64_t", "Int64"),
    "float64": ("double", "double", "Double"),
    "date": ("TDateTime", "TDateTime", "TDate"),
    "datetime": ("TDateTime", "TDateTime", "TDateTime"),
    "flag": ("bool", "bool", "Boolean"),
}
# Names the generated code already uses in its namespace.
TAKEN = {"TApiTextList", "TApiObjectList", "TOwned", "TJsonConverter", "TCustomJsonConverter", "TJsonWrapper",
         "TJsonValue", "TDateTime", "TBytes", "CheckListIndex"}
KEYWORDS = set("""alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t
char32_t class compl concept const consteval constexpr constinit const_cast continue co_await co_return co_yield
decltype default delete do double dynamic_cast else enum explicit export extern false float for friend goto if
inline int long mutable namespace new noexcept not not_eq nullptr operator or or_eq private protected public
register reinterpret_cast requires return short signed sizeof static static_assert static_cast struct switch
template this thread_local throw true try typedef typeid typename union unsigned using virtual void volatile
wchar_t while xor xor_eq""".split())


class DeclError(Exception):
    pass


class Member:
    def __init__(self, json, prop, typ, rule, line):
        self.json, self.prop, self.type, self.rule, self.line = json, prop, typ, rule, line


class Record:
    def __init__(self, name, line):
        self.name, self.line, self.members, self.alias = name, line, [], None


class List:
    def __init__(self, name, element, line):
        self.name, self.element, self.line = name, element, line


def _identifier(word, what, where):
    if not NAME.match(word) or word in KEYWORDS:
        raise DeclError(f"{where}: '{word}' is not a valid {what} name")


def parse(path):
    records, lists, names = [], [], {}
    current = None

    def declare(name, where, line):
        _identifier(name, "class", where)
        if name in TAKEN:
            raise DeclError(f"{where}: the class name '{name}' is reserved")
        if name in names:
            raise DeclError(f"{where}: class '{name}' is already declared on line {names[name]}")
        names[name] = line

    for number, raw in enumerate(Path(path).read_text(encoding="utf-8").splitlines(), 1):
        where = f"{path}:{number}"
        words = raw.split("#", 1)[0].split()
        if not words:
            continue
        indented = raw[:1].isspace()
        if not indented and words[0] == "record":
            if len(words) == 2:
                alias = None
            elif len(words) == 4 and words[2] == "as":
                alias = words[3]
            else:
                raise DeclError(f"{where}: expected 'record <Class>' or 'record <Class> as <OtherClass>'")
            declare(words[1], where, number)
            current = Record(words[1], number)
            if alias is not None:
                source = next((r for r in records if r.name == alias), None)
                if source is None:
                    raise DeclError(f"{where}: unknown record '{alias}' (a record named by 'as' must be declared above)")
                current.alias = alias
                current.members = [Member(m.json, m.prop, m.type, m.rule, m.line) for m in source.members]
            records.append(current)
        elif not indented and words[0] == "list":
            if len(words) != 3:
                raise DeclError(f"{where}: expected 'list <Class> <element>'")
            declare(words[1], where, number)
            lists.append(List(words[1], words[2], number))
            current = None
        elif indented and current is not None:
            if current.alias is not None:
                raise DeclError(f"{where}: record '{current.name}' takes the members of '{current.alias}' and "
                                "declares none of its own")
            if len(words) != 4:
                raise DeclError(f"{where}: expected '<member> <Property> <type> <written>'")
            json, prop, typ, rule = words
            if not MEMBER.match(json):
                raise DeclError(f"{where}: '{json}' is not a valid JSON member name")
            _identifier(prop, "property", where)
            if rule not in RULES:
                raise DeclError(f"{where}: unknown written rule '{rule}' (expected {', '.join(RULES)})")
            for m in current.members:
                if m.json == json:
                    raise DeclError(f"{where}: duplicate member '{json}' in record '{current.name}' (line {m.line})")
                if m.prop == prop:
                    raise DeclError(f"{where}: duplicate property '{prop}' in record '{current.name}' (line {m.line})")
            current.members.append(Member(json, prop, typ, rule, number))
        elif indented:
            raise DeclError(f"{where}: a member line outside a record")
        else:
            raise DeclError(f"{where}: unknown statement '{words[0]}'")
    _check(path, records, lists)
    return records, lists


def _check(path, records, lists):
    by_name = {r.name: r for r in records}
    list_names = {l.name for l in lists}
    for l in lists:
        if l.element != "text" and l.element not in by_name:
            raise DeclError(f"{path}:{l.line}: unknown element type '{l.element}' of list '{l.name}' "
                            "(expected text or a record)")
    for r in records:
        if not r.members:
            raise DeclError(f"{path}:{r.line}: record '{r.name}' has no members")
        methods = {}
        for m in r.members:
            where = f"{path}:{m.line}"
            if m.type in SCALARS:
                if m.rule not in ("always", "hasvalue"):
                    raise DeclError(f"{where}: the scalar '{m.prop}' is written 'always' or 'hasvalue', not '{m.rule}'")
            elif m.type in by_name or m.type in list_names:
                if m.rule not in ("created", "assigned"):
                    raise DeclError(f"{where}: the sub-record or list '{m.prop}' is written 'created' or 'assigned', "
                                    f"not '{m.rule}'")
            else:
                raise DeclError(f"{where}: unknown type '{m.type}'")
            names = [m.prop, "Set" + m.prop]
            if m.rule == "hasvalue":
                names += [m.prop + "HasValue", "Set" + m.prop + "HasValue"]
            for n in names:
                if n in methods or n == r.name:
                    raise DeclError(f"{where}: the accessor '{n}' of '{m.prop}' clashes with another of record "
                                    f"'{r.name}'")
                methods[n] = m
    # A record that creates, directly or further down, a record of its own class would never finish constructing.
    for r in records:
        seen = set()

        def walk(rec):
            for m in rec.members:
                if m.rule == "created" and m.type in by_name:
                    if m.type == r.name:
                        raise DeclError(f"{path}:{m.line}: '{rec.name}.{m.prop}' creates a '{r.name}' inside itself "
                                        "without end")
                    if m.type not in seen:
                        seen.add(m.type)
                        walk(by_name[m.type])
        walk(r)


def cpp_type(m):
    if m.type in SCALARS:
        return SCALARS[m.type][0]
    return f"TOwned<{m.type}>"


def header(records, lists):
    h = ["// The records of the NFS-e web API, generated from VantrelApiDtos.decl by tools/gen_api_records.py.",
         "//",
         "// Every record follows the same rules: properties in the declaration's order, a getter Prop() and a setter",
         "// SetProp(); an optional scalar also has PropHasValue() / SetPropHasValue(), false at construction, set by",
         "// SetProp() and never cleared by the record. A record owns its sub-records and lists: the getter gives the",
         "// object (or null) without handing it over, the setter frees the one held unless it is given that same",
         "// object, and the destructor frees them all. Sub-records and lists marked 'created' exist, empty, from",
         "// construction; the others start null. Records check nothing.",
         "#pragma once", "#include <cstdint>", "#include <memory>", "#include <string>",
         '#include "Platform.Rtl.DateTime.h"', '#include "VantrelApiLists.h"', "",
         "namespace Zuv::Nfse::Api {", "", "using Platform::Rtl::TDateTime;", ""]
    for l in lists:
        h.append(f"class {l.name};")
    for r in records:
        h.append(f"class {r.name};")
    h.append("")
    for l in lists:
        if l.element == "text":
            h += [f"class {l.name} final : public TApiTextList {{}};", ""]
        else:
            h += [f"class {l.name} final : public TApiObjectList<{l.element}> {{", "public:", f"    {l.name}();",
                  f"    ~{l.name}();", "};", ""]
    for r in records:
        owned = any(m.type not in SCALARS for m in r.members)
        h += [f"class {r.name} {{", "public:"]
        if owned:
            h += [f"    {r.name}();", f"    ~{r.name}();"]
        else:
            h.append(f"    {r.name}() = default;")
        h += [f"    {r.name}(const {r.name}&) = delete;", f"    {r.name}& operator=(const {r.name}&) = delete;", ""]
        for m in r.members:
            p, f = m.prop, "F" + m.prop
            if m.type in SCALARS:
                t, arg, _ = SCALARS[m.type]
                ret = f"const {t}&" if t == "std::string" else t
                h.append(f"    {ret} {p}() const {{ return {f}; }}")
                value = "std::move(AValue)" if t == "std::string" else "AValue"
                if m.rule == "hasvalue":
                    h.append(f"    void Set{p}({arg} AValue) {{ {f} = {value}; {f}HasValue = true; }}")
                    h.append(f"    bool {p}HasValue() const {{ return {f}HasValue; }}")
                    h.append(f"    void Set{p}HasValue(bool AValue) {{ {f}HasValue = AValue; }}")
                else:
                    h.append(f"    void Set{p}({arg} AValue) {{ {f} = {value}; }}")
            else:
                h.append(f"    {m.type}* {p}() const {{ return {f}.Get(); }}")
                h.append(f"    void Set{p}(std::unique_ptr<{m.type}> AValue);")
        h += ["", "private:"]
        for m in r.members:
            t = cpp_type(m)
            init = {"std::int32_t": " = 0", "std::int64_t": " = 0", "double": " = 0", "bool": " = false"}.get(t, "")
            h.append(f"    {t} F{m.prop}{init};")
            if m.rule == "hasvalue":
                h.append(f"    bool F{m.prop}HasValue = false;")
        h += ["};", ""]
    h += ["}", ""]
    return "\n".join(h)


def source(records, lists):
    c = ["// Generated from VantrelApiDtos.decl by tools/gen_api_records.py: constructors, destructors and the setters",
         "// of owned sub-records and lists.", f'#include "{DTOS}.h"', "", "namespace Zuv::Nfse::Api {", ""]
    for l in lists:
        if l.element != "text":
            c += [f"{l.name}::{l.name}() = default;", f"{l.name}::~{l.name}() = default;", ""]
    for r in records:
        owned = [m for m in r.members if m.type not in SCALARS]
        if not owned:
            continue
        created = [m for m in owned if m.rule == "created"]
        if created:
            inits = ", ".join(f"F{m.prop}(std::make_unique<{m.type}>())" for m in created)
            c.append(f"{r.name}::{r.name}() : {inits} {{}}")
        else:
            c.append(f"{r.name}::{r.name}() = default;")
        # Members are destroyed in the reverse order of the fields, as the rules ask.
        c += [f"{r.name}::~{r.name}() = default;", ""]
        for m in owned:
            c += [f"void {r.name}::Set{m.prop}(std::unique_ptr<{m.type}> AValue) {{ F{m.prop}.Reset(std::move(AValue)); }}"]
        c.append("")
    c += ["}", ""]
    return "\n".join(c)


def json_header(records, lists):
    h = ["// The JSON converter of the NFS-e web API records, generated from VantrelApiDtos.decl by",
         "// tools/gen_api_records.py. Four operations per record and list class:",
         "//   <Class>ToJsonValue(record or null) -> a new object, array or JSON null; the record is not changed",
         "//   <Class>ToJson(record or null)      -> that value as compact JSON text",
         "//   <Class>FromJsonValue(value or null) -> a new record, or null for anything that is not an object (not an",
         "//                                          array, for a list); the value is not changed",
         "//   <Class>FromJson(text)              -> the text read leniently and then as above; null for text that is not",
         "//                                          JSON",
         "// Members are written in the declaration's order under their exact names; reading looks each member up by",
         "// its exact name (the first of duplicates counts), ignores unknown members and reads wrong types as the",
         "// scalar readers' defaults. The only errors are those of the scalar readers (EConvertError) and writers.",
         "#pragma once", "#include <memory>", "#include <string>", "#include <string_view>", '#include "OpenApiJson.h"',
         f'#include "{DTOS}.h"', "", "namespace Zuv::Nfse::Api {", "",
         "class TJsonConverter : public TCustomJsonConverter {", "public:",
         "    using TCustomJsonConverter::TCustomJsonConverter;", ""]
    for name in [l.name for l in lists] + [r.name for r in records]:
        h += [f"    TJsonValue {name}ToJsonValue(const {name}* AValue) const;",
              f"    std::string {name}ToJson(const {name}* AValue) const;",
              f"    std::unique_ptr<{name}> {name}FromJsonValue(const TJsonValue* AValue) const;",
              f"    std::unique_ptr<{name}> {name}FromJson(std::string_view AJson) const;"]
    h += ["};", "", "}", ""]
    return "\n".join(h)


def json_source(records, lists):
    c = ["// Generated from VantrelApiDtos.decl by tools/gen_api_records.py: the converter's operations, every record",
         "// written and read by the same rules.", f'#include "{JSON}.h"', "", "namespace Zuv::Nfse::Api {", ""]

    def text_forms(name):
        return [f"std::string TJsonConverter::{name}ToJson(const {name}* AValue) const {{",
                f"    return FJson->JsonValueToJson({name}ToJsonValue(AValue));", "}", "",
                f"std::unique_ptr<{name}> TJsonConverter::{name}FromJson(std::string_view AJson) const {{",
                "    const std::optional<TJsonValue> value = FJson->JsonToJsonValue(AJson);",
                f"    return {name}FromJsonValue(value ? &*value : nullptr);", "}", ""]

    for l in lists:
        n = l.name
        if l.element == "text":
            write, read = "StringToJsonValue(item)", "result->Add(StringFromJsonValue(&FJson->ArrayGet(*AValue, i)));"
            loop = "    for (const std::string& item : *AValue)"
        else:
            write = f"{l.element}ToJsonValue((*AValue)[i])"
            read = f"result->Add({l.element}FromJsonValue(&FJson->ArrayGet(*AValue, i)));"
            loop = "    for (int i = 0; i < AValue->Count(); ++i)"
        c += [f"TJsonValue TJsonConverter::{n}ToJsonValue(const {n}* AValue) const {{",
              "    if (!AValue)", "        return FJson->CreateNull();", "    TJsonValue result = FJson->CreateArray();",
              loop, f"        FJson->ArrayAdd(result, {write});", "    return result;", "}", "",
              f"std::unique_ptr<{n}> TJsonConverter::{n}FromJsonValue(const TJsonValue* AValue) const {{",
              "    if (!FJson->IsArray(AValue))", "        return nullptr;", f"    auto result = std::make_unique<{n}>();",
              "    for (int i = 0, count = FJson->ArrayLength(*AValue); i < count; ++i)", f"        {read}",
              "    return result;", "}", ""]
        c += text_forms(n)
    for r in records:
        n = r.name
        c += [f"TJsonValue TJsonConverter::{n}ToJsonValue(const {n}* AValue) const {{",
              "    if (!AValue)", "        return FJson->CreateNull();", "    TJsonValue result = FJson->CreateObject();"]
        for m in r.members:
            add = f'FJson->ObjAddProp(result, "{m.json}", '
            if m.type in SCALARS:
                conv = f"{SCALARS[m.type][2]}ToJsonValue(AValue->{m.prop}())"
                if m.rule == "hasvalue":
                    c += [f"    if (AValue->{m.prop}HasValue())", f"        {add}{conv});"]
                else:
                    c.append(f"    {add}{conv});")
            else:
                conv = f"{m.type}ToJsonValue(AValue->{m.prop}())"
                if m.rule == "assigned":
                    c += [f"    if (AValue->{m.prop}())", f"        {add}{conv});"]
                else:
                    c.append(f"    {add}{conv});")
        c += ["    return result;", "}", "",
              f"std::unique_ptr<{n}> TJsonConverter::{n}FromJsonValue(const TJsonValue* AValue) const {{",
              "    if (!FJson->IsObject(AValue))", "        return nullptr;", f"    auto result = std::make_unique<{n}>();",
              "    const TJsonValue* member = nullptr;"]
        for m in r.members:
            if m.type in SCALARS:
                read = f"{SCALARS[m.type][2]}FromJsonValue(member)"
            else:
                read = f"{m.type}FromJsonValue(member)"
            c += [f'    if (FJson->ObjContains(*AValue, "{m.json}", member))', f"        result->Set{m.prop}({read});"]
        c += ["    return result;", "}", ""]
        c += text_forms(n)
    c += ["}", ""]
    return "\n".join(c)


def write_if_changed(path, text):
    if not path.exists() or path.read_text(encoding="utf-8") != text:
        path.write_text(text, encoding="utf-8")


def main(argv):
    if len(argv) != 2:
        print("usage: gen_api_records.py VantrelApiDtos.decl <output folder>", file=sys.stderr)
        return 2
    try:
        records, lists = parse(argv[0])
    except (DeclError, OSError, UnicodeDecodeError) as e:
        print(f"gen_api_records: {e}", file=sys.stderr)
        return 1
    out = Path(argv[1])
    out.mkdir(parents=True, exist_ok=True)
    write_if_changed(out / f"{DTOS}.h", header(records, lists))
    write_if_changed(out / f"{DTOS}.cpp", source(records, lists))
    write_if_changed(out / f"{JSON}.h", json_header(records, lists))
    write_if_changed(out / f"{JSON}.cpp", json_source(records, lists))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
