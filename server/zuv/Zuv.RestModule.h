// The taxation product's data of a tenant: path "zuv", schema "zuv"; its tables come with the tenant's
// bootstrap script.
#pragma once
#include "Suite.XDataServerModule.h"

namespace Suite::Zuv {

class TZuvModule : public Suite::Comum::TSuiteXDataServerModule {
public:
    TZuvModule(const std::string& ASlug, std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
               const Vantrel::Core::TLogAppenderList& ALogAppenders);
};

} // namespace Suite::Zuv
