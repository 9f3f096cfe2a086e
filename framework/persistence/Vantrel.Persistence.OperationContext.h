// The per-thread slot of the object manager of the REST request being served, which the REST layer fills.
#pragma once

namespace Platform::Orm {
class TObjectManager;
}

namespace Vantrel::Persistence {

class TRequestOperationContext {
public:
    TRequestOperationContext() = delete;
    // The manager of the request served on the calling thread; null outside a request.
    static Platform::Orm::TObjectManager* CurrentManager();

    // Makes the request's manager current on the calling thread while the request is answered.
    class TScope {
    public:
        explicit TScope(Platform::Orm::TObjectManager& AManager);
        ~TScope();
        TScope(const TScope&) = delete;
        TScope& operator=(const TScope&) = delete;

    private:
        Platform::Orm::TObjectManager* FPrevious;
    };
};

} // namespace Vantrel::Persistence
