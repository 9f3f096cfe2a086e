// REST modules: request set-up, routing, the generic entity-set endpoints and the framework's module base.
#include "Vantrel.XData.Server.Module.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <unistd.h>
#include "Log.Entidades.h"
#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Platform.Db.Script.h"
#include "Platform.Orm.Exceptions.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Orm.SchemaUpdate.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Text.h"
#include "Vantrel.Audit.Manager.h"
#include "Vantrel.Middleware.Cors.h"
#include "Vantrel.Middleware.Logging.h"
#include "Vantrel.Middleware.RejectAnonymousAccess.h"
#include "Vantrel.Middleware.RejectExpiredJwt.h"
#include "Vantrel.Middleware.UsuarioCredenciadoNaEmpresa.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.Persistence.Database.h"
#include "Vantrel.Persistence.OperationContext.h"
#include "Vantrel.Persistence.Reflection.h"
#include "Vantrel.XData.Jwt.h"
#include "Vantrel.XData.Server.Service.h"
#include "Vantrel.XData.Server.UserClaimOperation.h"
#include "uAuditDataLogger.h"

namespace Vantrel::XData {

using Platform::Orm::TClassMap;
using Platform::Orm::TColumnMap;
using Platform::Orm::TColumnType;
using Platform::Orm::TDetailListMap;
using Platform::Orm::TMappingExplorer;

namespace {

// Turns an HTTP request into a call of a service operation or a read of a mapped entity set, and
// turns results and exceptions into the answer. HandleRequest gives each attempt its own
// connection and object manager and publishes them through this per-thread pointer, from which
// code further down takes them. Dispatch tries the service routes first and the generic entity-set
// handler after. Errors travel as exceptions up to HandleRequest, which maps them to a status. The
// framework's module base adds SQL and audit logging, middleware helpers, database set-up and
// spaced-out refusal notices.
thread_local TXDataOperationContext* CurrentOperation = nullptr;

const char* const SNotFound = "Not found";
const char* const SDadosOcupados =
    "Os dados estão ocupados por outra operação. Tente novamente em instantes.";

// The operator's words for an expected refusal of the database.
const char* RefusalReason(Platform::Db::TDatabaseErrorKind AKind) {
    using K = Platform::Db::TDatabaseErrorKind;
    // The words returned are also part of the key under which LogRefusal spaces out its notices,
    // so two kinds given the same words would share one notice.
    switch (AKind) {
    case K::LockTimeout:
        return "dados bloqueados por outra sessão além do limite de espera de bloqueio";
    case K::ConnectionLost:
        return "a conexão com o banco de dados foi perdida";
    case K::StatementTimeout:
        return "um comando passou do limite de tempo de comando";
    case K::Unreachable:
        return "o banco de dados não está acessível";
    case K::ConnectionLimit:
        return "todas as conexões permitidas com os bancos de dados estão em uso";
    default:
        return "recusa do banco de dados";
    }
}

// The manager belongs to the running HandleRequest attempt, so the reference must not outlive the
// request. A module built without a connection pool has none, and its entity-set reads end here
// with 500.
Platform::Orm::TObjectManager& RequestManager() {
    auto* op = TXDataOperationContext::Current();
    if (!op || !op->Manager())
        throw EXDataHttpException(500, "The module has no database");
    return *op->Manager();
}

// These methods take their operation parameters from the query string in InvokeRoute; the others
// take them from a JSON body.
bool IsQueryMethod(THttpMethod m) {
    return m == THttpMethod::Get || m == THttpMethod::Delete || m == THttpMethod::Head;
}

// The path below the base URL as it routes: split on "/" first, then each segment decoded, so an escaped
// "%2F" stays inside its segment. A segment that decodes to a "/" can name no route or entity set.
std::string RoutedPath(std::string_view ARaw) {
    // Slashes at both ends are dropped, so "/Usuario/" and "Usuario" route alike. Slashes inside
    // stay, and a doubled one gives an empty segment.
    while (!ARaw.empty() && ARaw.front() == '/')
        ARaw.remove_prefix(1);
    while (!ARaw.empty() && ARaw.back() == '/')
        ARaw.remove_suffix(1);
    std::string path;
    std::size_t start = 0;
    // The bound is inclusive so that an empty path still passes once and gives one empty segment;
    // the loop ends at the break when no slash is left.
    while (start <= ARaw.size()) {
        const std::size_t slash = ARaw.find('/', start);
        const std::string segment = PercentDecode(
            ARaw.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start),
            false);
        // For example "a%2Fb" decodes to "a/b" and is answered 404 here; joined into the path
        // unchecked it would look like two segments to Process, which splits on "/" again.
        if (segment.find('/') != std::string::npos)
            throw EXDataHttpException(404, SNotFound);
        if (start > 0)
            path += '/';
        path += segment;
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    return path;
}

// Whether texts reach the database as Windows-1252 (a Firebird connection of that character set).
bool StoresWin1252(const Platform::Db::IDBConnection& AConnection) {
    if (AConnection.DriverID() != "FB")
        return false;
    // A connection that names no character set counts as Windows-1252 too, so its texts are
    // checked as strictly as those of one that names it.
    const std::string charset = AConnection.Params().Value("CharacterSet");
    return charset.empty() || Platform::Rtl::SameText(charset, "WIN1252");
}

// The answer to a refusal of the database: the status and the text for the client; false for a failure
// that is the server's own (500).
bool DatabaseErrorAnswer(const Platform::Db::EDatabaseError& AError, THttpMethod AMethod, int& AStatus,
                         std::string& AMessage) {
    using K = Platform::Db::TDatabaseErrorKind;
    // The constraint's name goes into the message in brackets, with the leading space included, so
    // that a database that reports none leaves no gap before the full stop.
    const std::string constraint =
        AError.ConstraintName().empty() ? std::string() : " (" + AError.ConstraintName() + ")";
    switch (AError.Kind()) {
    case K::UniqueViolation:
        AStatus = 409;
        AMessage = "Já existe um registro com estes dados" + constraint + ".";
        return true;
    case K::ForeignKeyViolation:
        AStatus = 409;
        // The same violation has two causes: a delete hits rows that still point at the record,
        // while any other method is taken to have pointed at a record that is not there.
        AMessage = AMethod == THttpMethod::Delete
                       ? "O registro está em uso e não pode ser excluído" + constraint + "."
                       : "O registro relacionado não existe" + constraint + ".";
        return true;
    case K::UpdateConflict:
        AStatus = 409;
        AMessage = SRegistroAlterado;
        return true;
    case K::LockTimeout:
        // The data stayed locked by another session beyond the lock time limit: nothing changed, and the
        // request may succeed once that session ends.
        AStatus = 503;
        AMessage = SDadosOcupados;
        return true;
    case K::Unrepresentable:
        AStatus = 400;
        AMessage = "Um texto contém um caractere que o banco de dados não aceita.";
        return true;
    case K::ConnectionLost:
        AStatus = 503;
        AMessage = "A conexão com o banco de dados foi perdida. Tente novamente.";
        return true;
    case K::StatementTimeout:
        AStatus = 503;
        AMessage = "O banco de dados não respondeu a tempo. Tente novamente.";
        return true;
    case K::Unreachable:
        AStatus = 503;
        AMessage = "O banco de dados não está acessível no momento. Tente novamente em instantes.";
        return true;
    case K::ConnectionLimit:
        AStatus = 503;
        AMessage = "Todas as conexões com o banco de dados estão em uso. Tente novamente em instantes.";
        return true;
    // The caller logs these kinds as internal errors and answers 500 without the driver's text. A
    // new kind that the client should understand needs a case above, and one with a status of 500
    // or more also needs its words in RefusalReason.
    default:
        return false;
    }
}

} // namespace

// Null on a thread that is serving no request, so callers must check it, as RequestManager and
// InvokeRoute do.
TXDataOperationContext* TXDataOperationContext::Current() {
    return CurrentOperation;
}

// Remembers the context it replaces, so scopes can nest. They must end in the reverse order on the
// same thread, which a local variable ensures even when an exception passes.
TXDataOperationContext::TScope::TScope(TXDataOperationContext& AContext) : FPrevious(CurrentOperation) {
    CurrentOperation = &AContext;
}

TXDataOperationContext::TScope::~TScope() {
    CurrentOperation = FPrevious;
}

// ---------------------------------------------------------------------------------------------------------
// Generic entity-set endpoints

TXDataRequestHandler::TXDataRequestHandler(TXDataServerModule& AModule, THttpServerContext& AHttpContext)
    : FModule(AModule), FHttpContext(AHttpContext) {}

namespace {

// "Set", "Set(7)" or "Set('a''b')": the name and the key text (quotes removed), if any.
bool SplitEntitySegment(const std::string& segment, std::string& name, std::optional<std::string>& key) {
    const std::size_t open = segment.find('(');
    if (open == std::string::npos) {
        name = segment;
        return !name.empty();
    }
    // The bracket must close at the very end and a name must stand before it, so "Set(7)x" and
    // "(7)" are refused.
    if (segment.back() != ')' || open == 0)
        return false;
    name = segment.substr(0, open);
    std::string inner = segment.substr(open + 1, segment.size() - open - 2);
    // A quoted key may be empty, as in "Set('')", while the bare "Set()" is refused below.
    if (inner.size() >= 2 && inner.front() == '\'' && inner.back() == '\'') {
        std::string text;
        for (std::size_t i = 1; i + 1 < inner.size(); ++i) {
            if (inner[i] == '\'') {
                // A quote inside the text must be followed by a second one that is not the closing
                // quote. For 'a''b' (six characters) the loop takes a, finds the pair at 2 and 3
                // and adds one quote, then adds b, giving a'b. For 'a'' the pair would need the
                // closing quote, so it is refused.
                if (i + 2 >= inner.size() || inner[i + 1] != '\'')
                    return false;
                ++i;
            }
            text += inner[i];
        }
        key = text;
    } else {
        // An unquoted key is taken as it stands; whether it suits the key's type is decided later
        // by IdFromText.
        if (inner.empty() || inner.find('\'') != std::string::npos)
            return false;
        key = inner;
    }
    return true;
}

} // namespace

// Takes the path as RoutedPath left it and picks the endpoint from its shape: a set, a set with a
// key, a member of that entity, or a member followed by "$value". Whatever fits none of these is
// answered 404, also when only the method is wrong. Permissions are checked by the endpoints, not
// here.
void TXDataRequestHandler::Process(const std::string& APath) {
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= APath.size()) {
        const std::size_t slash = APath.find('/', start);
        segments.push_back(
            APath.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    std::string name;
    std::optional<std::string> keyText;
    if (segments.empty() || segments.size() > 3 || !SplitEntitySegment(segments[0], name, keyText))
        throw EXDataHttpException(404, SNotFound);
    const TClassMap* map = FModule.FindEntitySet(name);
    if (!map)
        throw EXDataHttpException(404, SNotFound);
    THttpMethod method = FHttpContext.Request().MethodType();
    if (method == THttpMethod::Head)
        method = THttpMethod::Get;
    // Without a key only the set itself can be addressed, to list it or to add to it.
    if (!keyText) {
        if (segments.size() != 1)
            throw EXDataHttpException(404, SNotFound);
        if (method == THttpMethod::Get)
            return RetrieveEntitySet(*map);
        if (method == THttpMethod::Post)
            return CreateEntity(*map);
        throw EXDataHttpException(404, SNotFound);
    }
    // The key is converted to the type the mapping gives it before an endpoint runs, so the
    // endpoints receive a typed value and never the raw text.
    const TValue id = TXDataSerializer(FModule.Explorer()).IdFromText(map->Class, *keyText);
    if (segments.size() == 1) {
        switch (method) {
        case THttpMethod::Get:
            return RetrieveEntity(*map, id);
        case THttpMethod::Put:
            return UpdateEntity(*map, id);
        case THttpMethod::Patch:
            return MergeEntity(*map, id);
        case THttpMethod::Delete:
            return DeleteEntity(*map, id);
        default:
            throw EXDataHttpException(404, SNotFound);
        }
    }
    // Members are read-only: changes go through the entity itself.
    if (method != THttpMethod::Get)
        throw EXDataHttpException(404, SNotFound);
    const std::string& member = segments[1];
    // The chain covers the mapped ancestors as well, so a member declared on an ancestor is found
    // under the descendant's set.
    for (const auto* level : map->Chain()) {
        if (segments.size() == 2)
            if (const TDetailListMap* list = level->FindDetailList(member))
                return RetrieveCollectionProperty(*map, id, *list);
        // Columns that carry a reference are passed over, so a reference cannot be read through
        // this path. A third segment other than "$value" matches nothing and falls through to the
        // 404 at the end.
        for (const auto& c : level->Columns)
            if (c.MemberName == member && c.AssociationMember.empty()) {
                if (segments.size() == 2)
                    return RetrievePrimitiveProperty(*map, id, c);
                if (segments[2] == "$value")
                    return RetrieveValue(*map, id, c);
            }
    }
    throw EXDataHttpException(404, SNotFound);
}

// The endpoints that read call this before they touch the database, so a caller without the
// permission learns nothing about whether a key exists.
void TXDataRequestHandler::CheckPermission(const TClassMap& AMap, TEntitySetPermission APermission) {
    if (!FModule.GetEntitySetPermissions(EntitySetName(AMap)).Contains(APermission))
        throw EXDataHttpForbidden(SPermissaoNegada);
}

TObjectRef TXDataRequestHandler::FindEntity(const TClassMap& AMap, const TValue& AId) {
    Vantrel::Persistence::TGenericDAO<> dao(true, &RequestManager());
    TObjectRef entity = dao.Find(AMap.Class, AId);
    // A record that IsOfCurrentTenant turns down gets the same answer as a missing one, so the 404
    // does not reveal that the key is in use.
    if (!entity.Assigned() || !IsOfCurrentTenant(entity))
        throw EXDataHttpException(404, SRegistroNaoLocalizado);
    return entity;
}

void TXDataRequestHandler::RetrieveEntitySet(const TClassMap& AMap) {
    CheckPermission(AMap, TEntitySetPermission::List);
    Vantrel::Persistence::TGenericDAO<> dao(true, &RequestManager());
    auto criteria = dao.CreateCriteria(AMap.Class);
    // The query string is parsed against the class's own mapping and applied before ListObjects
    // runs, so the options shape the query itself instead of trimming its result.
    RQueryOptions::Parse(ParseQueryString(FHttpContext.Request().UriQuery()), AMap).ApplyTo(criteria);
    const TXDataSerializer serializer(FModule.Explorer(),
                                      TRequestHeaders::XDataExpandLevel(FHttpContext.Request().Headers()));
    WriteJsonResponse(FHttpContext, 200, serializer.ListToText(criteria.ListObjects()));
}

void TXDataRequestHandler::RetrieveEntity(const TClassMap& AMap, const TValue& AId) {
    CheckPermission(AMap, TEntitySetPermission::Get);
    const TObjectRef entity = FindEntity(AMap, AId);
    // The expand level comes from the request's header, so the caller decides how deep references
    // and lists are written; without the header it is 0.
    const TXDataSerializer serializer(FModule.Explorer(),
                                      TRequestHeaders::XDataExpandLevel(FHttpContext.Request().Headers()));
    WriteJsonResponse(FHttpContext, 200, serializer.ToText(entity));
}

void TXDataRequestHandler::RetrieveCollectionProperty(const TClassMap& AMap, const TValue& AId,
                                                      const TDetailListMap& AList) {
    CheckPermission(AMap, TEntitySetPermission::Get);
    const TObjectRef entity = FindEntity(AMap, AId);
    // The entity's own class can be a descendant of the set's class, so its map is looked up anew.
    // PartOf then gives the address of the part that declares the list, which is what the accessor
    // expects.
    const TClassMap& map = FModule.Explorer()->GetClassMap(entity.Class);
    for (const auto* level : map.Chain())
        if (level->FindDetailList(AList.MemberName) == &AList) {
            auto* state = AList.State(map.PartOf(*level, entity.Instance.get()));
            // The list has to be loaded before its items are written. The serializer is then given
            // the items themselves as the top objects, so they are written whole even at expand
            // level 0.
            state->Load();
            const TXDataSerializer serializer(
                FModule.Explorer(), TRequestHeaders::XDataExpandLevel(FHttpContext.Request().Headers()));
            WriteJsonResponse(FHttpContext, 200, serializer.ListToText(state->Items));
            return;
        }
    throw EXDataHttpException(404, SNotFound);
}

namespace {

// Finds the ancestor level that owns the column by comparing addresses, so the column must come
// from the same explorer's maps and not be a copy. A copy would match nothing and give a null
// value.
TValue MemberValue(const TClassMap& map, const TObjectRef& entity, const TColumnMap& column) {
    for (const auto* level : map.Chain())
        for (const auto& c : level->Columns)
            if (&c == &column) {
                void* part = map.PartOf(*level, entity.Instance.get());
                if (c.LazyState) {
                    auto* state = c.LazyState(part);
                    // A large value not read yet is fetched through its loader and returned
                    // directly; reading it with Get here would give whatever the unloaded member
                    // holds.
                    if (!state->Loaded && state->Loader)
                        return state->Loader();
                }
                return c.Get(part);
            }
    return TValue();
}

} // namespace

void TXDataRequestHandler::RetrievePrimitiveProperty(const TClassMap& AMap, const TValue& AId,
                                                     const TColumnMap& AColumn) {
    CheckPermission(AMap, TEntitySetPermission::Get);
    const TObjectRef entity = FindEntity(AMap, AId);
    TJsonValue body = TJsonValue::Object();
    // The value is wrapped in an object, so an integer 7 is answered as {"value":7} and an empty
    // one as {"value":null}.
    body.Set("value",
             TXDataSerializer::ValueToJson(
                 MemberValue(FModule.Explorer()->GetClassMap(entity.Class), entity, AColumn), AColumn.Type));
    WriteJsonResponse(FHttpContext, 200, body.ToString());
}

void TXDataRequestHandler::RetrieveValue(const TClassMap& AMap, const TValue& AId,
                                         const TColumnMap& AColumn) {
    CheckPermission(AMap, TEntitySetPermission::Get);
    const TObjectRef entity = FindEntity(AMap, AId);
    const TValue v = MemberValue(FModule.Explorer()->GetClassMap(entity.Class), entity, AColumn);
    // An empty value is answered with no content, which lets the client tell it from an empty text
    // or blob.
    if (v.IsNull())
        return WriteNoContent(FHttpContext);
    auto& response = FHttpContext.Response();
    response.SetStatusCode(200);
    if (AColumn.Type == TColumnType::Blob) {
        // The bytes are held in a local because the view passed to Write only points at them.
        const auto bytes = v.AsBytes();
        response.SetContentType("application/octet-stream");
        response.Write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } else {
        const TJsonValue json = TXDataSerializer::ValueToJson(v, AColumn.Type);
        response.SetContentType("text/plain; charset=utf-8");
        // A JSON string is written as its bare text, without quotes or escapes; other values keep
        // their JSON form, so a boolean is written as true.
        response.Write(json.IsString() ? json.Text() : json.ToString());
    }
    response.Close();
}

// The four writing endpoints are refused in this base handler. A derived handler that overrides
// one must call CheckPermission itself, since Process does not.
void TXDataRequestHandler::CreateEntity(const TClassMap&) {
    throw EXDataHttpException(405, "Method not allowed");
}
void TXDataRequestHandler::UpdateEntity(const TClassMap&, const TValue&) {
    throw EXDataHttpException(405, "Method not allowed");
}
void TXDataRequestHandler::MergeEntity(const TClassMap&, const TValue&) {
    throw EXDataHttpException(405, "Method not allowed");
}
void TXDataRequestHandler::DeleteEntity(const TClassMap&, const TValue&) {
    throw EXDataHttpException(405, "Method not allowed");
}

// The framework's own handler also shuts the two single-member reads, which the base allows. Both
// throw before any lookup, so the answer is the same whether or not the record exists.
void TVantrelXDataRequestHandler::RetrievePrimitiveProperty(const TClassMap&, const TValue&,
                                                            const TColumnMap&) {
    throw EXDataHttpForbidden("RetrievePrimitiveProperty");
}
void TVantrelXDataRequestHandler::RetrieveValue(const TClassMap&, const TValue&, const TColumnMap&) {
    throw EXDataHttpForbidden("RetrieveValue");
}
// Writes are answered as forbidden here instead of with the base's 405, whatever the entity set's
// permissions say.
void TVantrelXDataRequestHandler::CreateEntity(const TClassMap&) {
    throw EXDataHttpForbidden("CreateEntity not implemented");
}
void TVantrelXDataRequestHandler::UpdateEntity(const TClassMap&, const TValue&) {
    throw EXDataHttpForbidden("UpdateEntity not implemented");
}
void TVantrelXDataRequestHandler::MergeEntity(const TClassMap&, const TValue&) {
    throw EXDataHttpForbidden("MergeEntity not implemented");
}
void TVantrelXDataRequestHandler::DeleteEntity(const TClassMap&, const TValue&) {
    throw EXDataHttpForbidden("DeleteEntity not implemented");
}

// ---------------------------------------------------------------------------------------------------------
// The module

TXDataServerModule::TXDataServerModule(std::string ABaseUrl,
                                       std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
                                       std::shared_ptr<TMappingExplorer> AExplorer, std::string AModelName)
    : TXDataMiddlewareModule(std::move(ABaseUrl)), FModelName(std::move(AModelName)),
      FConnectionPool(std::move(AConnectionPool)), FExplorer(std::move(AExplorer)) {
    // An empty explorer stands in for a missing one, so the rest of the module can use FExplorer
    // without a null check. Such a module has no entity sets and serves its service routes alone.
    if (!FExplorer)
        FExplorer = std::make_shared<TMappingExplorer>(std::vector<std::shared_ptr<const TClassMap>>{});
    // Each set starts with every permission; a module that wants less must narrow them with
    // SetEntitySetPermissions.
    for (const auto& map : FExplorer->Classes())
        FEntitySetPermissions[EntitySetName(*map)] = TEntitySetPermissions::All();
    // The contracts are read from the registry once, now, so a contract must be registered for the
    // model before the module is created for this loop to route it.
    for (const auto& contract : TServiceContractRegistry::ForModel(FModelName))
        FRoutes.AddContract(contract);
}

TXDataServerModule::~TXDataServerModule() = default;

std::vector<std::string> TXDataServerModule::EntitySetNames() const {
    std::vector<std::string> names;
    for (const auto& map : FExplorer->Classes())
        names.push_back(EntitySetName(*map));
    return names;
}

// Names are compared exactly, upper and lower case included. The explorer owns the map returned,
// and null means there is no such set.
const TClassMap* TXDataServerModule::FindEntitySet(const std::string& AName) const {
    for (const auto& map : FExplorer->Classes())
        if (EntitySetName(*map) == AName)
            return map.get();
    return nullptr;
}

void TXDataServerModule::SetEntitySetPermissions(const std::string& AEntitySet,
                                                 TEntitySetPermissions APermissions) {
    // An unknown name is an error instead of a silent new entry, so a misspelt set cannot leave
    // the real one with its old permissions. There is no lock here, so permissions are to be set
    // while no request is being served.
    if (!FindEntitySet(AEntitySet))
        throw Vantrel::Core::EVantrelCoreException("Entity set " + AEntitySet + " not found");
    FEntitySetPermissions[AEntitySet] = APermissions;
}

TEntitySetPermissions TXDataServerModule::GetEntitySetPermissions(const std::string& AEntitySet) const {
    auto it = FEntitySetPermissions.find(AEntitySet);
    // A set without an entry gets a default-constructed permission set instead of an exception.
    return it == FEntitySetPermissions.end() ? TEntitySetPermissions() : it->second;
}

// A fresh handler is made for each request that reaches the entity sets, since it holds that
// request's context. Derived modules override this to change what the endpoints do.
std::unique_ptr<TXDataRequestHandler> TXDataServerModule::CreateRequestHandler(THttpServerContext& AContext) {
    return std::make_unique<TXDataRequestHandler>(*this, AContext);
}

// The base module has no logger, so this hook and the next do nothing; the framework's module base
// overrides both.
void TXDataServerModule::LogInternalError(const std::string&) {}

void TXDataServerModule::LogRefusal(const std::string&, const std::string&) {}

void TXDataServerModule::HandleOverdue(THttpServerContext& AContext) {
    // No driver text is passed, because the request never reached the database.
    LogRefusal("uma requisição esperou mais que o limite de espera de bloqueio pela sua vez entre as da "
               "empresa, ocupadas com dados bloqueados",
               {});
    // The client gets the same status and text as for a lock timeout: in both cases data locked by
    // others held the request up, and trying again may work.
    WriteErrorResponse(AContext, 503, SDadosOcupados);
}

void TXDataServerModule::HandleRequest(THttpServerContext& AContext) {
    auto& request = AContext.Request();
    auto& response = AContext.Response();
    // The header is added when the headers go out, not now, so that errors and operations that
    // write their own answer carry it too. One already set is kept, which avoids sending it twice.
    if (!FAccessControlAllowOrigin.empty())
        response.OnHeaders([origin = FAccessControlAllowOrigin](Platform::Http::THttpServerResponse& r) {
            if (!r.Headers().Exists("Access-Control-Allow-Origin"))
                r.Headers().SetValue("Access-Control-Allow-Origin", origin);
        });
    // A browser asks before a call from another origin that carries a token or a JSON body (its preflight);
    // the middleware let it through without a user, and the answer says what such calls may carry, without a
    // body or a database.
    if (!FAccessControlAllowOrigin.empty() && request.MethodType() == THttpMethod::Options) {
        response.Headers().SetValue("Access-Control-Allow-Methods",
                                    "GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS");
        const std::string asked = request.Headers().Get("Access-Control-Request-Headers");
        // The requested names are echoed into the answer only when they consist of letters,
        // digits, "-", "_", "," and spaces. With anything else the header is left out, so the
        // browser refuses the call.
        const bool names = std::all_of(asked.begin(), asked.end(), [](unsigned char c) {
            return std::isalnum(c) || c == '-' || c == '_' || c == ',' || c == ' ';
        });
        if (!asked.empty() && names)
            response.Headers().SetValue("Access-Control-Allow-Headers", asked);
        // The value is in seconds, so a browser may reuse this answer for up to a day, though
        // browsers may set a lower limit of their own.
        response.Headers().SetValue("Access-Control-Max-Age", "86400");
        response.SetStatusCode(204);
        response.Close();
        return;
    }
    int status = 0;
    std::string message;
    std::string path;
    try {
        // The min keeps substr within the path when it is shorter than the prefix: with a prefix
        // of 4 characters and a path of 3 it starts at 3 and gives an empty path instead of
        // throwing.
        path = RoutedPath(request.UriPath().substr(std::min(request.UriPath().size(), Prefix().Path.size())));
    } catch (const EXDataHttpException& e) {
        // A status set here keeps the loop below from running, so a bad path is answered without
        // taking a connection.
        status = e.StatusCode();
        message = e.what();
    }
    // A request that reads only may run again once on a new connection when the database dropped the one it
    // had; one that may have written gets 503, since its changes may or may not have been committed.
    const bool readsOnly =
        request.MethodType() == THttpMethod::Get || request.MethodType() == THttpMethod::Head;
    // A status of 0 means nothing has failed yet. Success leaves by the break, a failure sets the
    // status and ends the loop, and only the repeat after a lost connection comes round again with
    // the status still 0.
    for (int attempt = 0; status == 0; ++attempt) {
        try {
            std::shared_ptr<Platform::Db::IDBConnection> connection;
            std::unique_ptr<Platform::Orm::TObjectManager> manager;
            if (FConnectionPool) {
                // The connection is taken inside the try, so a database that is unreachable or out
                // of connections is answered like any other refusal.
                connection = FConnectionPool->GetConnection();
                manager = std::make_unique<Platform::Orm::TObjectManager>(connection, FExplorer);
            }
            // The order of these locals matters: they are destroyed in reverse, so both scopes end
            // before the manager they point to, and the manager before its connection. All of it
            // has happened by the time a handler below runs, so a repeat starts with nothing left
            // from the first attempt.
            std::optional<Vantrel::Persistence::TRequestOperationContext::TScope> managerScope;
            if (manager)
                managerScope.emplace(*manager);
            TXDataOperationContext operation(*this, AContext, manager.get());
            TXDataOperationContext::TScope operationScope(operation);
            Dispatch(AContext, path);
            break;
        } catch (const EXDataHttpException& e) {
            status = e.StatusCode();
            message = e.what();
        } catch (const EJsonParseError& e) {
            status = 400;
            message = e.what();
        } catch (const Platform::Orm::EEntityValidation& e) {
            status = 400;
            message = e.what();
        } catch (const Vantrel::Core::EBusinessException& e) {
            status = 400;
            message = e.what();
        } catch (const Platform::Orm::EObjectNotFound&) {
            status = 404;
            message = SRegistroNaoLocalizado;
        } catch (const Platform::Orm::EConcurrentUpdate&) {
            // Another session changed the row since this request read it: nothing was written.
            status = 409;
            message = SRegistroAlterado;
        } catch (const Platform::Db::EDatabaseError& e) {
            using K = Platform::Db::TDatabaseErrorKind;
            // The attempt counter limits this to one repeat: a connection lost again at attempt 1
            // goes on to the 503 below. An answer already begun also rules a repeat out, because a
            // second run would write into it.
            if (e.Kind() == K::ConnectionLost && attempt == 0 && readsOnly && !response.HeadersSent() &&
                !response.Closed()) {
                LogRefusal("a conexão com o banco de dados foi perdida; uma leitura é repetida numa nova",
                           e.what());
                continue;
            }
            if (!DatabaseErrorAnswer(e, request.MethodType(), status, message)) {
                // The driver's text goes to the log alone; the client gets a fixed message that
                // reveals nothing of the database.
                LogInternalError(e.what());
                status = 500;
                // Only refusals in the 500 range reach the operator's log from here. Conflicts and
                // bad input (409, 400) concern the caller alone.
                message = "Internal server error";
            } else if (status >= 500) {
                LogRefusal(RefusalReason(e.Kind()), e.what());
            }
        } catch (const std::exception& e) {
            LogInternalError(e.what());
            status = 500;
            message = "Internal server error";
        }
    }
    // Once the headers are out or the answer is closed the status can no longer change, so the
    // error is not written over it.
    if (status != 0 && !response.Closed() && !response.HeadersSent())
        WriteErrorResponse(AContext, status, message);
}

void TXDataServerModule::Dispatch(THttpServerContext& AContext, const std::string& APath) {
    // HEAD is answered as GET; the listener sends the headers without the body.
    THttpMethod method = AContext.Request().MethodType();
    if (method == THttpMethod::Head)
        method = THttpMethod::Get;
    // A service route wins over an entity set that would match the same path.
    if (const RRoute* route = FRoutes.Find(method, APath))
        return InvokeRoute(AContext, *route);
    // The path belongs to a service operation but under another method. It stops here, so the
    // request does not fall through to an entity set that happens to share the name.
    if (FRoutes.HasPath(APath))
        throw EXDataHttpException(404, SNotFound);
    CreateRequestHandler(AContext)->Process(APath);
}

void TXDataServerModule::InvokeRoute(THttpServerContext& AContext, const RRoute& ARoute) {
    const auto& request = AContext.Request();
    const TServiceOperation& op = *ARoute.Operation;
    auto implementation = ARoute.Contract->CreateImplementation();
    // Admit runs before the parameters are looked at, so a caller it refuses gets that refusal and
    // not a message about parameters.
    if (op.Admit)
        op.Admit(implementation.get());
    const auto query = ParseQueryString(request.UriQuery());
    auto isParam = [&op](const std::string& name) {
        return std::find(op.Params.begin(), op.Params.end(), name) != op.Params.end();
    };
    std::vector<std::pair<std::string, TJsonValue>> values;
    // The operation's method decides, not the request's; for HEAD the route found is the GET one,
    // so both read the query string.
    const bool fromQuery = IsQueryMethod(op.Method);
    if (fromQuery) {
        for (const auto& [name, value] : query) {
            // Names beginning with "$" are query options, not parameters. They are passed over
            // here and parsed further down when the operation returns a criteria.
            if (!name.empty() && name[0] == '$')
                continue;
            if (!isParam(name))
                throw EXDataBadRequest("Unknown parameter \"" + name + "\"");
            // A repeated name is refused because there would be no telling which of the two values
            // was meant.
            for (const auto& v : values)
                if (v.first == name)
                    throw EXDataBadRequest("Parameter \"" + name + "\" given twice");
            // Query values are kept as JSON strings whatever they look like; fromQuery tells the
            // arguments that they still have to be read as the parameter's type.
            values.emplace_back(name, TJsonValue::String(value));
        }
    } else {
        const std::string& body = request.Content();
        const bool blank = body.find_first_not_of(" \t\r\n") == std::string::npos;
        // A blank body is accepted only for an operation without parameters. One with parameters
        // gets a message about the body instead of one about the first missing name.
        if (!blank || !op.Params.empty()) {
            if (blank)
                throw EXDataBadRequest("The request body must be a JSON object");
            TJsonValue json;
            try {
                json = TJsonValue::Parse(body);
            } catch (const EJsonParseError& e) {
                throw EXDataBadRequest(e.what());
            }
            if (!json.IsObject())
                throw EXDataBadRequest("The request body must be a JSON object");
            for (const auto& [name, value] : json.Members()) {
                if (!isParam(name))
                    throw EXDataBadRequest("Unknown parameter \"" + name + "\"");
                values.emplace_back(name, value);
            }
        }
    }
    // Every declared parameter must be present. With parameters Id and Nome and the body {"Id":7},
    // the second pass finds nothing and the answer names Nome. A null sent by name counts as
    // present here.
    for (const auto& p : op.Params) {
        bool found = false;
        for (const auto& v : values)
            found = found || v.first == p;
        if (!found)
            throw EXDataBadRequest("Missing parameter \"" + p + "\"");
    }
    TXDataSerializer serializer(FExplorer, TRequestHeaders::XDataExpandLevel(request.Headers()));
    // Characters the database cannot store are to be refused while the arguments are read, so this
    // must be set before the operation runs. A module without a database skips the check.
    if (auto* operation = TXDataOperationContext::Current(); operation && operation->Manager())
        serializer.SetWin1252Text(StoresWin1252(*operation->Manager()->Connection()));
    // The values are moved into the arguments, so the local vector must not be used after this
    // line.
    const TServiceArgs args(serializer, std::move(values), fromQuery);
    RServiceCall call{AContext, args, *this};
    TServiceResult result = op.Invoke(implementation.get(), call);
    switch (result.Kind()) {
    case TServiceResult::TKind::None:
        // An operation that wrote its own answer (plain text, a file) keeps it.
        if (AContext.Response().Closed())
            return;
        return WriteNoContent(AContext);
    case TServiceResult::TKind::Json:
        // An operation that returns nothing to show, be it JSON null or an unassigned entity, is
        // answered with no content instead of the text "null".
        if (result.JsonValue().IsNull())
            return WriteNoContent(AContext);
        return WriteJsonResponse(AContext, 200, result.JsonValue().ToString());
    case TServiceResult::TKind::Entity:
        if (!result.EntityValue().Assigned())
            return WriteNoContent(AContext);
        return WriteJsonResponse(AContext, 200, serializer.ToText(result.EntityValue()));
    case TServiceResult::TKind::Criteria: {
        auto& criteria = result.CriteriaValue();
        // The operation hands back an unexecuted query. The caller's options are laid over it and
        // it runs only now, while the request's manager still exists.
        RQueryOptions::Parse(query, criteria.ClassMap()).ApplyTo(criteria);
        return WriteJsonResponse(AContext, 200, serializer.ListToText(criteria.ListObjects()));
    }
    }
}

// ---------------------------------------------------------------------------------------------------------
// The framework's module base

namespace {

// The list does not own the modules: each adds itself at the end of its constructor and removes
// itself in its destructor. Lock guards the data folder as well as the items.
struct TModuleList {
    std::mutex Lock;
    std::vector<const TVantrelXDataServerModule*> Items;
    std::filesystem::path DataFolder;
};

TModuleList& Modules() {
    // Being local to the function, the list is built at its first use, so modules created during
    // static initialisation find it ready.
    static TModuleList list;
    return list;
}

// Built by a free function because the base class needs the explorer before any member of the
// derived module exists.
std::shared_ptr<TMappingExplorer> MakeModuleExplorer(const std::string& AModelName) {
    return std::make_shared<TMappingExplorer>(Platform::Orm::TMappingSetup().AddModel(AModelName));
}

// These names only label parameters in the SQL log. The switch has no default, so a type left out
// falls to the last line.
const char* FieldTypeName(TColumnType type) {
    switch (type) {
    case TColumnType::Integer:
        return "ftInteger";
    case TColumnType::Int64:
        return "ftLargeint";
    case TColumnType::String:
        return "ftString";
    case TColumnType::Text:
        return "ftWideMemo";
    case TColumnType::Memo:
        return "ftMemo";
    case TColumnType::Decimal:
        return "ftFMTBcd";
    case TColumnType::Double:
        return "ftFloat";
    case TColumnType::Date:
        return "ftDate";
    case TColumnType::DateTime:
        return "ftDateTime";
    case TColumnType::Blob:
        return "ftBlob";
    case TColumnType::Boolean:
        return "ftBoolean";
    }
    return "ftUnknown";
}

void InstallAuditClaims() {
    // The claims provider is shared by the whole process, so the first module installs it and
    // later ones leave it alone. It captures nothing of that module and therefore keeps working
    // after the module is gone.
    static std::once_flag once;
    std::call_once(once, [] {
        Vantrel::Persistence::TAuditDataLogger::SetClaimsProvider([] {
            Vantrel::Persistence::RAuditUserClaims claims;
            claims.UsuarioId = TUserClaimOperation::GetUsuarioId();
            claims.UsuarioNome = TUserClaimOperation::GetUsuarioNome();
            claims.Suporte = TUserClaimOperation::IsSuporte();
            claims.Administrador = TUserClaimOperation::IsAdministrador();
            claims.EmpresaLicenciadaId = TUserClaimOperation::GetEmpresaLicenciadaId();
            return claims;
        });
    });
}

} // namespace

// Gives one line per parameter for the SQL log: an integer Id of 7 becomes Id = "7" (ftInteger)
// and a line break.
std::string SqlParamsText(const std::vector<Platform::Orm::RSqlParam>& AParams) {
    std::string text;
    for (const auto& p : AParams) {
        text += p.Name + " = ";
        // Null is tested first because the branches below convert the value; it also means that an
        // empty secret shows as NULL and not as asterisks.
        if (p.Value.IsNull()) {
            text += "NULL";
        } else if (p.Secret) {
            text += "\"***\"";
        } else if (p.Type == TColumnType::DateTime) {
            text += "\"" + Platform::Rtl::DateTimeToStr(p.Value.AsDateTime()) + "\"";
        } else if (p.Type == TColumnType::Date) {
            text += "\"" + Platform::Rtl::DateToStr(p.Value.AsDateTime()) + "\"";
        } else if (p.Type == TColumnType::Blob) {
            // Only the size of a blob is written, which keeps the log readable and its contents
            // out of it.
            text += "\"(" + std::to_string(p.Value.AsBytes().size()) + " bytes)\"";
        } else {
            text += "\"" + p.Value.AsString() + "\"";
        }
        text += std::string(" (") + FieldTypeName(p.Type) + ")\r\n";
    }
    return text;
}

TVantrelXDataServerModule::TVantrelXDataServerModule(
    std::string ASlug, std::string AModuleName, std::string ABaseUrl,
    std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool, std::string AModelName,
    const Vantrel::Core::TLogAppenderList& ALogAppenders)
    : TXDataServerModule(std::move(ABaseUrl), std::move(AConnectionPool), MakeModuleExplorer(AModelName),
                         AModelName),
      FModuleName(std::move(AModuleName)), FSlug(std::move(ASlug)) {
    FLogger = Vantrel::Core::TVLogger::Create(FSlug, FModuleName, false);
    for (const auto& appender : ALogAppenders)
        FLogger->AddAppender(appender);
    FLogger->Debug("Criando módulo " + FModuleName + "...");
    // The handler captures the logger and the slug instead of the module, so it does not touch the
    // module's members. The token is kept for the destructor to unsubscribe.
    FSqlToken = Explorer()->Events().SubscribeSqlExecuting(
        [logger = FLogger, slug = FSlug](const Platform::Orm::RSqlExecutingArgs& args) {
            // Checked first so that no parameter text is built for each statement when nobody
            // would write it.
            if (!Vantrel::Core::AnyAppenderWrites(*logger, Vantrel::Core::TLogLevel::Debug))
                return;
            auto record = std::make_unique<Vantrel::Persistence::TSQLLog>(
                slug, logger->GetLoggerName(), args.Sql, SqlParamsText(args.Params));
            // The event copies what it needs from the record before the record is moved into it;
            // the two steps cannot be swapped.
            Vantrel::Core::TLogEvent event(Vantrel::Core::TLogLevel::Debug,
                                           Vantrel::Core::TLogEventType::Text, record->Message());
            event.DataObject = std::move(record);
            logger->Log(std::move(event));
        });
    FAudit = std::make_unique<Vantrel::Persistence::TAuditManager>(FSlug, FModuleName, Explorer(),
                                                                   FLogger->Appenders(), false);
    InstallAuditClaims();
    SetAllEntitySetPermissions(TEntitySetPermissions::All());
    // Logging is added during construction and so comes first in the chain, ahead of the
    // middleware a module adds later. Requests that those refuse pass through it too.
    AddLoggingMiddleware();
    // Last, so that a module whose construction failed is never listed.
    auto& list = Modules();
    std::lock_guard lock(list.Lock);
    list.Items.push_back(this);
}

TVantrelXDataServerModule::~TVantrelXDataServerModule() {
    // The audit manager was given the explorer, so it is released while the explorer, a member of
    // the base class, is still there.
    FAudit.reset();
    if (FSqlToken >= 0)
        Explorer()->Events().UnsubscribeSqlExecuting(FSqlToken);
    auto& list = Modules();
    std::lock_guard lock(list.Lock);
    // Removes the module's address before the object is gone; otherwise ModuleNames would follow a
    // dangling pointer.
    std::erase(list.Items, this);
}

void TVantrelXDataServerModule::AfterConstruction() {
    // A second call does nothing, so the message appears once per module.
    if (FConstructed)
        return;
    FConstructed = true;
    FLogger->Debug("Module " + FModuleName + " criado.");
}

std::vector<std::string> TVantrelXDataServerModule::ModuleNames() {
    auto& list = Modules();
    // The names are copied while the lock is held, so the caller's list stays valid when modules
    // come and go. They are in the order in which the modules finished construction.
    std::lock_guard lock(list.Lock);
    std::vector<std::string> names;
    for (const auto* m : list.Items)
        names.push_back(m->ModuleName());
    return names;
}

void TVantrelXDataServerModule::SetDataFolder(std::filesystem::path AFolder) {
    auto& list = Modules();
    std::lock_guard lock(list.Lock);
    list.DataFolder = std::move(AFolder);
}

std::filesystem::path TVantrelXDataServerModule::DataFolder() {
    {
        // A folder set explicitly wins. The lock covers just this block, so the file system is
        // read without holding it.
        auto& list = Modules();
        std::lock_guard lock(list.Lock);
        if (!list.DataFolder.empty())
            return list.DataFolder;
    }
    std::error_code ec;
    // On Linux this link names the running executable, so the default is the folder of the program
    // and not the working directory. If the link cannot be read, the root folder is used.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path("/") : exe.parent_path();
}

std::filesystem::path TVantrelXDataServerModule::ResolveScriptPath(const std::string& AFileName) {
    std::string name = AFileName;
    for (char& c : name)
        if (c == '\\')
            c = '/';
    std::filesystem::path path(name);
    return path.is_absolute() ? path : DataFolder() / path;
}

// The chain runs middleware in the order these helpers are called, so a module must first add the
// ones that others build on.
void TVantrelXDataServerModule::AddLoggingMiddleware() {
    AddMiddleware(std::make_shared<TLoggingMiddleware>(FLogger));
}
void TVantrelXDataServerModule::AddCorsMiddleware() {
    AddMiddleware(std::make_shared<TCorsMiddleware>());
}
void TVantrelXDataServerModule::AddJwtMiddleware() {
    AddMiddleware(TJwtMiddleware::FromSettings(false, false));
}
void TVantrelXDataServerModule::AddRejectAnonymousAccessMiddleware() {
    AddMiddleware(std::make_shared<TRejectAnonymousAccessMiddleware>());
}
void TVantrelXDataServerModule::AddRejectExpiredJwtMiddleware() {
    AddMiddleware(std::make_shared<TRejectExpiredJwtMiddleware>());
}
void TVantrelXDataServerModule::AddUsuarioCredenciadoNaEmpresaMiddleware(const std::string& ASlug) {
    AddMiddleware(std::make_shared<TUsuarioCredenciadoNaEmpresaMiddleware>(ASlug));
}

void TVantrelXDataServerModule::SetAllEntitySetPermissions(TEntitySetPermissions APermissions) {
    // Replaces whatever was set for single sets before, so exceptions for one set must be made
    // after this call.
    for (const auto& name : EntitySetNames())
        SetEntitySetPermissions(name, APermissions);
}

void TVantrelXDataServerModule::CreateSchemaIfNotExists(const std::string& ASchema) {
    // Needs a module with a connection pool, as do the update and the script below, because the
    // pool is used without a check.
    auto connection = ConnectionPool()->GetConnection();
    auto database =
        Vantrel::Persistence::TDatabaseFactory::GetDatabase(connection, FSlug, FLogger->Appenders(), false);
    if (!database->SchemaExists(ASchema))
        database->CreateSchema(ASchema);
}

void TVantrelXDataServerModule::UpdateDatabase() {
    auto connection = ConnectionPool()->GetConnection();
    // Works from the module's own explorer, so only the classes of its model are described to the
    // database manager.
    Platform::Orm::TDatabaseManager manager(connection, Explorer());
    manager.SetIgnoreConstraintName(true);
    manager.UpdateDatabase();
}

void TVantrelXDataServerModule::ExecuteScriptFile(const std::string& AFileName) {
    FLogger->Debug("Executing script " + AFileName + "...");
    const auto path = ResolveScriptPath(AFileName);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        // A missing file is only a warning and the caller is not told, whereas a statement that
        // fails raises its exception to the caller.
        FLogger->Warn("File " + AFileName + " not found!");
        return;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    std::string line;
    while (std::getline(in, line)) {
        // The file is read in binary, so a carriage return may end the line. Dropping it and
        // adding the full line break gives the same text whether the file uses one convention or
        // the other.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        text << line << "\r\n";
    }
    auto connection = ConnectionPool()->GetConnection();
    // PostgreSQL takes one statement per command with bound parameters, so the script's statements run one
    // after the other, in the connection's transaction state; the first failure stops the script.
    for (const auto& command : Platform::Db::SplitScript(text.str())) {
        auto query = connection->CreateQuery();
        // Switched off before the text is set, so the statement is taken as written from the
        // start.
        query->SetParamCheck(false);
        query->SetSQLText(command);
        query->ExecSQL();
    }
    FLogger->Debug("Script " + AFileName + " executed.");
}

std::unique_ptr<TXDataRequestHandler>
TVantrelXDataServerModule::CreateRequestHandler(THttpServerContext& AContext) {
    // With this override the entity-set requests of the framework's modules go to the stricter
    // handler.
    return std::make_unique<TVantrelXDataRequestHandler>(*this, AContext);
}

void TVantrelXDataServerModule::LogInternalError(const std::string& AMessage) {
    FLogger->Error("Erro ao processar a requisição: " + AMessage);
}

namespace {

// When each reason was last logged for each pool, and how many refusals were left out since: an outage of a
// database refuses every request that reaches it, and its log says so once, not once a request.
struct TRefusalNotices {
    // Logged is the time of the last written notice and LeftOut the number of refusals held back
    // since; both are reset together when a notice is written.
    struct RNotice {
        std::chrono::steady_clock::time_point Logged;
        std::size_t LeftOut = 0;
    };
    std::mutex Lock;
    // The pool's address is only compared, never followed. Modules that share a pool share its
    // notices, so one outage is reported once for all of them.
    std::map<std::pair<const void*, std::string>, RNotice> Notices;
};

TRefusalNotices& RefusalNotices() {
    static TRefusalNotices notices;
    return notices;
}

// The warning's text speaks of the next minute, so a change here needs the wording in LogRefusal
// changed as well.
constexpr auto SRefusalNoticeInterval = std::chrono::seconds(60);

} // namespace

void TVantrelXDataServerModule::LogRefusal(const std::string& AReason, const std::string& ADriverText) {
    std::size_t leftOut = 0;
    {
        auto& notices = RefusalNotices();
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard lock(notices.Lock);
        // A new entry has no real time yet, so fresh must be tested before its time is compared.
        // With notices due 60 seconds apart, a refusal at second 0 is logged, those at 10 and 30
        // only raise LeftOut to 2, and one at 70 is logged with that count and starts again from
        // 0.
        auto [it, fresh] = notices.Notices.try_emplace({ConnectionPool().get(), AReason});
        if (!fresh && now - it->second.Logged < SRefusalNoticeInterval) {
            ++it->second.LeftOut;
            return;
        }
        // The count is taken out before the entry is reset, and the message is built and logged
        // after the lock is released, so a slow appender does not hold up other refusals.
        leftOut = it->second.LeftOut;
        it->second = {now, 0};
    }
    std::string text = "Requisições recusadas (503): " + AReason;
    if (!ADriverText.empty())
        text += " (texto do driver do banco de dados: " + ADriverText + ")";
    if (leftOut)
        text += "; " + std::to_string(leftOut) + " recusa(s) pelo mesmo motivo desde o aviso anterior";
    FLogger->Warn(
        text + ". As recusas seguintes pelo mesmo motivo no próximo minuto não são registradas uma a uma.");
}

} // namespace Vantrel::XData
