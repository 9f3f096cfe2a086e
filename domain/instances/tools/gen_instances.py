#!/usr/bin/env python3
"""Generates the per-entity instances of the framework generics from Instances.decl.

Usage: gen_instances.py <Instances.decl> <output folder>

Writes, only where the text changed (so that an unchanged table rebuilds nothing):
  Zuv.Instances.Declarations.h  forward declarations of the entities and one explicit instantiation
                                declaration per instance, so that no includer compiles an instance again
  Zuv.Instances.Table.inc       the table as X-macros: ZUV_INSTANCE_DAO(Class, Unit), ZUV_INSTANCE_SERVICE(Class, Unit)
  Zuv.Instances.cpp             the explicit instantiations and the class-registry entries, in one translation
                                unit: the entity headers it needs cost more to read than the instances to compile
"""
import os
import sys

UNITS = ("Zuv", "Security", "Log")
KINDS = ("dao", "service")


def fail(path, number, text):
    sys.exit(f"{path}:{number}: {text}")


def read(path):
    entries = {kind: [] for kind in KINDS}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            words = line.split()
            if len(words) != 3:
                fail(path, number, "expected: <dao|service> <Entity> <Unit>")
            kind, entity, unit = words
            if kind not in KINDS:
                fail(path, number, f"unknown kind '{kind}'")
            if unit not in UNITS:
                fail(path, number, f"unknown unit '{unit}' (one of {', '.join(UNITS)})")
            if not entity.isidentifier() or not entity.startswith("T"):
                fail(path, number, f"'{entity}' is no entity class name")
            if any(e == entity for e, _ in entries[kind]):
                fail(path, number, f"{kind} {entity} is listed twice")
            entries[kind].append((entity, unit))
    return entries


def write(folder, name, text):
    path = os.path.join(folder, name)
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path + ".tmp", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(path + ".tmp", path)


HEADER = "// {name}: generated from Instances.decl by tools/gen_instances.py; do not edit.\n"
DAO = "Vantrel::Persistence::TGenericDAO<Zuv::Model::{0}>"
SERVICE = ("Vantrel::Persistence::TGenericDataService<Zuv::Model::{0}, "
           "Vantrel::Persistence::IDAO<Zuv::Model::{0}>>")


def declarations(entries):
    name = "Zuv.Instances.Declarations.h"
    classes = sorted({e for kind in KINDS for e, _ in entries[kind]})
    out = [HEADER.format(name=name), "#pragma once\n",
           '#include "Vantrel.Persistence.DAO.h"\n', '#include "Vantrel.Persistence.DataService.h"\n\n',
           "namespace Zuv::Model {\n"]
    out += [f"class {c};\n" for c in classes]
    out.append("}\n\n")
    out += [f"extern template class {DAO.format(e)};\n" for e, _ in entries["dao"]]
    out.append("\n")
    out += [f"extern template class {SERVICE.format(e)};\n" for e, _ in entries["service"]]
    return name, "".join(out)


def table(entries):
    name = "Zuv.Instances.Table.inc"
    out = [HEADER.format(name=name),
           "// An includer defines ZUV_INSTANCE_DAO(Class, Unit) and/or ZUV_INSTANCE_SERVICE(Class, Unit) first.\n",
           "#ifdef ZUV_INSTANCE_DAO\n"]
    out += [f'ZUV_INSTANCE_DAO({e}, "{u}")\n' for e, u in entries["dao"]]
    out.append("#endif\n#ifdef ZUV_INSTANCE_SERVICE\n")
    out += [f'ZUV_INSTANCE_SERVICE({e}, "{u}")\n' for e, u in entries["service"]]
    out.append("#endif\n")
    return name, "".join(out)


def instances(entries):
    name = "Zuv.Instances.cpp"
    units = sorted({u for kind in KINDS for _, u in entries[kind]})
    out = [HEADER.format(name=name), '#include "Zuv.Instances.h"\n\n', "#include <mutex>\n"]
    out += [f'#include "Entidades.{u}.h"\n' for u in units]
    out.append('#include "Platform.Di.ClassRegistry.h"\n\n')
    out += [f"template class {DAO.format(e)};\n" for e, _ in entries["dao"]]
    out.append("\n")
    out += [f"template class {SERVICE.format(e)};\n" for e, _ in entries["service"]]
    out.append("\nnamespace Zuv::Instances {\n\n"
               "// Each DAO under IDAO<T>; each data-service base under IDataService<T> only, its declared interface,\n"
               "// so that IDAO<T> stays the DAO's when the shell binds them.\n"
               "ZUV_DI_REGISTRATION_FUNCTION(RegisterInstanceClasses) {\n"
               "    DeclareRemoteServices();\n")
    out += [f"    registry.Add<{DAO.format(e)}>().Implements<Vantrel::Persistence::IDAO<Zuv::Model::{e}>>();\n"
            for e, _ in entries["dao"]]
    out += [f"    registry.Add<{SERVICE.format(e)}>()\n"
            f"        .Implements<Vantrel::Persistence::IDataService<Zuv::Model::{e}>>();\n"
            for e, _ in entries["service"]]
    out.append("}\n\n}\n")
    return name, "".join(out)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    entries = read(sys.argv[1])
    folder = sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    files = [declarations(entries), table(entries)]
    files.append(instances(entries))
    for name, text in files:
        write(folder, name, text)


if __name__ == "__main__":
    main()
