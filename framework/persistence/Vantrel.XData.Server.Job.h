// The operation context of a background job: the job's object manager and the copy of the request that
// started it.
#pragma once
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "Platform.Db.Pool.h"
#include "Platform.Rtl.Text.h"

namespace Platform::Orm {
class TMappingExplorer;
class TObjectManager;
} // namespace Platform::Orm

namespace Platform::Http {
class IUserIdentity;
}

namespace Vantrel::Persistence {

// The user identity of a request, as the HTTP listener's context defines it.
using Platform::Http::IUserIdentity;

enum class THttpMethod { Other, Get, Post, Put, Delete, Head, Options, Patch };

using THttpHeaders = std::vector<std::pair<std::string, std::string>>;

// A copy of a request that outlives it. The REST layer fills it from the request being served: every header
// by name and value in the request's order, the body bytes, and the request's content stream, which is valid
// only while that request is being answered (job code reads the body from Content).
class THttpRequestInfo {
public:
    THttpHeaders Headers;
    std::int64_t ContentLength = 0;
    std::string Method;
    THttpMethod MethodType = THttpMethod::Other;
    int MajorVersion = 0;
    int MinorVersion = 0;
    std::string RawUri;
    std::string Protocol;
    std::string Uri;
    std::string RemoteIp;
    Platform::Rtl::TBytes Content;
    std::istream* ContentStream = nullptr;
    std::shared_ptr<IUserIdentity> User;

    bool ContentLoaded() const { return false; }
};

class TXDataJobOperationContext {
public:
    // Keeps the explorer and the pool; the request copy belongs to the context.
    TXDataJobOperationContext(std::shared_ptr<Platform::Orm::TMappingExplorer> AExplorer,
                              std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
                              std::unique_ptr<THttpRequestInfo> ARequest);
    ~TXDataJobOperationContext();
    TXDataJobOperationContext(const TXDataJobOperationContext&) = delete;
    TXDataJobOperationContext& operator=(const TXDataJobOperationContext&) = delete;

    // The calling thread's job context; null on every thread that runs no job.
    static TXDataJobOperationContext* Current();

    // Made on first call on a connection of the pool, which goes back with the context; a job that never asks
    // takes no connection.
    Platform::Orm::TObjectManager& GetManager();
    bool HasManager() const { return FManager != nullptr; }
    const std::shared_ptr<Platform::Db::IDBConnectionPool>& GetConnectionPool() const {
        return FConnectionPool;
    }
    THttpRequestInfo& Request() { return *FRequest; }

    // Makes the context current on the calling thread while the job's procedure runs.
    class TScope {
    public:
        explicit TScope(TXDataJobOperationContext& AContext);
        ~TScope();
        TScope(const TScope&) = delete;
        TScope& operator=(const TScope&) = delete;

    private:
        TXDataJobOperationContext* FPrevious;
    };

private:
    std::shared_ptr<Platform::Orm::TMappingExplorer> FExplorer;
    std::unique_ptr<Platform::Orm::TObjectManager> FManager;
    std::shared_ptr<Platform::Db::IDBConnectionPool> FConnectionPool;
    std::unique_ptr<THttpRequestInfo> FRequest;
};

} // namespace Vantrel::Persistence
