// Bids and contracts of a tenant: path "quv", with the schemas of the modules whose registers it reads.
#pragma once
#include "Suite.XDataServerModule.h"

namespace Suite::Quv {

class TQuvModule : public Suite::Comum::TSuiteXDataServerModule {
public:
    TQuvModule(const std::string& ASlug, std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
               const Vantrel::Core::TLogAppenderList& ALogAppenders);
};

} // namespace Suite::Quv
