// The protocol of a tenant: path "protocolo", with the administration schema it reads.
#pragma once
#include "Suite.XDataServerModule.h"

namespace Suite::Protocolo {

class TProtocoloModule : public Suite::Comum::TSuiteXDataServerModule {
public:
    TProtocoloModule(const std::string& ASlug,
                     std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
                     const Vantrel::Core::TLogAppenderList& ALogAppenders);
};

} // namespace Suite::Protocolo
