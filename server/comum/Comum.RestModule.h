// The shared-register module of a tenant: path "comum", schema "comum", the fixed tables from initial-load
// scripts.
#pragma once
#include "Suite.XDataServerModule.h"

namespace Suite::Comum {

class TComumModule : public TSuiteXDataServerModule {
public:
    TComumModule(const std::string& ASlug, std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
                 const Vantrel::Core::TLogAppenderList& ALogAppenders);
};

} // namespace Suite::Comum
