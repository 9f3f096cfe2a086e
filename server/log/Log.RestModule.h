// The log modules: the global reads of the central log ("log"), the log intake ("logservice", on TLS and on
// plain HTTP port 2001), both on the central-log pool, and the log module of a tenant.
#pragma once
#include "Suite.XDataServerModule.h"

namespace Suite::Log {

class TLogServiceGlobalModule : public Suite::Comum::TSuiteXDataServerModule {
public:
    // With SSL: "https://+:443/logservice" as "LogServiceGlobal-SSL"; without: "http://+:2001/logservice" as
    // "LogServiceGlobal".
    TLogServiceGlobalModule(bool AUsarSSL, std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
                            const Vantrel::Core::TLogAppenderList& ALogAppenders);
};

class TLogGlobalModule : public Suite::Comum::TSuiteXDataServerModule {
public:
    TLogGlobalModule(std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
                     const Vantrel::Core::TLogAppenderList& ALogAppenders);
};

class TLogModule : public Suite::Comum::TSuiteXDataServerModule {
public:
    TLogModule(const std::string& ASlug, std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
               const Vantrel::Core::TLogAppenderList& ALogAppenders);
};

} // namespace Suite::Log
