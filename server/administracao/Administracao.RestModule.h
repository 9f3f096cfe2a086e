// Administration of a tenant: path "administracao", schema "administracao".
#pragma once
#include "Suite.XDataServerModule.h"

namespace Suite::Administracao {

class TAdministracaoModule : public Suite::Comum::TSuiteXDataServerModule {
public:
    TAdministracaoModule(const std::string& ASlug,
                         std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
                         const Vantrel::Core::TLogAppenderList& ALogAppenders);
};

} // namespace Suite::Administracao
