// The global access-control and login modules, on the access-control connection pool.
#pragma once
#include "Suite.XDataServerModule.h"

namespace Suite::Acesso {

// Path "acesso", model "Acesso": brings the access tables up to date; every request needs a valid token.
class TAcessoModule : public Suite::Comum::TSuiteXDataServerModule {
public:
    TAcessoModule(std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
                  const Vantrel::Core::TLogAppenderList& ALogAppenders);
};

// Path "login", model "Login": no token needed; a valid one gives the request its user.
class TLoginModule : public Suite::Comum::TSuiteXDataServerModule {
public:
    TLoginModule(std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
                 const Vantrel::Core::TLogAppenderList& ALogAppenders);
};

} // namespace Suite::Acesso
