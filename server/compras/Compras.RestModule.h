// Purchases of a tenant: path "compras", with the schemas of the modules whose registers it reads.
#pragma once
#include "Suite.XDataServerModule.h"

namespace Suite::Compras {

class TComprasModule : public Suite::Comum::TSuiteXDataServerModule {
public:
    TComprasModule(const std::string& ASlug, std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
                   const Vantrel::Core::TLogAppenderList& ALogAppenders);
};

} // namespace Suite::Compras
