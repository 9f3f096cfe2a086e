// The taxation model's registration: mapper, key generator plug-in and class registry, from the generated class list.
#include "Zuv.Model.Registration.h"

#include <memory>
#include "Entidades.Log.h"
#include "Entidades.Security.h"
#include "Entidades.Zuv.h"
#include "Platform.Di.ClassRegistry.h"
#include "Platform.Orm.Exceptions.h"
#include "Platform.Orm.IdGenerator.h"
#include "Platform.Rtl.DateTime.h"
#include "Vantrel.Persistence.Id.SmartGuid36.h"

namespace Zuv::Model {

namespace {

constexpr const char* SmartGuidGenerator = "TSmartGuid36Generator";

// The framework's generators see the mapper's command performer through their own small hook.
class TPerformerHook : public Vantrel::Core::IIdCommandPerformer {
public:
    explicit TPerformerHook(Platform::Orm::ICommandPerformer& performer) : FPerformer(performer) {}
    Platform::Rtl::TValue SelectFirstField(const std::string& sql) override { return FPerformer.SelectFirstField(sql); }

private:
    Platform::Orm::ICommandPerformer& FPerformer;
};

class TSmartGuidPlugIn : public Platform::Orm::IIdGenerator {
public:
    Platform::Rtl::TValue GenerateId(const Platform::Orm::TObjectRef&, Platform::Orm::ICommandPerformer& performer) override {
        TPerformerHook hook(performer);
        return FGenerator.GenerateId(hook);
    }

private:
    Vantrel::Core::TSmartGuid36Generator FGenerator;
};

// Another module (the log records) may have installed the same generator already; that one is kept.
void RegisterSmartGuidGenerator() {
    try {
        Platform::Orm::TIdGeneratorRegistry::Get(SmartGuidGenerator);
        return;
    } catch (const Platform::Orm::EMappingError&) {
    }
    Platform::Orm::TIdGeneratorRegistry::Register(SmartGuidGenerator, [](const Platform::Orm::TIdGeneratorContext&) {
        return std::unique_ptr<Platform::Orm::IIdGenerator>(std::make_unique<TSmartGuidPlugIn>());
    });
}

}

ZUV_DI_REGISTRATION_FUNCTION(RegisterModelClasses) {
    RegisterSmartGuidGenerator();
#define ZUV_MODEL_CLASS(Class, Unit) Platform::Orm::TMappingRegistry::Register<Class>(#Class);
#include "Zuv.Model.Classes.inc"
#undef ZUV_MODEL_CLASS
#define ZUV_MODEL_CLASS(Class, Unit) [[maybe_unused]] auto Class##Registration = registry.Add<Class>();
#define ZUV_MODEL_IMPLEMENTS(Class, Interface) Class##Registration.Implements<Interface>();
#include "Zuv.Model.Classes.inc"
#undef ZUV_MODEL_IMPLEMENTS
#undef ZUV_MODEL_CLASS
}

}
