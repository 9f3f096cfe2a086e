// The registry of key generators and the dialects' next-value statements.
#include "Platform.Orm.IdGenerator.h"

#include <cctype>
#include <map>
#include <mutex>

namespace Platform::Orm {

namespace {
struct TGenerators {
    std::mutex Lock;
    std::map<std::string, TIdGeneratorFactory> Factories;
};
// Built on the first call, so a registration made during static initialisation of another source
// file finds the map ready whatever the order.
TGenerators& Generators() {
    static TGenerators generators;
    return generators;
}
} // namespace

// When it returns false, name and increment keep the values the caller gave them.
bool TIdGeneratorContext::FindSequence(std::string& name, int& increment) const {
    if (!HasSequence())
        return false;
    name = FClass.SequenceName;
    increment = FClass.SequenceIncrement;
    return true;
}

std::string TIdGeneratorContext::NextSequenceValueSql(TSqlDialect dialect, const std::string& name,
                                                      int increment) {
    // The name comes from the mapping only; still, refuse anything that is not a plain identifier.
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '.'))
            throw EMappingError("Invalid sequence name \"" + name + "\"");
    if (dialect == TSqlDialect::Firebird)
        return "SELECT GEN_ID(" + name + ", " + std::to_string(increment) + ") FROM RDB$DATABASE";
    // The increment is left out here: nextval advances by the step in the sequence's own
    // definition, whereas GEN_ID adds the number passed to it.
    return "SELECT nextval('" + name + "')";
}

void TIdGeneratorRegistry::Register(const std::string& generatorClassName, TIdGeneratorFactory factory) {
    auto& g = Generators();
    std::lock_guard lock(g.Lock);
    // Registering a name again replaces its earlier factory.
    g.Factories[generatorClassName] = std::move(factory);
}

TIdGeneratorFactory TIdGeneratorRegistry::Get(const std::string& generatorClassName) {
    auto& g = Generators();
    std::lock_guard lock(g.Lock);
    auto it = g.Factories.find(generatorClassName);
    if (it == g.Factories.end())
        throw EMappingError("Id generator class " + generatorClassName + " is not registered");
    // Returns a copy, so the caller runs the factory after the lock is released; a factory may
    // then use the registry itself without deadlocking on the non-recursive mutex.
    return it->second;
}

} // namespace Platform::Orm
