// REST modules: the platform-level module that serves a model's service contracts and entity sets through its
// route table, and the framework's module base that every suite module derives from.
#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "Platform.Db.Pool.h"
#include "Platform.Orm.Mapping.h"
#include "Vantrel.Logging.h"
#include "Vantrel.XData.Server.Middleware.h"
#include "Vantrel.XData.Server.Routes.h"

namespace Platform::Orm {
class TObjectManager;
}

namespace Vantrel::Persistence {
class TAuditManager;
}

namespace Vantrel::XData {

class TXDataServerModule;

// The generic entity-set endpoints of one request: {base}/{Set}, {base}/{Set}(key), {base}/{Set}(key)/Member
// and {base}/{Set}(key)/Member/$value. Keys are integers or texts in single quotes ('' for a quote).
class TXDataRequestHandler {
public:
    TXDataRequestHandler(TXDataServerModule& AModule, THttpServerContext& AHttpContext);
    virtual ~TXDataRequestHandler() = default;
    TXDataRequestHandler(const TXDataRequestHandler&) = delete;
    TXDataRequestHandler& operator=(const TXDataRequestHandler&) = delete;

    // Answers the path (relative to the base URL); 404 when it names no entity set or no endpoint.
    void Process(const std::string& APath);

    virtual void RetrieveEntitySet(const Platform::Orm::TClassMap& AMap);
    virtual void RetrieveEntity(const Platform::Orm::TClassMap& AMap, const TValue& AId);
    virtual void RetrieveCollectionProperty(const Platform::Orm::TClassMap& AMap, const TValue& AId,
                                            const Platform::Orm::TDetailListMap& AList);
    virtual void RetrievePrimitiveProperty(const Platform::Orm::TClassMap& AMap, const TValue& AId,
                                           const Platform::Orm::TColumnMap& AColumn);
    virtual void RetrieveValue(const Platform::Orm::TClassMap& AMap, const TValue& AId,
                               const Platform::Orm::TColumnMap& AColumn);
    // Writes through the generic endpoints are not offered at this level: 405.
    virtual void CreateEntity(const Platform::Orm::TClassMap& AMap);
    virtual void UpdateEntity(const Platform::Orm::TClassMap& AMap, const TValue& AId);
    virtual void MergeEntity(const Platform::Orm::TClassMap& AMap, const TValue& AId);
    virtual void DeleteEntity(const Platform::Orm::TClassMap& AMap, const TValue& AId);

protected:
    TXDataServerModule& Module() { return FModule; }
    THttpServerContext& HttpContext() { return FHttpContext; }
    // The entity of the key through the request's manager; 404 "Registro não localizado" when absent.
    TObjectRef FindEntity(const Platform::Orm::TClassMap& AMap, const TValue& AId);
    void CheckPermission(const Platform::Orm::TClassMap& AMap, TEntitySetPermission APermission);

private:
    TXDataServerModule& FModule;
    THttpServerContext& FHttpContext;
};

// What code running inside a REST request reaches of it: the module, the HTTP context and the request's
// object manager (none for a module without a connection pool).
class TXDataOperationContext {
public:
    TXDataOperationContext(TXDataServerModule& AModule, THttpServerContext& AHttp,
                           Platform::Orm::TObjectManager* AManager)
        : FModule(AModule), FHttp(AHttp), FManager(AManager) {}
    static TXDataOperationContext* Current();
    TXDataServerModule& Module() const { return FModule; }
    THttpServerContext& Http() const { return FHttp; }
    Platform::Orm::TObjectManager* Manager() const { return FManager; }

    class TScope {
    public:
        explicit TScope(TXDataOperationContext& AContext);
        ~TScope();
        TScope(const TScope&) = delete;
        TScope& operator=(const TScope&) = delete;

    private:
        TXDataOperationContext* FPrevious;
    };

private:
    TXDataServerModule& FModule;
    THttpServerContext& FHttp;
    Platform::Orm::TObjectManager* FManager;
};

// A REST module over one mapping model and one connection pool: each request gets an object manager of its
// own on a pooled connection, and is answered through the route table built from the service contracts of the
// model (see Vantrel.XData.Server.Routes.h), else through the generic entity-set endpoints.
class TXDataServerModule : public TXDataMiddlewareModule {
public:
    // A null explorer serves no entity sets; a null pool gives requests no object manager.
    TXDataServerModule(std::string ABaseUrl, std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
                       std::shared_ptr<Platform::Orm::TMappingExplorer> AExplorer, std::string AModelName);
    ~TXDataServerModule() override;

    const std::string& ModelName() const { return FModelName; }
    const std::shared_ptr<Platform::Orm::TMappingExplorer>& Explorer() const { return FExplorer; }
    const std::shared_ptr<Platform::Db::IDBConnectionPool>& ConnectionPool() const { return FConnectionPool; }
    const TRouteTable& Routes() const { return FRoutes; }

    // The entity sets, one per class of the explorer, by EntitySetName.
    std::vector<std::string> EntitySetNames() const;
    const Platform::Orm::TClassMap* FindEntitySet(const std::string& AName) const;
    void SetEntitySetPermissions(const std::string& AEntitySet, TEntitySetPermissions APermissions);
    TEntitySetPermissions GetEntitySetPermissions(const std::string& AEntitySet) const;

