// The base of every suite module: the URL templates filled with the host's address and ports, initial-load
// scripts kept inside the data folder, and the middleware chain of the tenant modules.
#pragma once
#include <initializer_list>
#include <string>
#include <typeindex>
#include "Vantrel.Exceptions.h"
#include "Vantrel.XData.Server.Module.h"

namespace Suite::Comum {

// Where the modules listen. The templates are "https://+:443/%s" (global), "https://+:443/%s/%s" (tenant:
// slug, then path) and "http://+:2001/%s"; the host replaces the address and the two ports before it builds
// modules.
struct RSuiteListenSettings {
    std::string Host = "+";
    unsigned short TlsPort = 443;
    unsigned short HttpPort = 2001;
};

class TSuiteUrls {
public:
    TSuiteUrls() = delete;
    static void Configure(const RSuiteListenSettings& ASettings);
    static RSuiteListenSettings Current();
    static std::string Global(const std::string& APath);
    static std::string Tenant(const std::string& ASlug, const std::string& APath);
    static std::string Plain(const std::string& APath);
};

// A script the module refuses to run: its name leaves the data folder, or running it failed (the message
// names the file).
ZUV_DECLARE_EXCEPTION(EInitialLoadScript, Vantrel::Core::EVantrelCoreException)

class TSuiteXDataServerModule : public Vantrel::XData::TVantrelXDataServerModule {
public:
    using TVantrelXDataServerModule::TVantrelXDataServerModule;

    // The file a script name resolves to, or EInitialLoadScript when the name is absolute, climbs with "..",
    // or reaches outside the data folder through a link.
    static std::filesystem::path CheckedScriptPath(const std::string& AFileName);
    // Marks an entity whose contract's service guards its reads (support staff only, say): no module's
    // generic entity set reads it. Called by registration functions; calling it again does nothing.
    static void ReadOnlyThroughContract(std::type_index AClass);

protected:
    // Ensures each schema exists, in the order given.
    void CreateSchemasIfNotExist(std::initializer_list<const char*> ASchemas);
    // Runs the scripts in order; a missing file is a warning, a refused name or a failing script ends the
    // construction with EInitialLoadScript naming the file.
    void ExecuteInitialScripts(std::initializer_list<const char*> AFileNames);
    // CORS, token, reject anonymous, reject expired token and the check that the token's tenant is ASlug;
    // then LimitEntitySetsToContracts, since every module that takes this chain is a tenant's.
    void AddTenantMiddleware(const std::string& ASlug);
    // The generic entity sets grant no more than the entity's REST contract: an entity without a contract is
    // not reachable there, so no rule of a contract's service is bypassed through them.
    void LimitEntitySetsToContracts();
};

} // namespace Suite::Comum
