#!/usr/bin/env python3
"""Generates the entity-set instances of the suite's server modules from Server.Instances.decl.

Usage: gen_server_instances.py <Server.Instances.decl> <output folder>

Writes, only where the text changed (so that an unchanged table rebuilds nothing):
  Server.Instances.Declarations.h  one explicit instantiation declaration per instance, so that no includer
                                   compiles an instance again
  Server.Instances.Traits.h        one trait type per set, TEntitySetTraits<Entity> (qualified name, short name,
                                   contract, GUID, permission bits, models), and TServedSetTraits<Entity>, which
                                   does not compile for an entity whose set has no contract
  Server.Instances.Table.inc       the sets as X-macros: SUITE_INSTANCE_SET(Entity, Qualified, Short, Contract,
                                   Guid, Bits, Models, Served), Bits -1 for a contract without the mark,
                                   Served false for a contract declared without a class
  Server.Instances.cpp             the explicit instantiations, the registration of the contracts and the
                                   container bindings of the named data services
Any line it does not understand stops the build with the file and line number.
"""
import os
import re
import sys

PERMISSIONS = ["List", "Get", "Insert", "Modify", "Delete"]
NAME = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
QUALIFIED_NS = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_][A-Za-z0-9_]*)*$")
GUID = re.compile(r"^\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}$")


class DeclError(Exception):
    pass


def parse(path):
    units, sets = {}, []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            where = "%s:%d" % (path, number)
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            w = line.split()
            if w[0] == "unit":
                if len(w) != 4:
                    raise DeclError(where + ": expected: unit <Unit> <Namespace> <Header>")
                unit, ns, header = w[1:]
                if not all(NAME.match(p) for p in unit.split(".")) or not QUALIFIED_NS.match(ns):
                    raise DeclError(where + ": bad unit or namespace name")
                if unit in units:
                    raise DeclError(where + ": unit %s is declared twice" % unit)
                units[unit] = dict(ns=ns, header=header)
            elif w[0] == "set":
                if len(w) != 10:
                    raise DeclError(where + ": expected: set <Entity> <Qualified> <Short> <DataService> <Contract> "
                                    "<Guid> <Permissions> <Models> <served|unserved>")
                entity, qualified, short, service, contract, guid, perms, models, served = w[1:]
                if not NAME.match(entity) or not entity.startswith("T"):
                    raise DeclError(where + ": '%s' is no entity class name" % entity)
                unit, _, cls = qualified.rpartition(".")
                if cls != entity:
                    raise DeclError(where + ": the qualified name %s does not end in %s" % (qualified, entity))
                if unit not in units:
                    raise DeclError(where + ": unit %s is not declared" % unit)
                if short != entity:
                    raise DeclError(where + ": the short name %s is not the class name %s" % (short, entity))
                impl = None
                if served.startswith("served:"):
                    impl = served[len("served:"):]
                    if not NAME.match(impl) or not impl.startswith("T"):
                        raise DeclError(where + ": '%s' is no REST service class name" % impl)
                    served = "served"
                if served not in ("served", "declared", "unserved"):
                    raise DeclError(where + ": the last column is 'served', 'served:<RestService>', 'declared' or "
                                    "'unserved'")
                named = None
                if service != "plain":
                    kind, _, iface = service.partition(":")
                    if kind != "named" or not NAME.match(iface) or not iface.startswith("I"):
                        raise DeclError(where + ": the data service is 'plain' or 'named:<Interface>'")
                    named = iface
                bits = None
                if served in ("served", "declared"):
                    if not NAME.match(contract) or not contract.startswith("I"):
                        raise DeclError(where + ": '%s' is no contract name" % contract)
                    if not GUID.match(guid):
                        raise DeclError(where + ": '%s' is no GUID in braces" % guid)
                    if perms == "none":
                        bits = -1
                    else:
                        bits = 0
                        for p in perms.split(","):
                            if p not in PERMISSIONS:
                                raise DeclError(where + ": unknown permission '%s'" % p)
                            if bits & (1 << PERMISSIONS.index(p)):
                                raise DeclError(where + ": permission '%s' is listed twice" % p)
                            bits |= 1 << PERMISSIONS.index(p)
                elif (contract, guid, perms) != ("-", "-", "-"):
                    raise DeclError(where + ": an unserved set has '-' for contract, GUID and permissions")
                model_list = models.split(",")
                if not all(NAME.match(m) for m in model_list):
                    raise DeclError(where + ": bad model list '%s'" % models)
                # The contracts of a module live in its unit "<Module>.Interfaces" (Comum.Entidade.Local's in
                # Comum.Interfaces).
                interface = unit.split(".", 1)[0] + ".Interfaces." + contract
                for s in sets:
                    if s["qualified"] == qualified:
                        raise DeclError(where + ": set %s is listed twice" % qualified)
                    if served != "unserved" and s["contract_declared"] and (s["interface"] == interface or
                                                                           s["guid"] == guid):
                        raise DeclError(where + ": contract %s or its GUID is listed twice" % interface)
                sets.append(dict(entity=entity, qualified=qualified, unit=unit, short=short, named=named,
                                 contract=contract, interface=interface, guid=guid, bits=bits, models=model_list,
                                 served=served == "served", contract_declared=served != "unserved", impl=impl))
            else:
                raise DeclError(where + ": unknown statement '%s'" % w[0])
    return units, sets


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


