// The user manager: the logged user and its permissions, the login and the schema-version gate.
#include "uUserManager.h"

#include <algorithm>
#include <mutex>
#include "Entidades.Security.h"
#include "Migration.Engine.h"
#include "Platform.Di.Container.h"
#include "Platform.Orm.Criteria.h"
#include "Platform.Rtl.Variant.h"
#include "Platform.Rtl.Text.h"
#include "UDialogUtils.h"
#include "UExcecoes.h"
#include "uAccessControl.h"
#include "uDatabaseUtils.h"
#include "uGlobalConfig.h"

namespace Zuv::App {

namespace {

// Guards GForms, which all user managers share; the logged user and its permissions are under each
// object's own FLock.
std::mutex GFormsLock;
std::shared_ptr<ILoginForms> GForms;

// Returns a copy of the pointer taken under the lock, so the forms stay alive for the caller even
// if SetLoginForms replaces them meanwhile. The result is null until forms are set, and callers
// must test it.
std::shared_ptr<ILoginForms> Forms() {
    std::lock_guard lock(GFormsLock);
    return GForms;
}

std::shared_ptr<Vantrel::Core::IUser> NewUser() {
    return Platform::Di::GlobalContainer().Resolve<Vantrel::Core::IUser>();
}

std::shared_ptr<IAccessControl> Access() {
    return GlobalAccessControl();
}

} // namespace

void TUserManager::SetLoginForms(std::shared_ptr<ILoginForms> AForms) {
    std::lock_guard lock(GFormsLock);
    GForms = std::move(AForms);
}

// Starts with a user resolved from the container, while the permission list is left unset until a
// login or the first permission check.
TUserManager::TUserManager() : FLoggedUser(NewUser()) {}

void TUserManager::SetUsuarioLogado(const std::string& AUsuario) {
    auto user = NewUser();
    user->setUsuario(AUsuario);
    // The other overload takes FLock, so the new user is created and named before the lock is
    // held.
    SetUsuarioLogado(std::move(user));
}

void TUserManager::SetUsuarioLogado(std::shared_ptr<Vantrel::Core::IUser> AUsuario) {
    std::lock_guard lock(FLock);
    FLoggedUser = std::move(AUsuario);
}

// The lock covers the pointer and not the user behind it, which the caller shares with everyone
// else who asked.
std::shared_ptr<Vantrel::Core::IUser> TUserManager::UsuarioLogado() {
    std::lock_guard lock(FLock);
    return FLoggedUser;
}

std::shared_ptr<std::vector<std::string>> TUserManager::PermissoesUsuarioLogado() {
    std::lock_guard lock(FLock);
    return FLoggedUserPermissions;
}

void TUserManager::SetPermissoes(std::shared_ptr<std::vector<std::string>> APermissions) {
    std::lock_guard lock(FLock);
    FLoggedUserPermissions = std::move(APermissions);
}

// Wrong credentials and refused users come out as exceptions; false means only that the schema
// version did not match. The steps depend on their order: the connection and structure come before
// any query, and the user must be set before ValidarUsuarioLogado, which reads it back.
bool TUserManager::RealizarLogin(const std::string& AUsuario, const std::string& ASenha) {
    if (TDatabaseUtils::BancoLocal())
        TDatabaseUtils::VerificarSeBancoLocalExiste();
    try {
        auto connection = GlobalConfig().DBConnection();
        connection->Connect();
        // Connect may return without raising and still leave no connection, so it is tried once
        // more.
        if (!connection->Connected())
            connection->Connect();
    } catch (const std::exception& e) {
        throw NewEConnection(e);
    }
    TDatabaseUtils::VerificarEstrutura();
    VerificarUsuarioSenha(AUsuario, ASenha);
    // Checked after the password, so the update is offered only to someone with valid credentials.
    // The answer is false even when the update ran, and the user has to log in again.
    if (!VersaoAplicacaoIgualVersaoBanco()) {
        RealizarMigration();
        return false;
    }
    // Trimmed as in VerificarUsuarioSenha, so both look up the same name.
    auto user = ObterUsuario(Platform::Rtl::Trim(AUsuario));
    if (!user)
        throw EInvalidUserOrPassword(AUsuario);
    SetUsuarioLogado(user);
    // Stays null for a system user. Storing it even then drops the list of whoever was logged in
    // before.
    std::shared_ptr<std::vector<std::string>> permissions;
    CarregarPermissoesUsuario(user, permissions);
    SetPermissoes(permissions);
    // A user who declines the forced password change does not enter (ESenhaNaoAlterada says why, and the
    // login window stays open for another try).
    ValidarUsuarioLogado();
    GlobalConfig().LogManager()->LogSync(false, "LOGIN", "OK", "");
    return true;
}

// A blank name, an empty password, an empty user table, an unknown name and a wrong password all
// raise the same exception, so the caller cannot tell which it was.
void TUserManager::VerificarUsuarioSenha(const std::string& AUsuario, const std::string& ASenha) {
    const std::string usuario = Platform::Rtl::Trim(AUsuario);
    if (usuario.empty() || ASenha.empty())
        throw EInvalidUserOrPassword(AUsuario);
    auto dao = GlobalConfig().GenericDAO<Zuv::Model::TUsuarioProxyLogin>();
    if (dao->CountAll() == 0)
        throw EInvalidUserOrPassword(AUsuario);
    auto login = dao->Find(Platform::Rtl::TValue(usuario));
    if (!login)
        throw EInvalidUserOrPassword(AUsuario);
    // The password exactly as typed, blanks included, so that digests stored that way stay valid.
    if (!TAccessControl::DigestsIguais(login->getSenha(), TAccessControl::HashSenha(ASenha)))
        throw EInvalidUserOrPassword(AUsuario);
}

// Tests for equality, so a database newer than the program fails as well as an older one;
// RealizarMigration separates the two cases.
bool TUserManager::VersaoAplicacaoIgualVersaoBanco() {
    return GlobalConfig().Engine().getCurrentVersion() == VersaoBancoEsperada;
}

std::shared_ptr<Vantrel::Core::IUser> TUserManager::ObterUsuario(const std::string& AUsuario) {
    if (UsuarioSistema(AUsuario)) {
        // A system user is built in memory with nothing but its name. Its stored row is read
        // later, in ValidarUsuarioLogado.
        auto user = std::make_shared<Zuv::Model::TUsuario>();
        user->SetUsuario(AUsuario);
        return user;
    }
    auto dao = GlobalConfig().GenericDAO<Zuv::Model::TUsuario>(false);
    auto user = dao->Find(Platform::Rtl::TValue(AUsuario));
    if (user)
        user->Grupos(); // read while its manager is alive
    return user;
}

void TUserManager::CarregarPermissoesUsuario(const std::shared_ptr<Vantrel::Core::IUser>& AUser,
                                             std::shared_ptr<std::vector<std::string>>& AList) {
    // Leaves AList as it was. Past this point the list is never null, so an empty one means loaded
    // without any grant.
    if (!AUser || UsuarioSistema(AUser))
        return;
    AList = std::make_shared<std::vector<std::string>>();
    auto access = Access();
    auto dao = GlobalConfig().GenericDAO<Zuv::Model::TPermissao>();
    for (const auto& row : dao->FindAll()) {
        if (!UsuarioTemGrupo(AUser, row->Grupo()))
            continue;
        // A row whose stored digest does not match its id, group and item is skipped without an
        // error and grants nothing.
        if (!TAccessControl::DigestsIguais(
                row->Hash(), access->CalcularHashPermissao(row->Id(), row->Grupo(), row->Item())))
            continue;
        // Two of the user's groups may grant the same item; it is kept once.
        if (std::find(AList->begin(), AList->end(), row->Item()) == AList->end())
            AList->push_back(row->Item());
    }
}

// The first failed check decides the exception: digest, then group, then situation, then the
// forced password change. The digest comes first because the later checks rely on fields of the
// same row.
void TUserManager::ValidarUsuarioLogado() {
    auto user = UsuarioLogado();
    if (!user)
        throw EInvalidUserOrPassword("");
    const std::string name = user->getUsuario();
    if (UsuarioSistema(user)) {
        // A system user holds every permission, but its row is checked like any other.
        auto dao = GlobalConfig().GenericDAO<Zuv::Model::TUsuario>(false);
        auto row = dao->Find(Platform::Rtl::TValue(name));
        if (!row || !TAccessControl::DigestsIguais(row->Hash(), Access()->CalcularHashUsuario(row)))
            throw EInvalidUserHash(name);
        return;
    }
    if (!TAccessControl::DigestsIguais(user->getHash(), Access()->CalcularHashUsuario(user)))
        throw EInvalidUserHash(name);
    if (!UsuarioTemGrupo(user))
        throw EUserNotHaveGroup(name);
    if (user->getSituacao() == "I")
        throw EInativeUser(name);
    if (user->getProximoAcesso() == "S") {
        if (!TDialogUtils::JanelaSimNao(
                "Confirmação",
                "Por motivos de segurança, é necessário que você altere a sua senha de "
                "acesso. Deseja alterá-la agora?",
                TBotao::bSim))
            throw ESenhaNaoAlterada(name);
        auto forms = Forms();
        // With no forms set the password cannot be changed, which counts the same as the user
        // giving up.
        if (!forms || !forms->AlterarSenha(name))
            throw ESenhaNaoAlterada(name);
    }
}

// Called when the versions differ. A database behind the program can be updated here, and only
// when it is local; one ahead of it means that the program itself is out of date.
void TUserManager::RealizarMigration() {
    auto& engine = GlobalConfig().Engine();
    if (engine.isUpdating())
        throw EMigrationInProgress();
    const int version = engine.getCurrentVersion();
    if (version < VersaoBancoEsperada) {
        if (TDialogUtils::JanelaSimNao(
                "Confirmação",
                "É necessário realizar uma atualização da base de dados.\rDeseja atualizar agora?",
                TBotao::bSim)) {
            if (TDatabaseUtils::BancoLocal()) {
                if (auto forms = Forms())
                    forms->AtualizarBanco(version, VersaoBancoEsperada);
            } else {
                TDialogUtils::ShowMessage("Só é possível atualizar a base de dados diretamente no servidor!",
                                          Vantrel::Core::TMsgDlgType::mtWarning);
            }
        }
        return;
    }
    // Reached only with a newer database, for example version 12 where the program expects 10.
    GlobalConfig().LogManager()->LogSync(
        false, "LOGIN", "VERSAO_DESATUALIZADA",
        Platform::Rtl::Format("Versão Atual do Banco: %d, Versão Esperada: %d",
                              {version, VersaoBancoEsperada}));
    if (TDialogUtils::JanelaSimNao(
            "Atualização",
            "Você está utilizando uma versão desatualizada do sistema.\rDeseja atualizar agora?",
            TBotao::bSim)) {
        if (auto forms = Forms())
            forms->MostrarFormAtualizacao();
    }
}

bool TUserManager::UsuarioSistema(const std::shared_ptr<Vantrel::Core::IUser>& AUser) {
    return AUser && UsuarioSistema(AUser->getUsuario());
}

// The test for an empty name comes first, so a user without a name is an ordinary one.
bool TUserManager::UsuarioSistema(const std::string& AUser) {
    return !AUser.empty() && AUser[0] == '#';
}

bool TUserManager::UsuarioTemPermissao(const std::shared_ptr<Vantrel::Core::IUser>& AUser,
                                       const std::string& APermissionName) {
    if (UsuarioSistema(AUser))
        return true;
    auto permissions = PermissoesUsuarioLogado();
    // Null means not loaded yet, so the rows are read once and the stored list serves later calls.
    // New grants therefore show only after the list is set again, as a login does.
    if (!permissions) {
        CarregarPermissoesUsuario(AUser, permissions);
        SetPermissoes(permissions);
    }
    // The list is still null here when AUser is null; the last line then answers false.
    if (permissions &&
        std::find(permissions->begin(), permissions->end(), APermissionName) != permissions->end())
        return true;
    // An administrator can always reach the access-control screens, so that no state of the grants locks the
    // program's administration out.
    return ChaveControleAcesso(APermissionName) && UsuarioAdministrativo(AUser);
}

// "ACE_LOG" is not among these keys, so even an administrator needs a grant for it.
bool TUserManager::ChaveControleAcesso(const std::string& APermissionName) {
    return APermissionName == "ACE" || APermissionName == "ACE_USU" || APermissionName == "ACE_GRU" ||
           APermissionName == "ACE_PER";
}

// Blanks after a separator are dropped, so "01| 02" gives "01" and "02". Blanks at the end of a
// code stay and would keep it from matching.
std::vector<std::string> TUserManager::Grupos(const std::string& AGrupos) {
    std::vector<std::string> out;
    for (const auto& part : Platform::Rtl::SplitString(AGrupos, "|"))
        out.push_back(Platform::Rtl::TrimLeft(part));
    return out;
}

// Reads the groups from the database on every call. A code with no group row is passed over, and
// one administrative group is enough.
bool TUserManager::UsuarioAdministrativo(const std::shared_ptr<Vantrel::Core::IUser>& AUser) {
    if (!AUser)
        return false;
    auto dao = GlobalConfig().GenericDAO<Zuv::Model::TGrupo>();
    for (const auto& code : Grupos(AUser->getGrupos())) {
        auto group = dao->Find(Platform::Rtl::TValue(code));
        if (group && group->Administrativo() == "S")
            return true;
    }
    return false;
}

// Tests only that the group text is not empty, not that the groups in it exist.
bool TUserManager::UsuarioTemGrupo(const std::shared_ptr<Vantrel::Core::IUser>& AUser) {
    return AUser && !AUser->getGrupos().empty();
}

bool TUserManager::UsuarioTemGrupo(const std::shared_ptr<Vantrel::Core::IUser>& AUser,
                                   const std::string& AGrupo) {
    if (!AUser)
        return false;
    const auto groups = Grupos(AUser->getGrupos());
    // Compares whole codes, so a user in group "10" is not taken for a member of "1".
    return std::find(groups.begin(), groups.end(), AGrupo) != groups.end();
}

// Leaves ADiferenteDe out of the count, so false means that no administrative group would remain
// without it.
bool TGroupManager::ExisteGrupoADM(const std::string& ADiferenteDe) {
    auto dao = GlobalConfig().GenericDAO<Zuv::Model::TGrupo>();
    auto criteria = dao->CreateCriteria();
    criteria.Add(Platform::Orm::Linq().Eq("Administrativo", std::string("S")) &&
                 Platform::Orm::Linq().Ne("Grupo", ADiferenteDe));
    return dao->Count(criteria) > 0;
}

} // namespace Zuv::App
