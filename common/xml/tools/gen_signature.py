#!/usr/bin/env python3
"""Generates the XML Signature and XAdES data classes (Zof2.Xml.Crypto.Signature.h/.cpp) from Signature.decl."""
import sys
from pathlib import Path

UNIT = "Zof2.Xml.Crypto.Signature"


def parse(path):
    namespaces, classes = {}, []
    for number, raw in enumerate(Path(path).read_text(encoding="utf-8").splitlines(), 1):
        line = raw.split("#", 1)[0].rstrip() if not raw.lstrip().startswith("ns ") else raw.rstrip()
        if not line.strip():
            continue
        words = line.split()
        if words[0] == "ns":
            namespaces[words[1]] = words[2]
        elif words[0] == "class":
            options = dict(w.split("=", 1) for w in words[3:])
            classes.append({"name": words[1], "ns": words[2], "base": options.get("base"),
                            "root": options.get("root"), "members": []})
        elif words[0] in ("attr", "elem", "text"):
            if words[0] == "text":
                member = {"kind": "text", "name": "Value", "type": words[1], "ns": None, "prop": "Value"}
            else:
                member = {"kind": words[0], "name": words[1], "type": words[2], "ns": None, "prop": words[1]}
                for w in words[3:]:
                    if w.startswith("@"):
                        member["ns"] = w[1:]
                    elif w.startswith("prop="):
                        member["prop"] = w[5:]
                    else:
                        sys.exit(f"{path}:{number}: unknown option {w}")
            classes[-1]["members"].append(member)
        else:
            sys.exit(f"{path}:{number}: unknown line")
    return namespaces, classes


SIMPLE = {"text": "Nullable<std::string>", "bytes": "Nullable<TBytes>", "datetime": "Nullable<TDateTime>"}


def cpp_type(t):
    if t in SIMPLE:
        return SIMPLE[t]
    if t == "list:text":
        return "std::vector<std::string>"
    if t.startswith("list:"):
        return f"std::vector<std::unique_ptr<T{t[5:]}>>"
    return f"std::unique_ptr<T{t}>"


def is_object(t):
    return t not in SIMPLE and not t.startswith("list:")


def generate(namespaces, classes, out_dir):
    h = [f"// The XML Signature and XAdES 1.3.2 data classes, generated from Signature.decl by tools/gen_signature.py:",
         "// data only, mapped for the XML serializer and the reading handlers. Object members are owned: a setter frees",
         "// the member it replaces (unless it is given the same object) and keeps the new one.",
         "#pragma once", "#include <memory>", "#include <string>", "#include <vector>", '#include "Zof2.Xml.Rtti.h"', "",
         "namespace Zof::Xml::Crypto::Signature {", "", "using Zof::Xml::Nullable;", "using Zof::Xml::TBytes;",
         "using Zof::Xml::TDateTime;", "using Zof::Xml::TObject;", ""]
    for ns, uri in namespaces.items():
        h.append(f'inline constexpr const char* {ns.capitalize()}Namespace = "{uri}";')
    h.append("")
    for c in classes:
        h.append(f"class T{c['name']};")
    h.append("")
    cpp = [f"// Generated from Signature.decl by tools/gen_signature.py: owned members and the mapping declarations.",
           f'#include "{UNIT}.h"', "#include <mutex>", '#include "Zof2.Xml.Attributes.h"', "",
           "namespace Zof::Xml::Crypto::Signature {", ""]
    for c in classes:
        base = f"T{c['base']}" if c["base"] else "TObject"
        h += [f"class T{c['name']} : public {base} {{", "public:", f"    T{c['name']}();",
              f"    ~T{c['name']}() override;"]
        for m in c["members"]:
            t, field, prop = cpp_type(m["type"]), "F" + m["name"], m["prop"]
            if is_object(m["type"]):
                h.append(f"    T{m['type']}* {prop}() const {{ return {field}.get(); }}")
                h.append(f"    void Set{prop}(T{m['type']}* value);")
                cpp += [f"void T{c['name']}::Set{prop}(T{m['type']}* value) {{",
                        f"    if (value != {field}.get()) {field}.reset(value);", "}", ""]
            elif m["type"].startswith("list:"):
                h.append(f"    {t}& {prop}() {{ return {field}; }}")
                h.append(f"    const {t}& {prop}() const {{ return {field}; }}")
                h.append(f"    void Set{prop}({t} value) {{ {field} = std::move(value); }}")
            else:
                h.append(f"    const {t}& {prop}() const {{ return {field}; }}")
                h.append(f"    void Set{prop}(const {t}& value) {{ {field} = value; }}")
        if c["members"]:
            h.append("")
        for m in c["members"]:
            h.append(f"    {cpp_type(m['type'])} F{m['name']};")
        h += ["};", ""]
        cpp += [f"T{c['name']}::T{c['name']}() = default;", f"T{c['name']}::~T{c['name']}() = default;", ""]
    h += ["// Declares every class to the XML mapping; later calls do nothing.", "void RegisterXmlSignatureClasses();",
          "", "}", ""]
    cpp += ["void RegisterXmlSignatureClasses() {", "    static std::once_flag once;", "    std::call_once(once, [] {"]
    for c in classes:
        name = f"T{c['name']}"
        attrs = [f"XmlNamespaceAttribute({c['ns'].capitalize()}Namespace)"]
        if c["root"]:
            attrs += [f'XmlRootAttribute("{c["root"]}")',
                      "XmlNamespaceSerializationAttribute(TNamespaceSerialization::Always)"]
        line = [f'        TXmlRtti::DeclareClass<{name}>("{UNIT}.{name}")']
        if c["base"]:
            line.append(f"            .Inherits<T{c['base']}>()")
        line.append(f"            .Attribute({', '.join(attrs)})")
        for m in c["members"]:
            marks = []
            if m["kind"] == "attr":
                marks.append(f'XmlAttributeAttribute("{m["name"]}")')
            elif m["kind"] == "elem":
                marks.append(f'XmlElementAttribute("{m["name"]}")')
            else:
                marks.append("XmlTextAttribute()")
            if m["ns"]:
                marks.append(f"XmlNamespaceAttribute({m['ns'].capitalize()}Namespace)")
            line.append(f'            .Field<&{name}::F{m["name"]}>("F{m["name"]}", {", ".join(marks)})')
        line[-1] += ";"
        cpp += line
    cpp += ["    });", "}", "", "}", ""]
    out = Path(out_dir)
    out.mkdir(parents=True, exist_ok=True)
    for suffix, text in ((".h", h), (".cpp", cpp)):
        target = out / f"{UNIT}{suffix}"
        content = "\n".join(text)
        if not target.exists() or target.read_text(encoding="utf-8") != content:
            target.write_text(content, encoding="utf-8")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: gen_signature.py Signature.decl <output folder>")
    generate(*parse(sys.argv[1]), sys.argv[2])
