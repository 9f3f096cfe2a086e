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

template <class Dao, class F>
void InTransaction(Dao& ADao, F AWork) {
    ADao.StartTransaction();
    try {
        AWork();
        ADao.Flush();
        ADao.Commit();
    } catch (...) {
        ADao.Rollback();
        throw;
    }
}

std::shared_ptr<Zuv::Model::TPermissao> FindGrant(Vantrel::Persistence::IDAO<Zuv::Model::TPermissao>& ADao,
                                                  const std::string& AGrupo, const std::string& AItem) {
    auto criteria = ADao.CreateCriteria();
    criteria.Add(Linq().Eq("Grupo", AGrupo) && Linq().Eq("Item", AItem));
    return criteria.UniqueResult();
}

}

bool TGrupoService::ExisteGrupoAdmin() {
    auto criteria = CreateCriteria();
    criteria.Add(Linq().Eq("Administrativo", std::string("S")));
    return Count(criteria) > 0;
}

void TGrupoService::CadastrarGrupoAdmin() {
    auto group = std::make_shared<Zuv::Model::TGrupo>();
    group->SetGrupo("ADMIN");
    group->SetNome("ADMINISTRADORES");
    group->SetAdministrativo("S");
    group->SetHash(GlobalAccessControl()->CalcularHashGrupo(group->Grupo(), group->Nome(), group->Administrativo()));
    StartTransaction();
    try {
        Save(group);
        Commit();
    } catch (...) {
        Rollback();
        throw;
    }
}

std::string TGrupoService::GetGrupoAdmin() {
    auto criteria = CreateCriteria();
    criteria.Add(Linq().Eq("Administrativo", std::string("S")));
    criteria.OrderBy("Grupo");
    auto groups = criteria.List();
    return groups.empty() ? std::string() : groups.front()->Grupo();
}

void TUsuarioService::CadastrarNovoUsuarioAdmin(const std::string& AUsuario, const std::string& AEmail,
                                                const std::string& AFone, const std::string& ASenha) {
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
    GrupoDataService = Platform::Di::GlobalContainer().Resolve<Zuv::Model::IGrupoService>();
    if (!GrupoDataService->ExisteGrupoAdmin())
        GrupoDataService->CadastrarGrupoAdmin();
    user->SetGrupos(GrupoDataService->GetGrupoAdmin());
    user->SetProximoAcesso("N");
    user->SetAlterarSenha("S");
    user->SetHash(GlobalAccessControl()->CalcularHashUsuario(user));
    StartTransaction();
    try {
        Save(user);
        Commit();
    } catch (...) {
        Rollback();
        throw;
    }
}

void TPermissoesGrupo::Conceder(const std::string& AGrupo, const std::string& AItem) {
    auto dao = GlobalConfig().GenericDAO<Zuv::Model::TPermissao>();
    InTransaction(*dao, [&] {
        auto row = FindGrant(*dao, AGrupo, AItem);
        if (!row) {
            row = std::make_shared<Zuv::Model::TPermissao>();
            row->SetGrupo(AGrupo);
            row->SetItem(AItem);
            dao->Save(row);  // the key comes from TB_ACESSO_PERMISSOES_PK here
        }
        row->SetHash(GlobalAccessControl()->CalcularHashPermissao(row->Id(), row->Grupo(), row->Item()));
    });
}

void TPermissoesGrupo::Revogar(const std::string& AGrupo, const std::string& AItem) {
    auto dao = GlobalConfig().GenericDAO<Zuv::Model::TPermissao>();
    auto row = FindGrant(*dao, AGrupo, AItem);
    if (!row)
        return;
    InTransaction(*dao, [&] { dao->Remove(row); });
}

bool TPermissoesGrupo::Concedida(const std::string& AGrupo, const std::string& AItem) {
    auto dao = GlobalConfig().GenericDAO<Zuv::Model::TPermissao>();
    return FindGrant(*dao, AGrupo, AItem) != nullptr;
}

} // namespace Zuv::App
