// Materials of a tenant: path "kuz", with the schemas of the modules whose registers it reads.
#pragma once
#include "Suite.XDataServerModule.h"

namespace Suite::Kuz {

class TKuzModule : public Suite::Comum::TSuiteXDataServerModule {
public:
    TKuzModule(const std::string& ASlug, std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
               const Vantrel::Core::TLogAppenderList& ALogAppenders);
};

} // namespace Suite::Kuz
