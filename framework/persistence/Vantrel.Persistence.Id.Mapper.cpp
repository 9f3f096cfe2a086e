// The key generators of framework/core seen through the mapper's generator seam.
#include "Vantrel.Persistence.Id.Mapper.h"

#include <memory>
#include "Platform.Di.ClassRegistry.h"
#include "Platform.Orm.IdGenerator.h"
#include "Vantrel.Persistence.Id.HiLo32Sequence.h"
#include "Vantrel.Persistence.Id.SmartGuid36.h"

namespace Vantrel::Persistence {

namespace {

using Platform::Orm::ICommandPerformer;
using Platform::Orm::IIdGenerator;
using Platform::Orm::TIdGeneratorContext;
using Platform::Orm::TObjectRef;
using Platform::Rtl::TValue;

// The mapper's command performer as the framework's generators see it.
class TPerformerHook : public Vantrel::Core::IIdCommandPerformer {
public:
    explicit TPerformerHook(ICommandPerformer& performer) : FPerformer(performer) {}
    TValue SelectFirstField(const std::string& sql) override { return FPerformer.SelectFirstField(sql); }

private:
    ICommandPerformer& FPerformer;
};

// The mapper's answers for one entity class. The mapper keeps its context as long as the generator made
// with it, so a reference is enough.
class TContextHook : public Vantrel::Core::IIdGeneratorContext {
public:
    explicit TContextHook(const TIdGeneratorContext& context) : FContext(context) {}
    bool HasSequence() const override { return FContext.HasSequence(); }
    bool SupportsSequences() const override { return FContext.SupportsSequences(); }
    bool FindSequence(Vantrel::Core::RSequenceDefinition& definition) const override {
        return FContext.FindSequence(definition.SequenceName, definition.Increment);
    }
    std::string GetNextSequenceValueSql(const Vantrel::Core::RSequenceDefinition& definition) const override {
        return TIdGeneratorContext::NextSequenceValueSql(FContext.Dialect(), definition.SequenceName,
                                                         definition.Increment);
    }

private:
    const TIdGeneratorContext& FContext;
};

// One framework generator behind the mapper's plug-in interface.
class TGeneratorPlugIn : public IIdGenerator {
public:
    explicit TGeneratorPlugIn(std::unique_ptr<Vantrel::Core::TIdGenerator> generator)
        : FGenerator(std::move(generator)) {}
    TValue GenerateId(const TObjectRef&, ICommandPerformer& performer) override {
        TPerformerHook hook(performer);
        return FGenerator->GenerateId(hook);
    }

private:
    std::unique_ptr<Vantrel::Core::TIdGenerator> FGenerator;
};

} // namespace

ZUV_DI_REGISTRATION_FUNCTION(RegisterIdGenerators) {
    Platform::Orm::TIdGeneratorRegistry::Register("TSmartGuid36Generator", [](const TIdGeneratorContext&) {
        return std::unique_ptr<IIdGenerator>(
            std::make_unique<TGeneratorPlugIn>(std::make_unique<Vantrel::Core::TSmartGuid36Generator>()));
    });
    Platform::Orm::TIdGeneratorRegistry::Register(
        "THiLo32SequenceGenerator", [](const TIdGeneratorContext& context) {
            return std::unique_ptr<IIdGenerator>(
                std::make_unique<TGeneratorPlugIn>(std::make_unique<Vantrel::Core::THiLo32SequenceGenerator>(
                    std::make_shared<TContextHook>(context))));
        });
}

} // namespace Vantrel::Persistence
