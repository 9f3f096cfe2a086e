// The suite's test host: the access, central-log and public-accounting databases and one database per tenant
// ("demo" and "outra" unless told otherwise) as temporary PostgreSQL databases on the loopback server, each
// tenant registered with a login role of its own, loopback ports, a certificate made at run time, a data
// folder of its own, and tokens minted with the test secret.
#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "Platform.Db.Testing.h"
#include "Platform.Http.Testing.h"
#include "Suite.Host.h"

namespace Suite::Host::Testing {

inline constexpr const char* STestTokenSecret = "t3StS1gn1ngS3cr3tF0rZuv";

class TSuiteTestHost {
public:
    explicit TSuiteTestHost(std::vector<std::string> ATenants = {"demo", "outra"},
                            Vantrel::Core::TLogAppenderList ALogAppenders = {});
    // Stops the host and drops the databases and the tenants' roles.
    ~TSuiteTestHost();
    TSuiteTestHost(const TSuiteTestHost&) = delete;
    TSuiteTestHost& operator=(const TSuiteTestHost&) = delete;

    // The settings the host starts with; change them before Start.
    RHostSettings& Settings() { return FSettings; }
    // A new host over the settings, started.
    void Start();
    void Stop();
    TSuiteHost& Host() { return *FHost; }

    // "https://127.0.0.1:<tls port>/<path>", "https://127.0.0.1:<tls port>/<slug>/<path>",
    // "http://127.0.0.1:<2001's stand-in>/<path>".
    std::string GlobalUrl(const std::string& APath) const;
    std::string TenantUrl(const std::string& ASlug, const std::string& APath) const;
    std::string PlainUrl(const std::string& APath) const;
    const std::string& CaFile() const { return FCertificate.CertificateFile(); }
    const std::filesystem::path& DataFolder() const { return FDataFolder.Path(); }

    // A token signed with the test secret for a user credentialed in the tenant (no "empresa" claim when
    // ASlug is empty), expiring in an hour unless told otherwise.
    static std::string Token(const std::string& ASlug, long long AExpiresInSeconds = 3600);
    // The request with the bearer token and the certificate trusted.
    Platform::Http::Testing::TClientResponse Send(const std::string& AMethod, const std::string& AUrl,
                                                  const std::string& AToken = {}) const;
    // A POST of a JSON body, with the bearer token when one is given.
    Platform::Http::Testing::TClientResponse PostJson(const std::string& AUrl, const std::string& ABody,
                                                      const std::string& AToken = {}) const;

    const Platform::Db::Testing::TTempPostgresDatabase& Acesso() const { return *FAcesso; }
    const Platform::Db::Testing::TTempPostgresDatabase& Log() const { return *FLog; }
    const Platform::Db::Testing::TTempPostgresDatabase& Contabilidade() const { return *FContabilidade; }
    const Platform::Db::Testing::TTempPostgresDatabase& Tenant(const std::string& ASlug) const;
    // The login role of the tenant's database, and a connection as that role (which owns what the modules
    // made).
    const std::string& TenantRole(const std::string& ASlug) const;
    std::shared_ptr<Platform::Db::IDBConnection> ConnectAsTenant(const std::string& ASlug) const;

private:
    Platform::Http::Testing::TTestCertificate FCertificate;
    Platform::Db::Testing::TTempFolder FDataFolder{"zuv-server-data"};
    std::unique_ptr<Platform::Db::Testing::TTempPostgresDatabase> FAcesso, FLog, FContabilidade;
    std::map<std::string, std::unique_ptr<Platform::Db::Testing::TTempPostgresDatabase>> FTenants;
    std::map<std::string, std::string> FRoles;
    std::map<std::string, std::string> FPasswords;
    RHostSettings FSettings;
    Vantrel::Core::TLogAppenderList FAppenders;
    std::unique_ptr<TSuiteHost> FHost;
};

} // namespace Suite::Host::Testing
