// The seam through which key generators plug into the object manager's save.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include "Platform.Orm.Criteria.h"

namespace Platform::Orm {

// Runs SQL text on the connection of the save in progress; every statement raises the SQL-executing event.
class ICommandPerformer {
public:
    virtual ~ICommandPerformer() = default;
    // The first field of the first row; Null when there is no row.
    virtual TValue SelectFirstField(const std::string& sql) = 0;
    virtual void Execute(const std::string& sql) = 0;
};

// What a generator is given when it is made for an entity class: the class, the explorer and the dialect's
// answers on sequences.
class TIdGeneratorContext {
public:
    TIdGeneratorContext(const TClassMap& cls, std::shared_ptr<const TMappingExplorer> explorer,
                        TSqlDialect dialect)
        : FClass(cls), FExplorer(std::move(explorer)), FDialect(dialect) {}
    const TClassMap& ClassMap() const { return FClass; }
    const TMappingExplorer& Explorer() const { return *FExplorer; }
    TSqlDialect Dialect() const { return FDialect; }
    bool HasSequence() const { return !FClass.SequenceName.empty(); }
    bool SupportsSequences() const { return true; }
    // False when the class names no sequence.
    bool FindSequence(std::string& name, int& increment) const;
    // "SELECT GEN_ID(<name>, <increment>) FROM RDB$DATABASE" or "SELECT nextval('<name>')".
    static std::string NextSequenceValueSql(TSqlDialect dialect, const std::string& name, int increment);

private:
    const TClassMap& FClass;
    std::shared_ptr<const TMappingExplorer> FExplorer;
    TSqlDialect FDialect;
};

// A key generator, made once per entity class and manager, asked for the key of each new entity before its
// insert. Null means no key was produced, which the save refuses.
class IIdGenerator {
public:
    virtual ~IIdGenerator() = default;
    virtual TValue GenerateId(const TObjectRef& entity, ICommandPerformer& performer) = 0;
};

using TIdGeneratorFactory = std::function<std::unique_ptr<IIdGenerator>(const TIdGeneratorContext&)>;

// Generators by the class name that declarations give (TEntityDeclaration::Generator).
class TIdGeneratorRegistry {
public:
    TIdGeneratorRegistry() = delete;
    static void Register(const std::string& generatorClassName, TIdGeneratorFactory factory);
    // EMappingError "Id generator class %s is not registered" when absent.
    static TIdGeneratorFactory Get(const std::string& generatorClassName);
};

} // namespace Platform::Orm
