// The public-accounting modules: a tenant's ("wox") and the global one ("wox", model "WoxGlobal"), both with
// the schema "wox".
#pragma once
#include "Suite.XDataServerModule.h"

namespace Suite::Wox {

class TWoxModule : public Suite::Comum::TSuiteXDataServerModule {
public:
    TWoxModule(const std::string& ASlug, std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
               const Vantrel::Core::TLogAppenderList& ALogAppenders);
};

// Not one of the global server's modules: a host mounts it on the global public-accounting database.
class TWoxGlobalModule : public Suite::Comum::TSuiteXDataServerModule {
public:
    TWoxGlobalModule(std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
                     const Vantrel::Core::TLogAppenderList& ALogAppenders);
};

} // namespace Suite::Wox
