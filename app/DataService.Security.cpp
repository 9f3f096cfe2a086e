// The data services of the security tables: users, groups and the grants of permission keys to groups.
#include "DataService.Security.h"

#include "Platform.Di.Container.h"
#include "Platform.Orm.Criteria.h"
#include "Platform.Rtl.Text.h"
#include "UExcecoes.h"
#include "uAccessControl.h"
#include "uGlobalConfig.h"

namespace Zuv::App {

namespace {

using Platform::Orm::Linq;

// Creates the administrative group and the first administrator, and adds, finds or removes single
// grants, setting digests from the global access control on the rows it writes. Creating an
// administrator checks the input, opens a transaction, has the group service make the group with
// its grants when none exists, then saves the user with that group's code. Conceder and Revogar
// pass their changes through this helper, which runs the work, flushes it and only then commits;
// an exception on the way skips the commit.
template <class Dao, class F> void InTransaction(Dao& ADao, F AWork) {
    Vantrel::Persistence::TTransactionGuard transacao(ADao);
    AWork();
    ADao.Flush();
    transacao.Commit();
}

// Looks a grant up by group and key, not by its Id, and gives null when no row matches. The caller
// passes its own DAO, so the row found is handled by the same DAO that then changes or removes it.
std::shared_ptr<Zuv::Model::TPermissao> FindGrant(Vantrel::Persistence::IDAO<Zuv::Model::TPermissao>& ADao,
                                                  const std::string& AGrupo, const std::string& AItem) {
    auto criteria = ADao.CreateCriteria();
    criteria.Add(Linq().Eq("Grupo", AGrupo) && Linq().Eq("Item", AItem));
    return criteria.UniqueResult();
}

} // namespace

bool TGrupoService::ExisteGrupoAdmin() {
    auto criteria = CreateCriteria();
    // The flag decides, not the code "ADMIN": a group of another name marked "S" also keeps a
    // second one from being made.
    criteria.Add(Linq().Eq("Administrativo", std::string("S")));
    return Count(criteria) > 0;
}

void TGrupoService::CadastrarGrupoAdmin() {
    auto group = std::make_shared<Zuv::Model::TGrupo>();
    group->SetGrupo("ADMIN");
    group->SetNome("ADMINISTRADORES");
    group->SetAdministrativo("S");
    // The digest is computed from the code, name and flag, so all three must be set before this
    // step.
    group->SetHash(
        GlobalAccessControl()->CalcularHashGrupo(group->Grupo(), group->Nome(), group->Administrativo()));
    // The group that the first access makes is the one its administrator works with: it holds every key of
    // the permission tree, written with the group in one transaction (a caller's transaction, when one is
    // open).
    std::shared_ptr<Vantrel::Core::IPermissionTree> tree;
    GlobalAccessControl()->DicionarioPermissoes(tree);
    std::shared_ptr<std::vector<std::string>> keys;
    // Without a permission tree the keys stay null and the group is saved with no grants.
    if (tree)
        tree->GetAllPermissions(keys);
    auto grants = GlobalConfig().GenericDAO<Zuv::Model::TPermissao>();
    Vantrel::Persistence::TTransactionGuard transacao(*this);
    Save(group);
    if (keys)
        for (const auto& key : *keys) {
            auto row = std::make_shared<Zuv::Model::TPermissao>();
            row->SetGrupo(group->Grupo());
            row->SetItem(key);
            grants->Save(row); // the key comes from TB_ACESSO_PERMISSOES_PK here
            // The digest includes the Id, which the row has only after Save; the Flush below
            // carries this later change to the database.
            row->SetHash(GlobalAccessControl()->CalcularHashPermissao(row->Id(), row->Grupo(), row->Item()));
        }
    grants->Flush();
    transacao.Commit();
}

std::string TGrupoService::GetGrupoAdmin() {
    auto criteria = CreateCriteria();
    criteria.Add(Linq().Eq("Administrativo", std::string("S")));
    // The order makes the choice repeatable when several groups carry the flag: of "ADMIN" and
    // "GERENCIA", "ADMIN" is returned.
    criteria.OrderBy("Grupo");
    auto groups = criteria.List();
    return groups.empty() ? std::string() : groups.front()->Grupo();
}

void TUsuarioService::CadastrarNovoUsuarioAdmin(const std::string& AUsuario, const std::string& AEmail,
                                                const std::string& AFone, const std::string& ASenha) {
    // Each check returns its warning as text, empty when the value is accepted. Both run before
    // the loop starts, and a warning about the name is thrown ahead of one about the password.
    for (const std::string& warning :
         {TAccessControl::ValidarNovoUsuario(AUsuario), TAccessControl::ValidarNovaSenha(ASenha)})
        if (!warning.empty())
            throw EEditValidationError(warning);
    auto user = std::make_shared<Zuv::Model::TUsuario>();
    user->SetUsuario(Platform::Rtl::Trim(AUsuario));
    user->SetEmail(AEmail);
    user->SetFone(AFone);
    user->SetNome(user->Usuario());
    user->SetSenha(TAccessControl::HashSenha(Platform::Rtl::Trim(ASenha)));
    user->SetSituacao("A");
    // Resolved again on each call, replacing whatever service the public field held.
    GrupoDataService = Platform::Di::GlobalContainer().Resolve<Zuv::Model::IGrupoService>();
    // The group, its grants and the user are written together: a refused user leaves no group behind.
    Vantrel::Persistence::TTransactionGuard transacao(*this);
    if (!GrupoDataService->ExisteGrupoAdmin())
        GrupoDataService->CadastrarGrupoAdmin();
    user->SetGrupos(GrupoDataService->GetGrupoAdmin());
    user->SetProximoAcesso("N");
    user->SetAlterarSenha("S");
    // Taken last, when the group and the access flags are already in the object handed over; a
    // field set after this would not be seen by the calculation.
    user->SetHash(GlobalAccessControl()->CalcularHashUsuario(user));
    Save(user);
    transacao.Commit();
}

void TPermissoesGrupo::Conceder(const std::string& AGrupo, const std::string& AItem) {
    auto dao = GlobalConfig().GenericDAO<Zuv::Model::TPermissao>();
    InTransaction(*dao, [&] {
        auto row = FindGrant(*dao, AGrupo, AItem);
        if (!row) {
            row = std::make_shared<Zuv::Model::TPermissao>();
            row->SetGrupo(AGrupo);
            row->SetItem(AItem);
            dao->Save(row); // the key comes from TB_ACESSO_PERMISSOES_PK here
        }
        row->SetHash(GlobalAccessControl()->CalcularHashPermissao(row->Id(), row->Grupo(), row->Item()));
    });
}

void TPermissoesGrupo::Revogar(const std::string& AGrupo, const std::string& AItem) {
    auto dao = GlobalConfig().GenericDAO<Zuv::Model::TPermissao>();
    auto row = FindGrant(*dao, AGrupo, AItem);
    // A grant that is already gone ends here, before any transaction is opened.
    if (!row)
        return;
    InTransaction(*dao, [&] { dao->Remove(row); });
}

bool TPermissoesGrupo::Concedida(const std::string& AGrupo, const std::string& AItem) {
    auto dao = GlobalConfig().GenericDAO<Zuv::Model::TPermissao>();
    return FindGrant(*dao, AGrupo, AItem) != nullptr;
}

} // namespace Zuv::App
