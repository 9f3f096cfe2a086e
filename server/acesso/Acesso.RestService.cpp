// The access module's REST services.
#include "Acesso.RestService.h"

#include <mutex>
#include "Acesso.DTO.h"
#include "Acesso.Notificacao.h"
#include "Acesso.RestContract.h"
#include "Acesso.Senha.h"
#include "Acesso.TokenUtils.h"
#include "Platform.Orm.Manager.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.XData.Serializer.h"
#include "Vantrel.XData.Server.UserClaimOperation.h"

namespace Suite::Acesso {

using Platform::Orm::Linq;
using Platform::Orm::TCriteria;
using Vantrel::Core::EBusinessException;
using Vantrel::XData::EXDataBadRequest;
using Vantrel::XData::EXDataHttpForbidden;
using Vantrel::XData::TEntitySetPermission;
using Vantrel::XData::THttpMethod;
using Vantrel::XData::TJsonValue;
using Vantrel::XData::TUserClaimOperation;

namespace {

// The role checks below end in this 403. As it does not return, a check can stand as a plain
// statement with nothing after it.
[[noreturn]] void Recusar(const char* AMensagem = Vantrel::XData::SPermissaoNegada) {
    throw EXDataHttpForbidden(AMensagem);
}

void ExigirSuporte() {
    if (!TUserClaimOperation::IsSuporte())
        Recusar();
}

// The administrator of the token's tenant (a token without a tenant administers nothing).
bool Administrador() {
    return TUserClaimOperation::IsAdministrador() && !TUserClaimOperation::GetEmpresaLicenciadaId().empty();
}

void ExigirAdministrador() {
    if (!Administrador())
        Recusar();
}

// An administrator's write names its entity.
void ExigirAdministradorComEntidade(const void* AEntity) {
    // The role comes before the null test, so a caller without the right gets 403 even when the
    // body is missing. Callers may use the entity without another null check afterwards.
    ExigirAdministrador();
    if (!AEntity)
        throw EXDataBadRequest("Missing entity");
}

void ExigirSuporteOuAdministrador(const char* AMensagem = Vantrel::XData::SPermissaoNegada) {
    if (!TUserClaimOperation::IsSuporte() && !Administrador())
        Recusar(AMensagem);
}

// May be empty. The tenant checks below either demand Administrador() first, which rules that out,
// or compare the result with a key already known not to be empty.
std::string EmpresaDoToken() {
    return TUserClaimOperation::GetEmpresaLicenciadaId();
}

// Loads the tenant through the service passed in, so that the result can be set as a reference on
// an entity which that same service saves. It does not return null: a token without a tenant skips
// the query, and that case and a missing row both end in the business error.
template <class TService> std::shared_ptr<TEmpresaLicenciada> EmpresaDoTokenCarregada(TService& AService) {
    const std::string id = EmpresaDoToken();
    auto empresa =
        id.empty() ? nullptr
                   : AService.Find(typeid(TEmpresaLicenciada), TValue(id)).template As<TEmpresaLicenciada>();
    if (!empresa)
        throw EBusinessException("EmpresaLicenciada não encontrada.");
    return empresa;
}

// A row without a tenant gives an empty text, which cannot equal an administrator's tenant, so
// such a row counts as foreign in the checks that use this.
std::string EmpresaDe(const std::shared_ptr<TEmpresaLicenciada>& AEmpresa) {
    return AEmpresa ? AEmpresa->Id() : std::string();
}

// The key an entity's reference names, also when the entity came from a client and the reference holds the
// key alone; empty for none.
template <class T> std::string ChaveDaReferencia(const std::shared_ptr<T>& AEntity, const char* AMembro) {
    // Searches the columns of each level of the class map for the one tied to AMembro and reads
    // the key straight from it, so the referenced row need not be loaded. AEntity must not be
    // null. A name that matches no column also gives an empty text, just like a null reference, so
    // AMembro has to be spelled as in the mapping.
    const auto& map = Platform::Orm::TMappingExplorer::Get("Acesso")->GetClassMap(typeid(T));
    for (const auto* level : map.Chain())
        for (const auto& column : level->Columns)
            if (column.AssociationMember == AMembro) {
                const TValue key = column.Get(map.PartOf(*level, AEntity.get()));
                return key.IsNull() ? std::string() : key.AsString();
            }
    return {};
}

template <class T> std::string EmpresaDaEntidade(const std::shared_ptr<T>& AEntity) {
    return ChaveDaReferencia(AEntity, "EmpresaLicenciada");
}

// The token tenant's rows.
template <class T, class TService> Platform::Orm::TCriteria<> DaEmpresa(TService& AService) {
    // The caller must have checked the role already: nothing here refuses anyone, it only narrows
    // the query to the token's tenant.
    auto criteria = AService.CreateCriteria(typeid(T));
    AService.AddCriteriaEmpresa(criteria, EmpresaDoToken());
    return criteria;
}

// The row of the key among the token tenant's rows; null when it is not there.
template <class T, class TService> std::shared_ptr<T> DaEmpresa(TService& AService, const TValue& AId) {
    // Filters by tenant and key together, so a row of another tenant looks exactly like one that
    // does not exist.
    auto criteria = DaEmpresa<T>(AService);
    criteria.Add(Linq().Eq("Id", AId));
    const auto rows = criteria.ListObjects();
    return rows.empty() ? nullptr : rows[0].template As<T>();
}

// Writes the node and then, by recursion, its subtree in child order. A leaf carries an empty
// "Permissoes" list instead of lacking the member, so a client can walk the tree without testing
// for it.
TJsonValue PermissaoJson(const TPermissao& ANo) {
    TJsonValue node = TJsonValue::Object();
    node.Set("Permissao", TJsonValue::String(ANo.Permissao()));
    node.Set("Descricao", TJsonValue::String(ANo.Descricao()));
    node.Set("Selecionado", TJsonValue::Boolean(ANo.Selecionado()));
    TJsonValue children = TJsonValue::Array();
    for (const auto& child : ANo.Permissoes())
        children.Add(PermissaoJson(*child));
    node.Set("Permissoes", std::move(children));
    return node;
}

TJsonValue Texto(const std::string& A) {
    return TJsonValue::String(A);
}

// Builds the answer member by member and not through the entity serializer, so only what is set
// here reaches the client. WithoutSecrets does not run on this path: a field added to the DTO
// stays hidden until it is written here, and a secret must not be.
TJsonValue UsuarioDTOJson(const TUsuarioDTO& ADto) {
    using Vantrel::XData::TXDataSerializer;
    TJsonValue o = TJsonValue::Object();
    o.Set("Id", Texto(ADto.Id));
    o.Set("Usuario", Texto(ADto.Usuario));
    o.Set("Nome", Texto(ADto.Nome));
    o.Set("Celular", Texto(ADto.Celular));
    TJsonValue emails = TJsonValue::Array();
    for (const auto& e : ADto.Emails) {
        TJsonValue item = TJsonValue::Object();
        item.Set("Id", Texto(e.Id));
        item.Set("Email", Texto(e.Email));
        item.Set("Principal", TJsonValue::Boolean(e.Principal));
        emails.Add(std::move(item));
    }
    o.Set("Emails", std::move(emails));
    TJsonValue solicitacoes = TJsonValue::Array();
    for (const auto& s : ADto.SolicitacoesCredenciamento) {
        TJsonValue item = TJsonValue::Object();
        item.Set("Id", Texto(s.Id));
        item.Set("DataHora", Texto(TXDataSerializer::DateTimeToIso(s.DataHora)));
        // Three states survive in the JSON: true, false, and null when no value is set. The
        // authorization time below uses null in the same way.
        item.Set("Autorizado",
                 s.Autorizado.HasValue() ? TJsonValue::Boolean(s.Autorizado.Value()) : TJsonValue::Null());
        item.Set("DataHoraAutorizacao",
                 s.DataHoraAutorizacao.HasValue()
                     ? Texto(TXDataSerializer::DateTimeToIso(s.DataHoraAutorizacao.Value()))
                     : TJsonValue::Null());
        // Only these two members of the tenant are shown, since the reader need not belong to it
        // yet.
        TJsonValue empresa = TJsonValue::Object();
        empresa.Set("Cnpj", Texto(s.EmpresaLicenciada.Cnpj));
        empresa.Set("RazaoSocial", Texto(s.EmpresaLicenciada.RazaoSocial));
        item.Set("EmpresaLicenciada", std::move(empresa));
        item.Set("Nome", Texto(s.Nome));
        item.Set("Usuario", Texto(s.Usuario));
        item.Set("Email", Texto(s.Email));
        solicitacoes.Add(std::move(item));
    }
    o.Set("SolicitacoesCredenciamento", std::move(solicitacoes));
    return o;
}

// The most characters AlterarNome accepts, counted as TextParam counts them.
constexpr std::size_t SMaxTexto = 255;
constexpr const char* SSenhaNaoGravada = "Member \"Senha\" is not written through this set";
constexpr const char* SSenhaNaoDigesto = "Member \"Senha\" of Usuario must be a password digest";
// Pairs a member name with the JSON text that CompleteBodyEntity parses and puts in when the body
// lacks that member. It lets a body without a tenant pass the required-member check and reach the
// service, which then applies its own tenant rule.
const std::vector<std::pair<std::string, std::string>> SEmpresaDoToken = {
    {"EmpresaLicenciada", R"({"Id":""})"}};
// The longest id text, in characters, that Autorizar and Negar accept.
constexpr std::size_t SMaxId = 36;

} // namespace

// ---- users ----

Platform::Orm::TCriteria<> TUsuarioService::List() {
    // The role is checked here as well as in the contract's Admit step, so a direct call of the
    // method is covered too. The other methods of this class do the same.
    ExigirSuporte();
    return TAbstractRestDataService::List();
}

std::shared_ptr<TUsuario> TUsuarioService::Get(const TValue& Id) {
    ExigirSuporte();
    return TAbstractRestDataService::Get(Id);
}

std::shared_ptr<TUsuario> TUsuarioService::Post(const std::shared_ptr<TUsuario>& Entity) {
    ExigirSuporte();
    // The password comes as its stored form, never as the password itself: a text that is no digest would
    // match no password, or be one in the clear.
    if (Entity && !TSenhaUtils::EhFormaArmazenada(Entity->Senha()))
        throw EXDataBadRequest(SSenhaNaoDigesto);
    // Runs after the digest check and before the base class stores the row, so a refusal here
    // comes while nothing has been written. A null entity skips both checks and is left to the
    // base class.
    if (Entity)
        GetDataService().VerificarNomesLivres(*Entity);
    return TAbstractRestDataService::Post(Entity);
}

std::vector<std::pair<std::string, std::string>> TUsuarioService::ServerMembers(bool AInsert) {
    // An insert has to bring the digest itself, so nothing may be left out. A replacement may omit
    // "Senha", because KeepStoredPassword then restores the stored one.
    if (AInsert)
        return {};
    return {{"Senha", "\"\""}};
}

// Makes sure a write through this set cannot change a password. An empty "Senha" or one equal to
// the stored digest passes, and the entity then carries the stored digest; anything else is a 400.
// With "A" stored, an empty text and "A" both end as "A", while "B" is refused. When the id is
// empty or has no row, nothing is stored, so only an empty "Senha" passes.
void TUsuarioService::KeepStoredPassword(TUsuario& AEntity) {
    std::string stored;
    if (!AEntity.Id().empty())
        if (auto row = GetDataService().Find(TValue(AEntity.Id())))
            stored = row->Senha();
    if (!AEntity.Senha().empty() && AEntity.Senha() != stored)
        throw EXDataBadRequest(SSenhaNaoGravada);
    AEntity.SetSenha(stored);
}

std::shared_ptr<TUsuario> TUsuarioService::Put(const std::shared_ptr<TUsuario>& Entity) {
    ExigirSuporte();
    // Role and permission are settled before the stored row is looked up, so a refused caller
    // cannot use the password error to test a digest.
    CheckPermission(TEntitySetPermission::Modify);
    if (Entity) {
        // Comes before the save because a replacement writes the whole entity: without it, a body
        // that omits "Senha" would wipe the stored digest.
        KeepStoredPassword(*Entity);
        GetDataService().VerificarNomesLivres(*Entity);
    }
    return TAbstractRestDataService::Put(Entity);
}

// Takes the same steps as Put, on an entity whose members missing from the body hold the stored
// row's values.
std::shared_ptr<TUsuario> TUsuarioService::Patch(const std::shared_ptr<TUsuario>& Entity) {
    ExigirSuporte();
    CheckPermission(TEntitySetPermission::Modify);
    if (Entity) {
        KeepStoredPassword(*Entity);
        GetDataService().VerificarNomesLivres(*Entity);
    }
    return TAbstractRestDataService::Patch(Entity);
}

void TUsuarioService::Delete(const TValue& Id) {
    ExigirSuporte();
    TAbstractRestDataService::Delete(Id);
}

std::shared_ptr<TUsuario> TUsuarioService::FindByEmail(const std::string& Email) {
    ExigirSuporte();
    return GetDataService().FindByEmail(Email);
}

// The operation is ignored, as all of them need the support role. The contract finds this method
// through a requires test on its name and parameter; if either changes, the code still compiles
// but the early check is silently dropped.
void TUsuarioService::ExigirPapel(TEntitySetPermission) {
    ExigirSuporte();
}

void TUsuarioService::RegisterContract(std::string AName, std::string AGuid, std::vector<std::string> AModels,
                                       TPermissionMark APermissions) {
    // The contract's own Admit loop covers only the six entity-set operations, so FindByEmail has
    // to bring its own Admit. Without it the role would be tested only after the parameter had
    // been read.
    AcessoRestDataServiceContract<TUsuarioService, TUsuario>(std::move(AName), std::move(AGuid),
                                                             std::move(AModels), APermissions)
        .Operation("FindByEmail", THttpMethod::Post, {"Email"},
                   [](TUsuarioService& s, RServiceCall& c) {
                       return EntityResult(c, s.FindByEmail(TextParam(c, "Email", 100)));
                   })
        .Admit("FindByEmail", [](TUsuarioService&) { ExigirSuporte(); })
        .Register();
}

// ---- profiles ----

Platform::Orm::TCriteria<> TPerfilService::List() {
    // Builds the tenant's criteria itself and does not call the base List, so it has to make the
    // permission check here too.
    CheckPermission(TEntitySetPermission::List);
    ExigirAdministrador();
    return DaEmpresa<TPerfil>(GetDataService());
}

std::shared_ptr<TPerfil> TPerfilService::Get(const TValue& Id) {
    CheckPermission(TEntitySetPermission::Get);
    ExigirAdministrador();
    // A profile of another tenant gives null just as an absent one does, and EntityResult turns
    // that into an answer without a body, so the caller cannot tell the two apart.
    return DaEmpresa<TPerfil>(GetDataService(), Id);
}

void TPerfilService::ExigirPapel(TEntitySetPermission) {
    ExigirAdministrador();
}

// The argument is ignored: the tenant reference may be missing from the body of an insert and of a
// replacement alike. The contract finds this method through a requires test, so its name and
// parameter must stay as they are.
std::vector<std::pair<std::string, std::string>> TPerfilService::ServerMembers(bool) {
    return SEmpresaDoToken;
}

// Compares the tenant of the stored row, because the one in the posted entity is only what the
// client claims. An entity without an id, or whose id has no row, passes, as there is no other
// tenant's row to protect; a stored row of another tenant ends in 403.
void TPerfilService::CheckStoredTenant(const TPerfil& AEntity) {
    if (AEntity.Id().empty())
        return;
    if (auto stored = GetDataService().Find(TValue(AEntity.Id())))
        if (EmpresaDe(stored->EmpresaLicenciada()) != EmpresaDoToken())
            Recusar();
}

std::shared_ptr<TPerfil> TPerfilService::Post(const std::shared_ptr<TPerfil>& Entity) {
    CheckPermission(TEntitySetPermission::Insert);
    ExigirAdministradorComEntidade(Entity.get());
    // Replaces whatever tenant the body named, so a profile can only be created in the token's
    // own.
    Entity->SetEmpresaLicenciada(EmpresaDoTokenCarregada(GetDataService()));
    return TAbstractRestDataService::Post(Entity);
}

std::shared_ptr<TPerfil> TPerfilService::Put(const std::shared_ptr<TPerfil>& Entity) {
    CheckPermission(TEntitySetPermission::Modify);
    ExigirAdministradorComEntidade(Entity.get());
    // Unlike Post and Patch, a replacement does not get its tenant filled in: the entity must name
    // it, and it must be the token's. With token tenant T1, a body naming T2 gets the business
    // error, while a body naming T1 for a row stored under T2 passes here and is stopped with 403
    // by CheckStoredTenant.
    const std::string empresa = EmpresaDaEntidade(Entity);
    if (empresa.empty())
        throw EBusinessException("Empresa não informada na entidade.");
    if (empresa != EmpresaDoToken())
        throw EBusinessException("Empresa do token diferente da informada na entidade.");
    CheckStoredTenant(*Entity);
    return TAbstractRestDataService::Put(Entity);
}

std::shared_ptr<TPerfil> TPerfilService::Patch(const std::shared_ptr<TPerfil>& Entity) {
    CheckPermission(TEntitySetPermission::Modify);
    ExigirAdministradorComEntidade(Entity.get());
    // Must come before the tenant is set below: a row of another tenant has to be refused, not
    // moved into the token's tenant.
    CheckStoredTenant(*Entity);
    Entity->SetEmpresaLicenciada(EmpresaDoTokenCarregada(GetDataService()));
    return TAbstractRestDataService::Patch(Entity);
}

void TPerfilService::Delete(const TValue& Id) {
    CheckPermission(TEntitySetPermission::Delete);
    ExigirAdministrador();
    // The same tenant test as CheckStoredTenant, starting from the key alone. A key without a row
    // is left to the base Delete.
    if (auto stored = GetDataService().Find(Id))
        if (EmpresaDe(stored->EmpresaLicenciada()) != EmpresaDoToken())
            Recusar();
    TAbstractRestDataService::Delete(Id);
}

std::unique_ptr<TPermissao> TPerfilService::Permissoes() {
    ExigirSuporteOuAdministrador();
    // The root has no key or description and only groups the two catalogues. The tree is built
    // anew on each call, so marking nodes as selected in one result does not touch another.
    auto root = std::make_unique<TPermissao>(false);
    root->Permissoes().push_back(std::make_shared<TAcessoPermissao>(false));
    root->Permissoes().push_back(std::make_shared<TZuvPermissao>(false));
    return root;
}

void TPerfilService::RegisterContract(std::string AName, std::string AGuid, std::vector<std::string> AModels,
                                      TPermissionMark APermissions) {
    // "Permissoes" has a wider rule than the set itself: support may read the catalogue, while the
    // six entity-set operations are for the tenant's administrator only.
    AcessoRestDataServiceContract<TPerfilService, TPerfil>(std::move(AName), std::move(AGuid),
                                                           std::move(AModels), APermissions)
        .Operation("Permissoes", THttpMethod::Get, {},
                   [](TPerfilService& s, RServiceCall&) {
                       return TServiceResult::Json(PermissaoJson(*s.Permissoes()));
                   })
        .Admit("Permissoes", [](TPerfilService&) { ExigirSuporteOuAdministrador(); })
        .Register();
}

// ---- credentials ----

Platform::Orm::TCriteria<> TUsuarioCredenciamentoService::List() {
    CheckPermission(TEntitySetPermission::List);
    ExigirAdministrador();
    return DaEmpresa<TUsuarioCredenciamento>(GetDataService());
}

std::shared_ptr<TUsuarioCredenciamento> TUsuarioCredenciamentoService::Get(const TValue& Id) {
    CheckPermission(TEntitySetPermission::Get);
    ExigirAdministrador();
    auto found = DaEmpresa<TUsuarioCredenciamento>(GetDataService(), Id);
    // Differs from the profiles' Get: an absent credential, or one of another tenant, is a
    // business error here and not an empty answer.
    if (!found)
        throw EBusinessException("Credenciamento não localizado");
    return found;
}

std::shared_ptr<TUsuarioCredenciamento>
TUsuarioCredenciamentoService::Post(const std::shared_ptr<TUsuarioCredenciamento>& Entity) {
    CheckPermission(TEntitySetPermission::Insert);
    ExigirAdministradorComEntidade(Entity.get());
    // The tenant always comes from the token here, so any reference the body carried is lost.
    Entity->SetEmpresaLicenciada(EmpresaDoTokenCarregada(GetDataService()));
    return TAbstractRestDataService::Post(Entity);
}

std::shared_ptr<TUsuarioCredenciamento>
TUsuarioCredenciamentoService::Put(const std::shared_ptr<TUsuarioCredenciamento>& Entity) {
    CheckPermission(TEntitySetPermission::Modify);
    ExigirAdministradorComEntidade(Entity.get());
    Entity->SetEmpresaLicenciada(EmpresaDoTokenCarregada(GetDataService()));
    return TAbstractRestDataService::Put(Entity);
}

std::shared_ptr<TUsuarioCredenciamento>
TUsuarioCredenciamentoService::Patch(const std::shared_ptr<TUsuarioCredenciamento>& Entity) {
    CheckPermission(TEntitySetPermission::Modify);
    ExigirAdministradorComEntidade(Entity.get());
    // The result is dropped on purpose: the call only makes sure that the token's tenant still
    // exists and throws when it does not.
    EmpresaDoTokenCarregada(GetDataService());
    // The tenant is compared, not replaced as in Post and Put, so a patch that leaves the entity
    // pointing at another tenant ends in 403 and does not quietly lose that part.
    if (EmpresaDaEntidade(Entity) != EmpresaDoToken())
        Recusar("Troca de empresa não permitida.");
    return TAbstractRestDataService::Patch(Entity);
}

void TUsuarioCredenciamentoService::ExigirPapel(TEntitySetPermission) {
    ExigirAdministrador();
}

std::vector<std::pair<std::string, std::string>> TUsuarioCredenciamentoService::ServerMembers(bool) {
    return SEmpresaDoToken;
}

// Asks for no role, and its operation has no Admit step: the filter on the token's user id is all
// that limits the rows. It must stay in the criteria before ListResult adds the client's query
// options.
Platform::Orm::TCriteria<> TUsuarioCredenciamentoService::MeusCredenciamentos() {
    auto criteria = GetDataService().CreateCriteria(typeid(TUsuarioCredenciamento));
    GetDataService().AddCriteriaUsuario(criteria, TUserClaimOperation::GetUsuarioId());
    return criteria;
}

void TUsuarioCredenciamentoService::RegisterContract(std::string AName, std::string AGuid,
                                                     std::vector<std::string> AModels,
                                                     TPermissionMark APermissions) {
    AcessoRestDataServiceContract<TUsuarioCredenciamentoService, TUsuarioCredenciamento>(
        std::move(AName), std::move(AGuid), std::move(AModels), APermissions)
        .Operation("MeusCredenciamentos", THttpMethod::Get, {},
                   [](TUsuarioCredenciamentoService& s, RServiceCall& c) {
                       return ListResult(c, s.MeusCredenciamentos());
                   })
        .Register();
}

// ---- tenant-join requests ----

Platform::Orm::TCriteria<> TUsuarioSolicitacaoCredenciamentoService::List() {
    CheckPermission(TEntitySetPermission::List);
    ExigirAdministrador();
    return DaEmpresa<TUsuarioSolicitacaoCredenciamento>(GetDataService());
}

std::shared_ptr<TUsuarioSolicitacaoCredenciamento>
TUsuarioSolicitacaoCredenciamentoService::Get(const TValue& Id) {
    CheckPermission(TEntitySetPermission::Get);
    ExigirAdministrador();
    return DaEmpresa<TUsuarioSolicitacaoCredenciamento>(GetDataService(), Id);
}

std::shared_ptr<TUsuarioSolicitacaoCredenciamento> TUsuarioSolicitacaoCredenciamentoService::Post(
    const std::shared_ptr<TUsuarioSolicitacaoCredenciamento>& Entity) {
    CheckPermission(TEntitySetPermission::Insert);
    if (!Entity)
        throw EXDataBadRequest("Missing entity");
    // Whether the body names a tenant decides the path, not the caller's role: an administrator
    // who names another tenant is asking to join it in person, while one who names none is
    // inviting somebody.
    auto& service = GetDataService();
    bool administrador = false;
    // The id and the sign-up link are not the client's to choose, so whatever was posted is
    // dropped before either path begins.
    Entity->SetId("");
    Entity->SetUsuarioCadastro(nullptr);
    if (const std::string pedida = EmpresaDaEntidade(Entity); !pedida.empty()) {
        // A user asks to join a tenant: the request is the user's own.
        if (pedida == EmpresaDoToken())
            throw EBusinessException("Empresa já credenciada.");
        auto empresa = service.Find(typeid(TEmpresaLicenciada), TValue(pedida)).As<TEmpresaLicenciada>();
        if (!empresa)
            throw EBusinessException("EmpresaLicenciada não encontrada.");
        // The applicant is read from the token's user id and not from the body. A request without
        // a user, or whose user has no row any more, is answered as not logged in.
        auto usuario =
            service.Find(typeid(TUsuario), TValue(TUserClaimOperation::GetUsuarioId())).As<TUsuario>();
        if (!usuario)
            throw Platform::Http::EXDataHttpUnauthorized("É necessário estar logado");
        // Overwrites the posted user name, e-mail and name with those of the account, so nobody
        // can ask to join in another person's name. An account without a main e-mail gives an
        // empty one.
        Entity->SetEmpresaLicenciada(empresa);
        Entity->SetUsuario(usuario->Usuario());
        const auto principal = usuario->Emails().EmailPrincipal();
        Entity->SetEmail(principal ? principal->Email() : std::string());
        Entity->SetNome(usuario->Nome());
    } else {
        // An administrator invites someone into the token's tenant, by the user name, name and e-mail posted.
        if (!Administrador())
            throw EBusinessException("EmpresaLicenciada não informada na solicitação.");
        // Stops at the first empty member in this order: with "Nome" and "Email" both empty, the
        // error names "Nome".
        for (const auto& [member, value] :
             {std::pair{"Usuario", Entity->Usuario()}, std::pair{"Nome", Entity->Nome()},
              std::pair{"Email", Entity->Email()}})
            if (value.empty())
                throw EXDataBadRequest("Member \"" + std::string(member) +
                                       "\" of UsuarioSolicitacaoCredenciamento is required");
        Entity->SetEmpresaLicenciada(EmpresaDoTokenCarregada(service));
        administrador = true;
    }
    // Spans both the save and the mail: when mail is not configured or sending throws, control
    // leaves before the Commit, so no invitation is confirmed that its addressee was never told
    // about.
    Vantrel::Persistence::TTransactionGuard transacao(service);
    // The flag tells the service which path was taken. The result holds a sign-up request only
    // when the person still needs an account, and only then is a mail sent; its id and secret
    // together form the token in that mail.
    const RCadastroPendente pendente = service.SalvarSolicitacao(Entity, administrador);
    if (pendente.Solicitacao) {
        // An invited person without an account learns of it only by mail.
        TNotificacao::ExigirEnvio("O convite não pode ser enviado: o servidor não está configurado para "
                                  "enviar e-mails. Procure o suporte.");
        TNotificacao().EnviarEmailSolicitacaoCadastro(
            pendente.Solicitacao->Email(),
            TTokenUtils::TokenBase64SolicitacaoCadastro(pendente.Solicitacao->Id(), pendente.Segredo));
    }
    transacao.Commit();
    return Entity;
}

// Demands the administrator for List and Get only. An insert must stay open to ordinary users, who
// post here to ask to join a tenant; Post itself demands the administrator when no tenant is
// named.
void TUsuarioSolicitacaoCredenciamentoService::ExigirPapel(TEntitySetPermission AOperacao) {
    if (AOperacao == TEntitySetPermission::List || AOperacao == TEntitySetPermission::Get)
        ExigirAdministrador();
}

std::shared_ptr<TUsuarioSolicitacaoCredenciamento>
TUsuarioSolicitacaoCredenciamentoService::SolicitacaoDaEmpresa(const std::string& Id,
                                                               const char* AMensagemOutraEmpresa) {
    // The common gate of Autorizar and Negar, whose result is not null. It tests the role, then
    // that the request exists, then that it belongs to the token's tenant; an empty id skips the
    // query and counts as not found. Only the last refusal uses the text passed in, so each
    // operation can explain itself.
    ExigirAdministrador();
    auto solicitacao = Id.empty() ? nullptr : GetDataService().Find(TValue(Id));
    if (!solicitacao)
        throw EBusinessException("Solicitação de credenciamento não encontrada");
    if (EmpresaDe(solicitacao->EmpresaLicenciada()) != EmpresaDoToken())
        Recusar(AMensagemOutraEmpresa);
    return solicitacao;
}

void TUsuarioSolicitacaoCredenciamentoService::Autorizar(const std::string& Id) {
    GetDataService().Autorizar(SolicitacaoDaEmpresa(
        Id, "Você deve ser o administrador da empresa para autorizar a solicitacação de credenciamento."));
}

void TUsuarioSolicitacaoCredenciamentoService::Negar(const std::string& Id) {
    GetDataService().Negar(SolicitacaoDaEmpresa(
        Id, "Você deve ser o administrador da empresa para negar a solicitacação de credenciamento."));
}

void TUsuarioSolicitacaoCredenciamentoService::RegisterContract(std::string AName, std::string AGuid,
                                                                std::vector<std::string> AModels,
                                                                TPermissionMark APermissions) {
    using T = TUsuarioSolicitacaoCredenciamentoService;
    // The administrator role is tested twice for both added operations: by Admit before the id is
    // read, and again in SolicitacaoDaEmpresa, which also covers a direct call. Both answer
    // without a body.
    AcessoRestDataServiceContract<T, TUsuarioSolicitacaoCredenciamento>(std::move(AName), std::move(AGuid),
                                                                        std::move(AModels), APermissions)
        .Operation("Autorizar", THttpMethod::Post, {"Id"},
                   [](T& s, RServiceCall& c) {
                       s.Autorizar(TextParam(c, "Id", SMaxId));
                       return TServiceResult::None();
                   })
        .Operation("Negar", THttpMethod::Post, {"Id"},
                   [](T& s, RServiceCall& c) {
                       s.Negar(TextParam(c, "Id", SMaxId));
                       return TServiceResult::None();
                   })
        .Admit("Autorizar", [](T&) { ExigirAdministrador(); })
        .Admit("Negar", [](T&) { ExigirAdministrador(); })
        .Register();
}

// ---- sign-up requests ----

Platform::Orm::TCriteria<> TUsuarioSolicitacaoCadastroService::List() {
    ExigirSuporte();
    return TAbstractRestDataService::List();
}

std::shared_ptr<TUsuarioSolicitacaoCadastro> TUsuarioSolicitacaoCadastroService::Get(const TValue& Id) {
    ExigirSuporte();
    return TAbstractRestDataService::Get(Id);
}

// Ignoring the operation matters here: only List and Get are overridden in this service, so for
// the contract's writes this is where the support role is demanded.
void TUsuarioSolicitacaoCadastroService::ExigirPapel(TEntitySetPermission) {
    ExigirSuporte();
}

void TUsuarioSolicitacaoCadastroService::RegisterContract(std::string AName, std::string AGuid,
                                                          std::vector<std::string> AModels,
                                                          TPermissionMark APermissions) {
    AcessoRestDataServiceContract<TUsuarioSolicitacaoCadastroService, TUsuarioSolicitacaoCadastro>(
        std::move(AName), std::move(AGuid), std::move(AModels), APermissions)
        .Register();
}

// ---- tenant companies ----

Platform::Orm::TCriteria<> TEmpresaLicenciadaService::List() {
    // Only an administrator who is not support gets the filter on the own company. Support and
    // ordinary users keep the base criteria; for ordinary users it is ListMembers that narrows the
    // answer, so the two methods have to be changed together.
    auto criteria = TAbstractRestDataService::List();
    if (!TUserClaimOperation::IsSuporte() && Administrador())
        criteria.Add(Linq().Eq("Id", TValue(EmpresaDoToken())));
    return criteria;
}

std::vector<std::string> TEmpresaLicenciadaService::ListMembers() const {
    // An empty list means whole entities, as ListResult then skips its reduction. For everybody
    // else just these three members of each company go out.
    if (TUserClaimOperation::IsSuporte() || Administrador())
        return {};
    return {"Id", "Cnpj", "RazaoSocial"};
}

std::shared_ptr<TEmpresaLicenciada> TEmpresaLicenciadaService::Get(const TValue& Id) {
    ExigirSuporteOuAdministrador();
    // Past the check above, a caller who is not support is an administrator with a tenant. Asking
    // for another company is an open 403, unlike the profiles' Get, which answers as if the row
    // were absent.
    if (!TUserClaimOperation::IsSuporte() && Id.AsString() != EmpresaDoToken())
        Recusar();
    return TAbstractRestDataService::Get(Id);
}

// Only Get is restricted by role. List must pass, since ordinary users may call it and receive the
// reduced members.
void TEmpresaLicenciadaService::ExigirPapel(TEntitySetPermission AOperacao) {
    if (AOperacao == TEntitySetPermission::Get)
        ExigirSuporteOuAdministrador();
}

void TEmpresaLicenciadaService::RegisterContract(std::string AName, std::string AGuid,
                                                 std::vector<std::string> AModels,
                                                 TPermissionMark APermissions) {
    AcessoRestDataServiceContract<TEmpresaLicenciadaService, TEmpresaLicenciada>(
        std::move(AName), std::move(AGuid), std::move(AModels), APermissions)
        .Register();
}

// ---- access history ----

Platform::Orm::TCriteria<> THistoricoAcessoService::List() {
    ExigirSuporteOuAdministrador("Permissão negada");
    auto criteria = TAbstractRestDataService::List();
    // Here a caller who is not support must be an administrator, whose tenant is not empty, so the
    // filter always has a real key to compare with.
    if (!TUserClaimOperation::IsSuporte())
        criteria.Add(Linq().Eq("EmpresaLicenciada", TValue(EmpresaDoToken())));
    criteria.OrderBy("DataHora", false);
    return criteria;
}

Platform::Orm::TCriteria<> THistoricoAcessoService::MeusAcessos() {
    auto criteria = TAbstractRestDataService::List();
    // This filter takes the place of the role check in List: any user may read the own history,
    // across all tenants, because the tenant is not part of the condition.
    criteria.Add(Linq().Eq("Usuario", TValue(TUserClaimOperation::GetUsuarioId())));
    criteria.OrderBy("DataHora", false);
    return criteria;
}

void THistoricoAcessoService::ExigirPapel(TEntitySetPermission AOperacao) {
    // Covers the set's List only. "MeusAcessos" is an operation of its own, so this rule does not
    // reach it and it stays open to ordinary users.
    if (AOperacao == TEntitySetPermission::List)
        ExigirSuporteOuAdministrador("Permissão negada");
}

void THistoricoAcessoService::RegisterContract(std::string AName, std::string AGuid,
                                               std::vector<std::string> AModels,
                                               TPermissionMark APermissions) {
    AcessoRestDataServiceContract<THistoricoAcessoService, THistoricoAcesso>(
        std::move(AName), std::move(AGuid), std::move(AModels), APermissions)
        .Operation("MeusAcessos", THttpMethod::Get, {},
                   [](THistoricoAcessoService& s, RServiceCall& c) { return ListResult(c, s.MeusAcessos()); })
        .Register();
}

// ---- own account ----

std::shared_ptr<TUsuario> TMinhaContaService::MinhaConta() {
    // Comes first so that a request without a user is refused as such. A 404 is then left for a
    // token that carries no user id or whose user no longer has a row. The result is not null,
    // which both operations of this service rely on.
    TUserClaimOperation::RejectAnonymousAccess();
    const std::string id = TUserClaimOperation::GetUsuarioId();
    auto usuario = id.empty() ? nullptr : TUsuarioDataService().Find(TValue(id));
    if (!usuario)
        throw Vantrel::XData::EXDataHttpException(404, Vantrel::XData::SRegistroNaoLocalizado);
    return usuario;
}

void TMinhaContaService::AlterarNome(const std::string& Nome) {
    if (Nome.empty())
        throw EBusinessException("Informe o nome do usuário");
    // Refuses bytes 0 to 31 and 127: a tab (9) fails, while the two bytes of "é" (195 and 169)
    // pass. The loop variable must be unsigned, since with a signed char those two would be
    // negative, fall below 32 and bar accented names.
    for (unsigned char c : Nome)
        if (c < 32 || c == 127)
            throw EXDataBadRequest("Parameter \"Nome\" holds control characters");
    // The user comes from the token, so a caller can rename only the own account. The texts are
    // checked before this, so a bad name costs no query.
    auto usuario = MinhaConta();
    TUsuarioDataService service;
    Vantrel::Persistence::TTransactionGuard transacao(service);
    usuario->SetNome(Nome);
    // The user was loaded through another service object inside MinhaConta, so this flush writes
    // the new name only as long as both services work on the same object manager.
    service.Flush();
    transacao.Commit();
}

void RegisterMinhaContaService() {
    // The flag is shared by all calls, also from several threads at once: one runs the block and
    // the others wait for it. If registration throws, the flag stays unset and a later call tries
    // again.
    static std::once_flag once;
    std::call_once(once, [] {
        Vantrel::XData::TServiceContractBuilder<TMinhaContaService>(
            "IMinhaContaService", "{5D0A3E1B-7C2F-4A86-9B1D-2E4F6A8C0B14}", {"Acesso"})
            .Operation("MinhaConta", THttpMethod::Get, {},
                       [](TMinhaContaService& s, RServiceCall&) {
                           // Goes through the DTO and not through EntityResult, so the answer
                           // holds just the members UsuarioDTOJson writes, whatever else the user
                           // entity has.
                           return TServiceResult::Json(UsuarioDTOJson(TUsuarioDTO(*s.MinhaConta())));
                       })
            .Operation("AlterarNome", THttpMethod::Post, {"Nome"},
                       [](TMinhaContaService& s, RServiceCall& c) {
                           s.AlterarNome(TextParam(c, "Nome", SMaxTexto));
                           return TServiceResult::None();
                       })
            .Register();
    });
}

} // namespace Suite::Acesso
