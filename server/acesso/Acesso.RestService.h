// The access module's REST services: users, the caller's own account, tenant companies, credentials,
// profiles, sign-up and tenant-join requests and the access history. Each checks its contract's entity-set
// permission and the caller's roles in the token (support staff, the token tenant's administrator, the
// token's tenant and user) before the inherited operation.
#pragma once
#include <optional>
#include <string>
#include <vector>
#include "Acesso.DataService.h"
#include "Acesso.Permissao.h"
#include "Vantrel.XData.Server.Service.h"

namespace Suite::Acesso {

using Platform::Rtl::TValue;
using Vantrel::XData::TAbstractRestDataService;
using Vantrel::XData::TEntitySetPermission;
using Vantrel::XData::TEntitySetPermissions;
using TPermissionMark = std::optional<TEntitySetPermissions>;

class TUsuarioService : public TAbstractRestDataService<TUsuario, IUsuarioDataService> {
public:
    Platform::Orm::TCriteria<> List() override;
    std::shared_ptr<TUsuario> Get(const TValue& Id) override;
    // The password travels in its stored form: a posted user needs one (400 when it is no password digest);
    // Put and Patch without one keep the stored password.
    std::shared_ptr<TUsuario> Post(const std::shared_ptr<TUsuario>& Entity) override;
    std::shared_ptr<TUsuario> Put(const std::shared_ptr<TUsuario>& Entity) override;
    std::shared_ptr<TUsuario> Patch(const std::shared_ptr<TUsuario>& Entity) override;
    void Delete(const TValue& Id) override;
    std::shared_ptr<TUsuario> FindByEmail(const std::string& Email);
    // Every operation is support staff's (403 otherwise).
    void ExigirPapel(TEntitySetPermission AOperacao);
    static void RegisterContract(std::string AName, std::string AGuid, std::vector<std::string> AModels,
                                 TPermissionMark APermissions);
    // A replacement may leave the password out: the stored one stays.
    static std::vector<std::pair<std::string, std::string>> ServerMembers(bool AInsert);

private:
    void KeepStoredPassword(TUsuario& AEntity);
};

class TPerfilService : public TAbstractRestDataService<TPerfil, IPerfilDataService> {
public:
    Platform::Orm::TCriteria<> List() override;
    std::shared_ptr<TPerfil> Get(const TValue& Id) override;
    std::shared_ptr<TPerfil> Post(const std::shared_ptr<TPerfil>& Entity) override;
    std::shared_ptr<TPerfil> Put(const std::shared_ptr<TPerfil>& Entity) override;
    std::shared_ptr<TPerfil> Patch(const std::shared_ptr<TPerfil>& Entity) override;
    void Delete(const TValue& Id) override;
    // Both catalogues under one root with an empty key.
    std::unique_ptr<TPermissao> Permissoes();
    // Every entity-set operation is the token tenant's administrator's (403 otherwise).
    void ExigirPapel(TEntitySetPermission AOperacao);
    static void RegisterContract(std::string AName, std::string AGuid, std::vector<std::string> AModels,
                                 TPermissionMark APermissions);
    // The tenant is the token's: a body may leave it out.
    static std::vector<std::pair<std::string, std::string>> ServerMembers(bool AInsert);

private:
    // The stored row of an entity that names its key must be of the token's tenant (403 otherwise).
    void CheckStoredTenant(const TPerfil& AEntity);
};

class TUsuarioCredenciamentoService
    : public TAbstractRestDataService<TUsuarioCredenciamento, IUsuarioCredenciamentoDataService> {
public:
    Platform::Orm::TCriteria<> List() override;
    std::shared_ptr<TUsuarioCredenciamento> Get(const TValue& Id) override;
    std::shared_ptr<TUsuarioCredenciamento>
    Post(const std::shared_ptr<TUsuarioCredenciamento>& Entity) override;
    std::shared_ptr<TUsuarioCredenciamento>
    Put(const std::shared_ptr<TUsuarioCredenciamento>& Entity) override;
    std::shared_ptr<TUsuarioCredenciamento>
    Patch(const std::shared_ptr<TUsuarioCredenciamento>& Entity) override;
    Platform::Orm::TCriteria<> MeusCredenciamentos();
    // Every entity-set operation is the token tenant's administrator's (403 otherwise).
    void ExigirPapel(TEntitySetPermission AOperacao);
    static void RegisterContract(std::string AName, std::string AGuid, std::vector<std::string> AModels,
                                 TPermissionMark APermissions);
    static std::vector<std::pair<std::string, std::string>> ServerMembers(bool AInsert);
};

class TUsuarioSolicitacaoCredenciamentoService
    : public TAbstractRestDataService<TUsuarioSolicitacaoCredenciamento,
                                      IUsuarioSolicitacaoCredenciamentoDataService> {
public:
    Platform::Orm::TCriteria<> List() override;
    std::shared_ptr<TUsuarioSolicitacaoCredenciamento> Get(const TValue& Id) override;
    std::shared_ptr<TUsuarioSolicitacaoCredenciamento>
    Post(const std::shared_ptr<TUsuarioSolicitacaoCredenciamento>& Entity) override;
    // A join request names only the tenant; an invitation the person's user name, name and e-mail, which Post
    // checks itself.
    static constexpr bool PartialBody = true;
    // List and Get are the token tenant's administrator's; any user posts (the body tells a join request from
    // an invitation, and Post checks that itself).
    void ExigirPapel(TEntitySetPermission AOperacao);
    void Autorizar(const std::string& Id);
    void Negar(const std::string& Id);
    static void RegisterContract(std::string AName, std::string AGuid, std::vector<std::string> AModels,
                                 TPermissionMark APermissions);

private:
    std::shared_ptr<TUsuarioSolicitacaoCredenciamento>
    SolicitacaoDaEmpresa(const std::string& Id, const char* AMensagemOutraEmpresa);
};

class TUsuarioSolicitacaoCadastroService
    : public TAbstractRestDataService<TUsuarioSolicitacaoCadastro, IUsuarioSolicitacaoCadastroDataService> {
public:
    Platform::Orm::TCriteria<> List() override;
    std::shared_ptr<TUsuarioSolicitacaoCadastro> Get(const TValue& Id) override;
    // Support staff's.
    void ExigirPapel(TEntitySetPermission AOperacao);
    static void RegisterContract(std::string AName, std::string AGuid, std::vector<std::string> AModels,
                                 TPermissionMark APermissions);
};

class TEmpresaLicenciadaService
    : public TAbstractRestDataService<TEmpresaLicenciada, IEmpresaLicenciadaDataService> {
public:
    Platform::Orm::TCriteria<> List() override;
    std::shared_ptr<TEmpresaLicenciada> Get(const TValue& Id) override;
    // The members each listed tenant keeps: all for support staff and administrators, else the three a
    // tenant is chosen by.
    std::vector<std::string> ListMembers() const;
    // Any user lists; Get is support staff's or an administrator's.
    void ExigirPapel(TEntitySetPermission AOperacao);
    static void RegisterContract(std::string AName, std::string AGuid, std::vector<std::string> AModels,
                                 TPermissionMark APermissions);
};

class THistoricoAcessoService : public TAbstractRestDataService<THistoricoAcesso> {
public:
    Platform::Orm::TCriteria<> List() override;
    Platform::Orm::TCriteria<> MeusAcessos();
    // The list is support staff's or an administrator's.
    void ExigirPapel(TEntitySetPermission AOperacao);
    static void RegisterContract(std::string AName, std::string AGuid, std::vector<std::string> AModels,
                                 TPermissionMark APermissions);
};

// The caller's own account.
class TMinhaContaService {
public:
    std::shared_ptr<TUsuario> MinhaConta();
    void AlterarNome(const std::string& Nome);
};

// Declares IMinhaContaService (model "Acesso").
void RegisterMinhaContaService();

} // namespace Suite::Acesso
