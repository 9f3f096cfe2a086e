// The access control's digests, the permission tree, the permission checks, the password change and the
// grants.
#include <gtest/gtest.h>
#include <set>
#include "AccessTestSupport.h"
#include "DataService.Security.h"
#include "Platform.Di.Container.h"
#include "UExcecoes.h"
#include "uAccessControl.h"
#include "uGlobalConfig.h"
#include "uPermissoes.h"
#include "uInstallationSettings.h"
#include "uUserManager.h"
#include "Vantrel.Utils.Encryption.h"

using namespace Zuv::App;

namespace {

// A key of the tests' own, for fixed answers; the installation's settings come back afterwards.
class TVectorKey : public Vantrel::Core::IEncryptionSettings {
public:
    std::string ChavePrivada() const override { return "Teste0123456789A"; }
    std::string SenhaSuporteBase() const override { return "base-de-teste"; }
};

} // namespace

TEST(Digests, StoredFormsWithATestKey) {
    AppTest::PrepareShell();
    // The settings are shared by the whole process. The fixed user, group and permission digests
    // below hold only while this key is in place.
    Vantrel::Core::TEncryptionUtils::SetSettings(std::make_shared<TVectorKey>());
    TAccessControl access;
    // The five characters are five bytes in Windows-1252 but seven in UTF-8, so hashing the wrong
    // encoding would give another digest.
    const std::string senha = TAccessControl::HashSenha("Não%ç");
    EXPECT_EQ(senha, "82c55834752052feda17f81fcf99d61b"); // the Windows-1252 bytes, no key
    // The order is user, e-mail, phone, password digest, groups, situation, next access and change
    // password. The password goes in already digested, not as typed.
    EXPECT_EQ(access.CalcularHashUsuario("maria", "maria@prefeitura.example", "11987654321", senha,
                                         "ADMIN|FISCAL", "A", "N", "S"),
              "f6d781bbb692806f82157c7666ed2f45");
    EXPECT_EQ(access.CalcularHashGrupo("FISCAL", "Fiscalização", "N"), "53c94200d8dd6137b7f9039ab5aaa508");
    EXPECT_EQ(access.CalcularHashPermissao(7, "ADMIN", "PAR_EMPRESA"), "3ea15b11ff10546ecaf3a163f73f59f3");
    // No separators: an e-mail "x" with no phone digests like no e-mail with the phone "x".
    EXPECT_EQ(access.CalcularHashUsuario("u", "x", "", "s", "G", "A", "N", "S"),
              access.CalcularHashUsuario("u", "", "x", "s", "G", "A", "N", "S"));
    // The object form reads the same eight values; the name and profile are not covered.
    auto user = std::make_shared<Zuv::Model::TUsuario>();
    user->SetUsuario("maria");
    user->SetEmail("maria@prefeitura.example");
    user->SetFone("11987654321");
    user->SetSenha(senha);
    user->SetGrupos("ADMIN|FISCAL");
    user->SetSituacao("A");
    user->SetProximoAcesso("N");
    user->SetAlterarSenha("S");
    user->SetNome("Maria");
    user->SetPerfil("perfil");
    EXPECT_EQ(access.CalcularHashUsuario(user), "f6d781bbb692806f82157c7666ed2f45");
    // Puts the installation's key back for the tests that follow. The checks above are EXPECT and
    // not ASSERT, so a failed comparison still reaches this line.
    Vantrel::Core::TEncryptionUtils::SetSettings(TInstallationSettings::Instance());

    // The unequal pairs differ in the last character, in length after a common start, and by one
    // side being empty. A comparison that stopped at the shorter text would wrongly accept the
    // last two.
    EXPECT_TRUE(TAccessControl::DigestsIguais("abc", "abc"));
    EXPECT_FALSE(TAccessControl::DigestsIguais("abc", "abd"));
    EXPECT_FALSE(TAccessControl::DigestsIguais("abc", "abcd"));
    EXPECT_FALSE(TAccessControl::DigestsIguais("", "a"));
    // No login went through this object, so it counts no users.
    EXPECT_EQ(access.QtdUsuariosLogados(), 0);
}

