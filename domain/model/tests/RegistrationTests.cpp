// The module's explicit registration: mapper, key generator and class registry, filled once.
#include <gtest/gtest.h>
#include "Entidades.Zuv.h"
#include "Platform.Di.ClassRegistry.h"
#include "Platform.Orm.IdGenerator.h"
#include "Platform.Orm.Mapping.h"
#include "Zuv.Model.Registration.h"

using namespace Platform::Orm;

// Checks that registering the model twice adds nothing to the mapper or the class registry, and
// that a sample of classes is found under its qualified name with the expected mapping. A second
// test follows a key generator from the name in the mapping to the generator registry.
TEST(ModelRegistration, RegistersEveryClassOnceHoweverOftenCalled) {
    Zuv::Model::RegisterModelClasses();
    const auto mapped = TMappingRegistry::Classes().size();
    const auto declared = Platform::Di::ClassRegistry().Classes().size();
    Zuv::Model::RegisterModelClasses();
    EXPECT_EQ(TMappingRegistry::Classes().size(), mapped);
    EXPECT_EQ(Platform::Di::ClassRegistry().Classes().size(), declared);

    struct Case {
        // An empty model is expected for the two classes that map only part of a table.
        std::string cls, model, qualified;
    };
    for (const auto& c :
         std::vector<Case>{{"TContribuinte", "Zuv", "Entidades.Zuv.TContribuinte"},
                           {"TParametroLogomarca", "", "Entidades.Zuv.TParametroLogomarca"},
                           {"TUsuario", "Security", "Entidades.Security.TUsuario"},
                           {"TUsuarioProxyLogin", "", "Entidades.Security.TUsuarioProxyLogin"},
                           {"TLogTabela", "Log", "Entidades.Log.TLogTabela"}}) {
        const auto* info = Platform::Di::ClassRegistry().Find(c.qualified);
        ASSERT_NE(info, nullptr) << c.qualified;
        // The type taken from the class registry is looked up in the mapper, so both have to mean
        // the same class.
        auto map = TMappingRegistry::FindClass(info->Type());
        ASSERT_NE(map, nullptr) << c.cls;
        EXPECT_EQ(map->ClassName, c.cls);
        EXPECT_EQ(map->Model, c.model) << c.cls;
        EXPECT_TRUE(info->CanCreate()) << c.cls;
    }
    int model = 0;
    // A match at position 0 only, so the name must begin with the prefix; classes registered by
    // other modules are not counted.
    for (const auto* info : Platform::Di::ClassRegistry().Classes())
        model += info->QualifiedName().rfind("Entidades.", 0) == 0;
    EXPECT_EQ(model, 68);
}

TEST(ModelRegistration, ParameterKeysComeFromTheSmartGuidGenerator) {
    Zuv::Model::RegisterModelClasses();
    auto map = TMappingRegistry::FindClass(typeid(Zuv::Model::TParametro));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->IdKind, TIdGeneratorKind::Custom);
    EXPECT_EQ(map->GeneratorClassName, "TSmartGuid36Generator");
    // The mapping holds only a name; the lookup shows that a generator is registered under it.
    EXPECT_NO_THROW(TIdGeneratorRegistry::Get(map->GeneratorClassName));
}