HEADER = "// {name}: generated from Server.Instances.decl by tools/gen_server_instances.py; do not edit.\n"


def types(units, s):
    ns = units[s["unit"]]["ns"]
    t = "%s::%s" % (ns, s["entity"])
    iface = "%s::%s" % (ns, s["named"]) if s["named"] else "Vantrel::Persistence::IDataService<%s>" % t
    return dict(
        t=t,
        dao="Vantrel::Persistence::TGenericDAO<%s>" % t,
        service="Vantrel::Persistence::TGenericDataService<%s, Vantrel::Persistence::IDAO<%s>>" % (t, t),
        rest="Vantrel::XData::TAbstractRestDataService<%s, %s>" % (t, iface))


def declarations(units, sets):
    name = "Server.Instances.Declarations.h"
    out = [HEADER.format(name=name), "#pragma once\n",
           '#include "Vantrel.Persistence.DAO.h"\n', '#include "Vantrel.Persistence.DataService.h"\n',
           '#include "Vantrel.XData.Server.Service.h"\n']
    out += ['#include "%s"\n' % h for h in sorted({units[s["unit"]]["header"] for s in sets})]
    out += ['#include "%s"\n' % h for h in sorted({dataservice_header(s) for s in sets if s["named"]})]
    out.append("\n")
    for s in sets:
        t = types(units, s)
        out.append("extern template class %s;\n" % t["dao"])
        out.append("extern template class %s;\n" % t["service"])
        if s["served"]:
            out.append("extern template class %s;\n" % t["rest"])
    return name, "".join(out)


def dataservice_header(s):
    return s["unit"].rsplit(".", 1)[0] + ".DataService.h"


def restservice_header(s):
    return s["unit"].rsplit(".", 1)[0] + ".RestService.h"


def traits(units, sets):
    name = "Server.Instances.Traits.h"
    out = [HEADER.format(name=name), "#pragma once\n", "#include <cstddef>\n"]
    out += ['#include "%s"\n' % h for h in sorted({units[s["unit"]]["header"] for s in sets})]
    out.append("""
namespace Suite::Instances {

// What the catalogue says of the set of entity T. The specialisation of a listed entity gives Qualified, Short,
// HasContract, Contract, QualifiedContract, Guid, Bits (List 0, Get 1, Insert 2, Modify 3, Delete 4; -1 for a
// contract without the mark), Models and ModelCount. An entity without a row has no contract.
template <class T>
struct TEntitySetTraits {
    static constexpr bool Listed = false;
    static constexpr bool HasContract = false;
};

// The traits of a set published over REST: an entity whose set has no contract stops the build here.
template <class T>
struct TServedSetTraits : TEntitySetTraits<T> {
    static_assert(TEntitySetTraits<T>::HasContract, "an entity set published over REST needs a contract");
};

""")
    for s in sets:
        t = types(units, s)
        served = s["contract_declared"]
        models = ", ".join('"%s"' % m for m in s["models"])
        out.append("template <>\nstruct TEntitySetTraits<%s> {\n" % t["t"])
        out.append("    static constexpr bool Listed = true;\n")
        out.append('    static constexpr const char* Qualified = "%s";\n' % s["qualified"])
        out.append('    static constexpr const char* Short = "%s";\n' % s["short"])
        out.append("    static constexpr bool HasContract = %s;\n" % ("true" if served else "false"))
        out.append('    static constexpr const char* Contract = "%s";\n' % (s["contract"] if served else ""))
        out.append('    static constexpr const char* QualifiedContract = "%s";\n' % (s["interface"] if served else ""))
        out.append('    static constexpr const char* Guid = "%s";\n' % (s["guid"] if served else ""))
        out.append("    static constexpr int Bits = %d;\n" % (s["bits"] if served else 0))
        out.append("    static constexpr const char* Models[] = {%s};\n" % models)
        out.append("    static constexpr std::size_t ModelCount = %d;\n" % len(s["models"]))
        out.append("};\n\n")
    out.append("}\n")
    return name, "".join(out)


def table(units, sets):
    name = "Server.Instances.Table.inc"
    out = [HEADER.format(name=name),
           "// An includer defines SUITE_INSTANCE_SET(Entity, Qualified, Short, Contract, Guid, Bits, Models, Served)\n",
           "// first; Entity is the C++ class, Bits -1 for a contract without the permission mark.\n",
           "#ifdef SUITE_INSTANCE_SET\n"]
    for s in sets:
        t = types(units, s)
        bits = s["bits"] if s["bits"] is not None else 0
        out.append('SUITE_INSTANCE_SET(%s, "%s", "%s", "%s", "%s", %d, "%s", %s)\n' % (
            t["t"], s["qualified"], s["short"], s["contract"] if s["contract_declared"] else "",
            s["guid"] if s["contract_declared"] else "", bits, ",".join(s["models"]), "true" if s["served"] else "false"))
    out.append("#endif\n")
    return name, "".join(out)


