// The census of a tenant: path "censo", schema "censo".
#pragma once
#include "Suite.XDataServerModule.h"

namespace Suite::Censo {

class TCensoModule : public Suite::Comum::TSuiteXDataServerModule {
public:
    TCensoModule(const std::string& ASlug, std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
                 const Vantrel::Core::TLogAppenderList& ALogAppenders);
};

} // namespace Suite::Censo