    // Set on every answer that has no "Access-Control-Allow-Origin" of its own; empty sets nothing.
    const std::string& AccessControlAllowOrigin() const { return FAccessControlAllowOrigin; }
    void SetAccessControlAllowOrigin(std::string AValue) { FAccessControlAllowOrigin = std::move(AValue); }

protected:
    void HandleRequest(THttpServerContext& AContext) final;
    // The answer of a lock wait that ran out (503, the data is busy): the request waited as long for a turn
    // of its tenant's handler threads.
    void HandleOverdue(THttpServerContext& AContext) override;
    virtual std::unique_ptr<TXDataRequestHandler> CreateRequestHandler(THttpServerContext& AContext);
    // An error the client gets as 500 "Internal server error"; its text is only logged.
    virtual void LogInternalError(const std::string& AMessage);
    // An expected refusal (503: the database unreachable or its session lost, a lock or statement time limit,
    // every connection in use, a wait for a turn run out): AReason says it in the operator's words and
    // ADriverText is the driver's own text (empty when none). Logged at most once a minute for each reason
    // and connection pool, with the count of those left out since; nothing by default.
    virtual void LogRefusal(const std::string& AReason, const std::string& ADriverText);

private:
    void Dispatch(THttpServerContext& AContext, const std::string& APath);
    void InvokeRoute(THttpServerContext& AContext, const RRoute& ARoute);

    std::string FModelName;
    std::shared_ptr<Platform::Db::IDBConnectionPool> FConnectionPool;
    std::shared_ptr<Platform::Orm::TMappingExplorer> FExplorer;
    TRouteTable FRoutes;
    std::map<std::string, TEntitySetPermissions> FEntitySetPermissions;
    std::string FAccessControlAllowOrigin;
};

// The base of every suite module: its identity (tenant slug and module name), a named logger, a mapping
// explorer of its own for its model, an audit manager, SQL logging, the request logging middleware first in
// its chain, and generic entity-set endpoints that only read.
class TVantrelXDataServerModule : public TXDataServerModule {
public:
    TVantrelXDataServerModule(std::string ASlug, std::string AModuleName, std::string ABaseUrl,
                              std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
                              std::string AModelName, const Vantrel::Core::TLogAppenderList& ALogAppenders);
    ~TVantrelXDataServerModule() override;

    const std::string& ModuleName() const { return FModuleName; }
    const std::string& Slug() const { return FSlug; }
    const std::shared_ptr<Vantrel::Core::IVLogger>& Logger() const { return FLogger; }
    // Logs "Module %s criado." once; the server host calls it when the module is mounted, after the whole
    // chain of constructors.
    void AfterConstruction();

    // The names of the modules alive in the process, in creation order.
    static std::vector<std::string> ModuleNames();

    // Where relative script paths resolve; empty (the default) means the program's own folder. Never the
    // current directory.
    static void SetDataFolder(std::filesystem::path AFolder);
    static std::filesystem::path DataFolder();
    // The path a script name resolves to ("\" read as "/").
    static std::filesystem::path ResolveScriptPath(const std::string& AFileName);

protected:
    void AddLoggingMiddleware();
    void AddCorsMiddleware();
    void AddJwtMiddleware();
    void AddRejectAnonymousAccessMiddleware();
    void AddRejectExpiredJwtMiddleware();
    void AddUsuarioCredenciadoNaEmpresaMiddleware(const std::string& ASlug);
    void SetAllEntitySetPermissions(TEntitySetPermissions APermissions);
    void CreateSchemaIfNotExists(const std::string& ASchema);
    void UpdateDatabase();
    void ExecuteScriptFile(const std::string& AFileName);

    std::unique_ptr<TXDataRequestHandler> CreateRequestHandler(THttpServerContext& AContext) override;
    void LogInternalError(const std::string& AMessage) override;
    void LogRefusal(const std::string& AReason, const std::string& ADriverText) override;

private:
    void LogSQLExecuting(const Platform::Orm::RSqlExecutingArgs& AArgs) const;
    std::string FModuleName;
    std::string FSlug;
    std::shared_ptr<Vantrel::Core::IVLogger> FLogger;
    std::unique_ptr<Vantrel::Persistence::TAuditManager> FAudit;
    int FSqlToken = -1;
    bool FConstructed = false;
};

// The generic endpoints of a framework module: reads as the platform does them, every write and every read of
// a single member refused with 403 before anything is read or written.
class TVantrelXDataRequestHandler : public TXDataRequestHandler {
public:
    using TXDataRequestHandler::TXDataRequestHandler;
    void RetrievePrimitiveProperty(const Platform::Orm::TClassMap& AMap, const TValue& AId,
                                   const Platform::Orm::TColumnMap& AColumn) override;
    void RetrieveValue(const Platform::Orm::TClassMap& AMap, const TValue& AId,
                       const Platform::Orm::TColumnMap& AColumn) override;
    void CreateEntity(const Platform::Orm::TClassMap& AMap) override;
    void UpdateEntity(const Platform::Orm::TClassMap& AMap, const TValue& AId) override;
    void MergeEntity(const Platform::Orm::TClassMap& AMap, const TValue& AId) override;
    void DeleteEntity(const Platform::Orm::TClassMap& AMap, const TValue& AId) override;
};

// The text of the parameters of one SQL command as the SQL log keeps it: one line per parameter, "NAME = "
// and the value in double quotes (NULL bare, secret values "***") with its field type, each ending in CR LF.
std::string SqlParamsText(const std::vector<Platform::Orm::RSqlParam>& AParams);

} // namespace Vantrel::XData