def instances(units, sets):
    name = "Server.Instances.cpp"
    out = [HEADER.format(name=name), '#include "Server.Instances.h"\n\n', "#include <mutex>\n",
           '#include "Server.Instances.Declarations.h"\n', '#include "Server.Instances.Traits.h"\n']
    out += ['#include "%s"\n' % h for h in sorted({restservice_header(s) for s in sets if s["impl"]})]
    out.append("\n")
    for s in sets:
        t = types(units, s)
        out.append("template class %s;\n" % t["dao"])
        out.append("template class %s;\n" % t["service"])
        if s["served"]:
            out.append("template class %s;\n" % t["rest"])
    out.append("\nnamespace Suite::Instances {\n\n"
               "namespace {\n\n"
               "// The permission mark and the models of a served set, from its traits.\n"
               "template <class T>\n"
               "std::optional<Vantrel::XData::TEntitySetPermissions> PermissionsOf() {\n"
               "    using Traits = TServedSetTraits<T>;\n"
               "    if constexpr (Traits::Bits < 0)\n"
               "        return std::nullopt;\n"
               "    else\n"
               "        return Vantrel::XData::TEntitySetPermissions::FromBits(static_cast<std::uint8_t>(Traits::Bits));\n"
               "}\n\n"
               "template <class T>\n"
               "std::vector<std::string> ModelsOf() {\n"
               "    using Traits = TServedSetTraits<T>;\n"
               "    return std::vector<std::string>(Traits::Models, Traits::Models + Traits::ModelCount);\n"
               "}\n\n"
               "// A set served by the generic REST data service: its six operations.\n"
               "template <class TRest, class T>\n"
               "void RegisterServedSet() {\n"
               "    Vantrel::XData::RestDataServiceContract<TRest, T>(TServedSetTraits<T>::QualifiedContract,\n"
               "                                                      TServedSetTraits<T>::Guid, ModelsOf<T>(),\n"
               "                                                      PermissionsOf<T>())\n"
               "        .Register();\n"
               "}\n\n"
               "// A contract that no class implements: declared with its entity, mark and models, so that it bounds the\n"
               "// generic entity set of its entity, but with no operation to route; the host answers a call to it as to\n"
               "// any path that no route serves.\n"
               "template <class T>\n"
               "void RegisterDeclaredContract() {\n"
               "    using Traits = TServedSetTraits<T>;\n"
               "    Vantrel::XData::TServiceContract contract;\n"
               "    contract.Name = Traits::Contract;\n"
               "    contract.QualifiedName = Traits::QualifiedContract;\n"
               "    contract.Guid = Traits::Guid;\n"
               "    contract.Models = ModelsOf<T>();\n"
               "    contract.Permissions = PermissionsOf<T>();\n"
               "    contract.Entity = typeid(T);\n"
               "    Vantrel::XData::TServiceContractRegistry::Add(std::move(contract));\n"
               "}\n\n"
               "// A set served by a REST service of its own, which declares its contract with its own operations; a\n"
               "// service that adds none (the set's generic service under the set's own name) takes the six.\n"
               "template <class TRest, class T>\n"
               "void RegisterOwnContract() {\n"
               "    if constexpr (requires { &TRest::RegisterContract; })\n"
               "        TRest::RegisterContract(TServedSetTraits<T>::QualifiedContract, TServedSetTraits<T>::Guid,\n"
               "                                ModelsOf<T>(), PermissionsOf<T>());\n"
               "    else\n"
               "        RegisterServedSet<TRest, T>();\n"
               "}\n\n"
               "}\n\n"
               "void RegisterServerInstanceClasses() {\n"
               "    static std::once_flag once;\n"
               "    std::call_once(once, [] {\n")
    for s in sets:
        if not s["contract_declared"]:
            continue
        t = types(units, s)
        if not s["served"]:
            out.append("        RegisterDeclaredContract<%s>();\n" % t["t"])
            continue
        if s["impl"]:
            ns = units[s["unit"]]["ns"]
            out.append("        RegisterOwnContract<%s::%s, %s>();\n" % (ns, s["impl"], t["t"]))
            continue
        out.append("        RegisterServedSet<%s, %s>();\n" % (t["rest"], t["t"]))
    out.append("    });\n}\n\n"
               "void RegisterServerDataServices() {\n"
               "    static std::once_flag once;\n"
               "    std::call_once(once, [] {\n")
    for s in sets:
        if s["served"] and s["named"]:
            out.append("        Vantrel::Core::TContainerManager::Register<%s::%s>(Vantrel::Core::rmDefault);\n" % (
                units[s["unit"]]["ns"], s["named"]))
    out.append("    });\n}\n\n}\n")
    return name, "".join(out)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    try:
        units, sets = parse(sys.argv[1])
    except (DeclError, OSError) as e:
        sys.exit("gen_server_instances: %s" % e)
    folder = sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    for name, text in (declarations(units, sets), traits(units, sets), table(units, sets), instances(units, sets)):
        write(folder, name, text)


if __name__ == "__main__":
    main()
