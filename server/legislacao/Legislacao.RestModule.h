// Legislation of a tenant: clients address it by the path "ligislacao"; its schema is "legislacao".
#pragma once
#include "Suite.XDataServerModule.h"

namespace Suite::Legislacao {

class TLegislacaoModule : public Suite::Comum::TSuiteXDataServerModule {
public:
    TLegislacaoModule(const std::string& ASlug,
                      std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
                      const Vantrel::Core::TLogAppenderList& ALogAppenders);
};

} // namespace Suite::Legislacao
