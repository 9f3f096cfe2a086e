// What an identifier generator needs of the mapper: the entity's sequence, the dialect, and a way to run SQL.
#pragma once
#include <string>
#include "Platform.Rtl.Variant.h"

namespace Vantrel::Core {

struct RSequenceDefinition {
    std::string SequenceName;
    int Increment = 1;
};

// The mapping explorer's and the dialect's answers for one entity class; the mapper's generator plug-in
// implements it.
class IIdGeneratorContext {
public:
    virtual ~IIdGeneratorContext() = default;
    virtual bool HasSequence() const = 0;
    virtual bool SupportsSequences() const = 0;
    virtual bool FindSequence(RSequenceDefinition& ADefinition) const = 0;
    // The dialect's statement that fetches the sequence's next value.
    virtual std::string GetNextSequenceValueSql(const RSequenceDefinition& ADefinition) const = 0;
};

// Runs SQL text on the connection of the save in progress.
class IIdCommandPerformer {
public:
    virtual ~IIdCommandPerformer() = default;
    // The first field of the first row; null when there is no row.
    virtual Platform::Rtl::TValue SelectFirstField(const std::string& ASql) = 0;
};

// A key generator, made per entity class and asked for the key of each new entity before its insert.
class TIdGenerator {
public:
    virtual ~TIdGenerator() = default;
    // Null when no key is produced; what follows is the mapper's affair.
    virtual Platform::Rtl::TValue GenerateId(IIdCommandPerformer& Performer) = 0;
};

} // namespace Vantrel::Core
