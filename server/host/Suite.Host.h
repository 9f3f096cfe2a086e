// The suite's server host: installs the secrets of the settings, registers the suite's classes, runs the
// bootstrap scripts, mounts the global modules and the modules of every tenant whose settings row opens, all
// on one listener, and starts and stops them together.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "Suite.Host.Settings.h"
#include "Vantrel.Logging.h"

namespace Vantrel::XData {
class TXDataServerManager;
}

namespace Platform::Db {
class TConnectionLimit;
}

namespace Suite::Host {

// Registers the server's application controller (atXDataServer) unless the container has one, then calls the
// registration functions of the suite's modules in dependency order (shared registers, access entities and
// services, the utility service, entity-set instances, the framework's own contracts). Calling it again does
// nothing.
void RegisterSuiteClasses();

// A tenant to register in the access database: its company and the database its modules use.
struct RTenantRegistration {
    std::string Slug;
    std::string Cnpj;
    std::string RazaoSocial;
    std::string DatabaseName;
    std::string DatabaseUser;
    std::string DatabasePassword; // sealed before it is stored
};

// A person the operator registers from the server program: the first support user or a tenant's
// administrator.
struct RUserRegistration {
    std::string Login;
    std::string Nome;
    std::string Email;
    std::string Password; // digested before it is stored; never logged
    bool Suporte = false;
    std::string AdministratorOf; // the slug of the tenant the user administers; empty: none
};

class TSuiteHost {
public:
    TSuiteHost(RHostSettings ASettings, Vantrel::Core::TLogAppenderList ALogAppenders);
    // Stops the servers when they run.
    ~TSuiteHost();
    TSuiteHost(const TSuiteHost&) = delete;
    TSuiteHost& operator=(const TSuiteHost&) = delete;

    // Builds every module and starts listening. A tenant without a settings row, whose password does not open
    // or whose database cannot be reached is left out and logged; any other failure is logged and raised, and
    // nothing listens.
    void Start();
    void Stop();
    bool IsRunning() const;
    // The slugs mounted by the last Start, in the order of the settings.
    const std::vector<std::string>& MountedTenants() const { return FMountedTenants; }
    const RHostSettings& Settings() const { return FSettings; }
    Vantrel::XData::TXDataServerManager* Manager() const { return FManager.get(); }
    // The limit the tenants' pools share while the host runs; null when stopped.
    const Platform::Db::TConnectionLimit* TenantConnections() const;

    // Writes the tenant company and its settings row (the password sealed with the settings' key) into the
    // access database, bringing the access tables up first. EHostSettings for a bad slug or a slug already
    // registered; nothing is written then.
    static void RegisterTenant(const RHostSettings& ASettings, const RTenantRegistration& ATenant);
    // Writes the user (its password digested, its e-mail the main one) and, for an administrator, its active
    // administrator's credential in the tenant. A login already registered only gets the credential (its
    // password stays). EHostSettings for a bad login, name, e-mail or password, a login or e-mail taken, an
    // unknown tenant, or a credential that exists; nothing is written then. Answers whether the user was new.
    static bool RegisterUser(const RHostSettings& ASettings, const RUserRegistration& AUser);

private:
    // Writes the shipped files the data folder lacks and names, once, the tables that start without rows.
    void ShipDataFolder();
    struct TState;
    RHostSettings FSettings;
    Vantrel::Core::TLogAppenderList FAppenders;
    std::shared_ptr<Vantrel::Core::TVLogger> FLogger;
    std::unique_ptr<TState> FState;
    std::unique_ptr<Vantrel::XData::TXDataServerManager> FManager;
    std::vector<std::string> FMountedTenants;
};

} // namespace Suite::Host