TEST(PermissionTree, EveryCatalogueKeyDepthFirst) {
    TPermissionTree tree;
    std::shared_ptr<std::vector<std::string>> keys;
    // The call supplies the list itself: keys goes in as a null pointer and is dereferenced right
    // after.
    tree.GetAllPermissions(keys);
    // Has to be an ASSERT, because the copy of the first six keys below would run past the end of
    // a shorter list.
    ASSERT_EQ(keys->size(), 222u);
    // A set drops duplicates, so equal sizes mean that no key occurs twice.
    EXPECT_EQ(std::set<std::string>(keys->begin(), keys->end()).size(), keys->size());
    const std::vector<std::string> head(keys->begin(), keys->begin() + 6);
    EXPECT_EQ(head, (std::vector<std::string>{"zuv", "par", "PAR_EMPRESA", "PAR_IPTU", "PAR_IPTU_MENU",
                                              "PAR_IPTU_INS"}));
    EXPECT_EQ(keys->back(), "UTI_DADOS_RES");
    // Count answers 1 although the walk gives 222 keys, so it can't be used for the number of
    // permissions.
    EXPECT_EQ(tree.Count(), 1);
    EXPECT_TRUE(tree.ContainsKey("zuv"));
    // Several keys share a description such as "Excluir", so a description does not identify a
    // key. The last two rows, a key in other letter case and an unknown one, expect an empty text
    // and no exception.
    const std::pair<const char*, const char*> descriptions[] = {{"LAN_DAM_VENC", "Alterar Vencimento"},
                                                                {"TAB_UFIR_INS", "Inserir"},
                                                                {"TAB_IR_MENU", "Visualizar Menu"},
                                                                {"LAN_NF_EMI", "Emitir/Imprimir"},
                                                                {"LAN_ALV_DUP", "Duplicar"},
                                                                {"LAN_HABITE_CAN", "Cancelar"},
                                                                {"TAB_BANC_DEL", "Excluir"},
                                                                {"TAB_LOGR_IMP", "Imprimir"},
                                                                {"zuv", "Fenadral"},
                                                                {"PAR_EMPRESA", "Parâmetros da Empresa"},
                                                                {"TAB_MODELO_CERTIDAO_DEL", "Excluir"},
                                                                {"lan_dam_venc", ""},
                                                                {"NAO_EXISTE", ""}};
    for (const auto& [key, description] : descriptions)
        EXPECT_EQ(tree.Description(key), description) << key;
    EXPECT_TRUE(tree.Exists("ACE_LOG"));
    EXPECT_FALSE(tree.Exists("ace_log"));
}

// Adds nothing to the login fixture; it gives the tests below a suite name of their own.
class AccessTest : public AppTest::TLoginFixture {};

TEST_F(AccessTest, PermissionChecksAreExactAndSystemUsersPassAfterAValidDigest) {
    AddGroup("FISCAL", "N");
    AddGroup("ADMIN", "S");
    // The group list starts with a space, and the FISCAL check below still has to find the group.
    AddUser("MARIA", "segredo", " FISCAL|ADMIN");
    TPermissoesGrupo::Conceder("FISCAL", "LAN_DAM_INS");
    TPermissoesGrupo::Conceder("ADMIN", "LAN_DAM_INS");
    TPermissoesGrupo::Conceder("ADMIN", "ACE_USU");
    ASSERT_TRUE(Users()->RealizarLogin("MARIA", "segredo"));
    // Two groups granting one key add it once.
    EXPECT_EQ(*Users()->PermissoesUsuarioLogado(), (std::vector<std::string>{"LAN_DAM_INS", "ACE_USU"}));
    EXPECT_TRUE(Users()->UsuarioTemGrupo(Users()->UsuarioLogado(), "FISCAL"));
    // Group names are compared with their letter case, as permission keys are.
    EXPECT_FALSE(Users()->UsuarioTemGrupo(Users()->UsuarioLogado(), "fiscal"));
    // The user counts as administrative through ADMIN, the group added with "S"; FISCAL was added
    // with "N".
    EXPECT_TRUE(Users()->UsuarioAdministrativo(Users()->UsuarioLogado()));
    auto access = GlobalAccessControl();
    EXPECT_NO_THROW(access->VerificarPermissao("LAN_DAM_INS"));
    // A try block is used where EXPECT_THROW would not do, because the message is checked too.
    // ADD_FAILURE reports the case where nothing is thrown.
    try {
        access->VerificarPermissao("lan_dam_ins");
        ADD_FAILURE() << "a key in other letter case passed";
    } catch (const EPermissionDenied& e) {
        EXPECT_NE(std::string(e.what()).find("Identificador: lan_dam_ins"), std::string::npos);
    }
    // MARIA is administrative and is still refused, so an administrative group does not replace
    // the grant of a key. For a key the tree knows, the message carries its description.
    try {
        access->VerificarPermissao("LAN_DAM_VENC");
        ADD_FAILURE() << "a key not granted passed";
    } catch (const EPermissionDenied& e) {
        EXPECT_NE(std::string(e.what()).find("Item: Alterar Vencimento"), std::string::npos);
    }

    // This user has no group and so no grants, yet passes for each key tried, even "qualquer". The
    // access object fetched before the second login must already show the new user.
    AddUser("#SUPORTE", "suporte", "");
    ASSERT_TRUE(Users()->RealizarLogin("#SUPORTE", "suporte"));
    EXPECT_EQ(access->UsuarioLogado()->getUsuario(), "#SUPORTE");
    for (const char* key : {"LAN_DAM_VENC", "qualquer", "ACE_USU"})
        EXPECT_NO_THROW(access->VerificarPermissao(key)) << key;
}

