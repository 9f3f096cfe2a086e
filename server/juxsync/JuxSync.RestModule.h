// Payroll synchronisation of a tenant: path "juxsync", schema "juxsync". Its logger, audit and schema lookups
// run without the slug, which only its URL and its tenant check use.
#pragma once
#include "Suite.XDataServerModule.h"

namespace Suite::JuxSync {

class TJuxSyncModule : public Suite::Comum::TSuiteXDataServerModule {
public:
    TJuxSyncModule(const std::string& ASlug, std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
                   const Vantrel::Core::TLogAppenderList& ALogAppenders);
};

} // namespace Suite::JuxSync
