// Classes declared with implements= answer their interface and are registered as implementing it.
#include <gtest/gtest.h>
#include "Entidades.Security.h"
#include "Platform.Di.ClassRegistry.h"
#include "Zuv.Model.Registration.h"

TEST(ModelImplements, UserClassesAnswerTheirInterfacesThroughTheirFields) {
    Zuv::Model::RegisterModelClasses();
    const auto& registry = Platform::Di::ClassRegistry();
    EXPECT_EQ(registry.SingleImplementation(Platform::Di::GuidOf<Vantrel::Core::IUser>()).QualifiedName(),
              "Entidades.Security.TUsuario");
    // Only the login projection is registered for IUserLogin itself, so the container finds one class for it.
    EXPECT_EQ(registry.Implementing(std::type_index(typeid(Vantrel::Core::IUserLogin))).size(), 1u);

    auto user = std::make_shared<Zuv::Model::TUsuario>();
    std::shared_ptr<Vantrel::Core::IUser> contract = user;
    contract->setUsuario("MARIA");
    contract->setGrupos("FISCAL|ADMIN");
    contract->setProximoAcesso("S");
    EXPECT_EQ(user->Usuario(), "MARIA");
    EXPECT_EQ(user->Grupos(), "FISCAL|ADMIN");
    EXPECT_EQ(contract->getProximoAcesso(), "S");
    user->SetSenha("abc");
    EXPECT_EQ(contract->getSenha(), "abc");

    auto login = std::make_shared<Zuv::Model::TUsuarioProxyLogin>();
    std::shared_ptr<Vantrel::Core::IUserLogin> loginContract = login;
    loginContract->setHash("h");
    EXPECT_EQ(login->Hash(), "h");
}