TEST_F(AccessTest, GrantedKeysOfTheWholeTreeAreAcceptedByTheLoginAndRevokingRemovesOne) {
    AddGroup("FISCAL", "N");
    AddUser("JOAO", "senha1", "FISCAL");
    std::shared_ptr<Vantrel::Core::IPermissionTree> tree;
    GlobalAccessControl()->DicionarioPermissoes(tree);
    std::shared_ptr<std::vector<std::string>> keys;
    tree->GetAllPermissions(keys);
    // Granting in tree order matters for the later comparison, which checks the order of the
    // user's list as well as its content.
    for (const auto& key : *keys)
        TPermissoesGrupo::Conceder("FISCAL", key);
    TPermissoesGrupo::Conceder("FISCAL", "ACE_USU"); // again: no second row
    // One row for each key proves that the repeated grant added nothing.
    EXPECT_EQ(Scalar("select count(*) from tb_acesso_permissoes"), static_cast<int>(keys->size()));
    ASSERT_TRUE(Users()->RealizarLogin("JOAO", "senha1"));
    EXPECT_EQ(*Users()->PermissoesUsuarioLogado(), *keys);

    TPermissoesGrupo::Revogar("FISCAL", "ACE_USU");
    TPermissoesGrupo::Revogar("FISCAL", "ACE_USU"); // not held: nothing
    EXPECT_FALSE(TPermissoesGrupo::Concedida("FISCAL", "ACE_USU"));
    // The shorter list is checked after a new login: with 222 keys in the tree, 221 remain.
    ASSERT_TRUE(Users()->RealizarLogin("JOAO", "senha1"));
    EXPECT_EQ(Users()->PermissoesUsuarioLogado()->size(), keys->size() - 1);
    EXPECT_THROW(GlobalAccessControl()->VerificarPermissao("ACE_USU"), EPermissionDenied);
}

TEST_F(AccessTest, PasswordChangeStoresTheDigestAndClearsTheForcedChange) {
    AddGroup("FISCAL", "N");
    AddUser("ANA", "antiga", "FISCAL", "A", "S");
    auto access = GlobalAccessControl();
    EXPECT_FALSE(access->AlterarSenha("ANA", " nova ")); // refused with a warning
    // The form keeps what it has shown, and the ASSERT guards the access to element 0 on the next
    // line.
    ASSERT_EQ(Form()->Shown().size(), 1u);
    EXPECT_EQ(Form()->Shown()[0].Message, "A senha não pode começar nem terminar com espaços!");
    // An unknown user gives false, not an exception, and shows no message: the count is still 1 at
    // the end.
    EXPECT_FALSE(access->AlterarSenha("NINGUEM", "nova"));
    EXPECT_TRUE(access->AlterarSenha("ANA", "nova"));
    EXPECT_EQ(Text("select proximo_acesso from tb_acesso_usuarios where usuario = 'ANA'"), "N");
    ASSERT_TRUE(Users()->RealizarLogin("ANA", "nova"));
    EXPECT_EQ(Form()->Shown().size(), 1u); // no question this time
    // The old password must fail now, which shows that the stored digest was replaced and not
    // merely accepted beside the new one.
    EXPECT_THROW(Users()->RealizarLogin("ANA", "antiga"), EInvalidUserOrPassword);
}

TEST_F(AccessTest, FirstAdministratorAndTheAdministrativeGroup) {
    auto users = Platform::Di::GlobalContainer().Resolve<Zuv::Model::IUsuarioService>();
    // Outer spaces are refused in the user name and in the password alike, and the count below
    // shows that neither attempt left a user row.
    EXPECT_THROW(users->CadastrarNovoUsuarioAdmin(" ADM", "", "", "senha"), EEditValidationError);
    EXPECT_THROW(users->CadastrarNovoUsuarioAdmin("ADM", "", "", "senha "), EEditValidationError);
    EXPECT_EQ(Scalar("select count(*) from tb_acesso_usuarios"), 0);
    users->CadastrarNovoUsuarioAdmin("ADM", "adm@prefeitura.example", "11987654321", "senha");
    EXPECT_EQ(Text("select grupos from tb_acesso_usuarios where usuario = 'ADM'"), "ADMIN");
    EXPECT_TRUE(Platform::Di::GlobalContainer().Resolve<IGroupManager>()->ExisteGrupoADM());
    // Naming ADMIN turns the answer to false although that group was just made, so the argument
    // does not ask whether the named group exists.
    EXPECT_FALSE(Platform::Di::GlobalContainer().Resolve<IGroupManager>()->ExisteGrupoADM("ADMIN"));
    ASSERT_TRUE(Users()->RealizarLogin("ADM", "senha"));
    EXPECT_TRUE(Users()->UsuarioAdministrativo(Users()->UsuarioLogado()));
    // The group made for him holds every key of the tree, each row with its digest.
    std::shared_ptr<Vantrel::Core::IPermissionTree> tree;
    GlobalAccessControl()->DicionarioPermissoes(tree);
    std::shared_ptr<std::vector<std::string>> keys;
    tree->GetAllPermissions(keys);
    // Compares order too: the new group's grants come back in the order of the tree's walk.
    EXPECT_EQ(*Users()->PermissoesUsuarioLogado(), *keys);
    EXPECT_EQ(Scalar("select count(*) from tb_acesso_permissoes"), static_cast<int>(keys->size()));
    EXPECT_NO_THROW(GlobalAccessControl()->VerificarPermissao("PAR_EMPRESA"));

    // With an administrative group in place, the next one joins it.
    AppTest::Execute("delete from tb_acesso_usuarios");
    AppTest::Execute("delete from tb_acesso_grupos");
    // The group is not called ADMIN, so it is the "S" that makes the next administrator join it.
    AddGroup("CHEFIA", "S");
    users->CadastrarNovoUsuarioAdmin("OUTRO", "", "", "senha");
    EXPECT_EQ(Text("select grupos from tb_acesso_usuarios where usuario = 'OUTRO'"), "CHEFIA");
    EXPECT_EQ(Scalar("select count(*) from tb_acesso_grupos"), 1);
    EXPECT_TRUE(Users()->RealizarLogin("OUTRO", "senha"));
    // Joining an existing group grants it nothing, and the login above works without any grants.
    // The count is limited to CHEFIA because the grants of the first part are not deleted by the
    // statements above.
    EXPECT_EQ(Scalar("select count(*) from tb_acesso_permissoes where grupo = 'CHEFIA'"), 0);
}

// Creating the first administrator writes a group, its grants and the user as one unit. The
// address here has 140 letters and a ten-character ending, 150 in all, and makes the last of these
// steps fail.
TEST_F(AccessTest, ARefusedFirstAdministratorLeavesNoGroupNorGrants) {
    auto users = Platform::Di::GlobalContainer().Resolve<Zuv::Model::IUsuarioService>();
    // An e-mail longer than its column: the user row is refused after the group and its grants were written.
    EXPECT_ANY_THROW(
        users->CadastrarNovoUsuarioAdmin("ADM", std::string(140, 'a') + "@x.example", "", "senha"));
    // All three tables must be empty again; a group left behind would count as an existing
    // administrative group on the next attempt.
    EXPECT_EQ(Scalar("select count(*) from tb_acesso_usuarios"), 0);
    EXPECT_EQ(Scalar("select count(*) from tb_acesso_grupos"), 0);
    EXPECT_EQ(Scalar("select count(*) from tb_acesso_permissoes"), 0);
    // The same user name goes through afterwards, so the refused attempt leaves nothing that
    // blocks a retry.
    users->CadastrarNovoUsuarioAdmin("ADM", "", "", "senha");
    EXPECT_TRUE(Users()->RealizarLogin("ADM", "senha"));
}
