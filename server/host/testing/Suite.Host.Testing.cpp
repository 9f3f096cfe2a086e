// The suite's test host.
#include "Suite.Host.Testing.h"

#include <chrono>
#include "Platform.Db.Drivers.h"
#include "Platform.Db.Query.h"
#include "Platform.Rtl.Guid.h"
#include "Platform.Rtl.Text.h"
#include "Vantrel.Persistence.Database.h"
#include "Vantrel.XData.Jwt.h"

namespace Suite::Host::Testing {

namespace {

// Each byte gives two hex digits, high half first, so the result is twice as long as ABytes:
// RandomHex(8) returns 16 characters.
std::string RandomHex(std::size_t ABytes) {
    std::string bytes(ABytes, '\0');
    Platform::Rtl::RandomBytes(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
    std::string hex;
    // The loop variable is unsigned so that c >> 4 stays within 0 to 15 for bytes of 128 and
    // above.
    for (unsigned char c : bytes) {
        hex += Platform::Rtl::HexDigit(c >> 4, false);
        hex += Platform::Rtl::HexDigit(c & 15, false);
    }
    return hex;
}

RDatabaseSettings DatabaseOf(const Platform::Db::Testing::TTempPostgresDatabase& ADatabase) {
    const auto server = Platform::Db::Testing::PostgresServerSettings();
    return {server.Host, server.Port, ADatabase.Name(), server.User, server.Password};
}

// Opens a new connection to the server's own database rather than a temporary one, so it still
// works in the destructor after the tenants' databases are gone.
std::shared_ptr<Platform::Db::IDBConnection> Admin() {
    const auto server = Platform::Db::Testing::PostgresServerSettings();
    RDatabaseSettings admin{server.Host, server.Port, server.Database, server.User, server.Password};
    auto connection = Platform::Db::CreateConnection(admin.Params());
    connection->Connect();
    return connection;
}

} // namespace

TSuiteTestHost::TSuiteTestHost(std::vector<std::string> ATenants,
                               Vantrel::Core::TLogAppenderList ALogAppenders)
    : FAppenders(std::move(ALogAppenders)) {
    FAcesso = std::make_unique<Platform::Db::Testing::TTempPostgresDatabase>();
    FLog = std::make_unique<Platform::Db::Testing::TTempPostgresDatabase>();
    FContabilidade = std::make_unique<Platform::Db::Testing::TTempPostgresDatabase>();
    const auto server = Platform::Db::Testing::PostgresServerSettings();
    FSettings.Address = "127.0.0.1";
    // The tests write the scripts and templates they need; a test of the shipped files turns this on.
    FSettings.ShipDataFiles = false;
    FSettings.TlsPort = Platform::Http::Testing::FreeLoopbackPort();
    // Both listeners use the same loopback address, so the draw repeats until the plain port
    // differs from the TLS port.
    do
        FSettings.HttpPort = Platform::Http::Testing::FreeLoopbackPort();
    while (FSettings.HttpPort == FSettings.TlsPort);
    FSettings.CertificateFile = FCertificate.CertificateFile();
    FSettings.PrivateKeyFile = FCertificate.PrivateKeyFile();
    FSettings.DataFolder = FDataFolder.Path();
    FSettings.WorkerThreads = 4;
    FSettings.TokenSecret = STestTokenSecret;
    // 32 random bytes as 64 hex digits, new for each test host. It must be set before the loop
    // below, because RegisterTenant seals each tenant's password with it; with another key at
    // Start those passwords would not open and the tenants would be left out.
    FSettings.AtRestKey = RandomHex(32);
    FSettings.Acesso = DatabaseOf(*FAcesso);
    FSettings.Log = DatabaseOf(*FLog);
    FSettings.Contabilidade = DatabaseOf(*FContabilidade);
    auto admin = Admin();
    for (const auto& slug : ATenants) {
        auto database = std::make_unique<Platform::Db::Testing::TTempPostgresDatabase>();
        // Letters and digits only, within the settings row's 20 characters.
        const std::string role = "zt" + RandomHex(8);
        const std::string password = RandomHex(16);
        // A PostgreSQL role belongs to the whole server, not to one database, so dropping the
        // tenant's database does not remove it and the destructor drops it by the name kept in
        // FRoles.
        Vantrel::Persistence::TDatabaseFactory::GetDatabase(admin, "", {}, false)->CreateUser(role, password);
        admin->CreateQuery()->ExecSQL("GRANT CONNECT, CREATE, TEMPORARY ON DATABASE " + database->Name() +
                                      " TO " + role);
        FRoles[slug] = role;
        FPasswords[slug] = password;
        FSettings.Tenants.push_back({slug, server.Host, server.Port, 0});
        // The number is ten zeros and four digits, 14 characters in all. FTenants grows at the end
        // of each pass, so the first tenant gets 00000000001000 and the second 00000000001001. A
        // repeated slug raises EHostSettings here.
        TSuiteHost::RegisterTenant(FSettings, {slug, "0000000000" + std::to_string(1000 + FTenants.size()),
                                               "Empresa " + slug, database->Name(), role, password});
        FTenants[slug] = std::move(database);
    }
}

TSuiteTestHost::~TSuiteTestHost() {
    // The order matters: the host stops first and lets go of its databases, then the tenants'
    // databases go, and only then the roles, since PostgreSQL refuses to drop a role that still
    // owns objects or holds privileges.
    FHost.reset();
    FTenants.clear();
    // An exception leaving a destructor would end the test program, so a failed connection or drop
    // is swallowed.
    try {
        auto admin = Admin();
        for (const auto& [slug, role] : FRoles)
            admin->CreateQuery()->ExecSQL("DROP ROLE IF EXISTS " + role);
    } catch (...) {
    }
}

void TSuiteTestHost::Start() {
    // The host gets a copy of the settings, so later changes through Settings() only reach the
    // next Start. On a restart the assignment destroys the previous host, which stops it and frees
    // the ports before the new one listens.
    FHost = std::make_unique<TSuiteHost>(FSettings, FAppenders);
    FHost->Start();
}

void TSuiteTestHost::Stop() {
    // Destroying the host stops its servers. The databases, roles and settings stay, so Start can
    // follow, but Host() must not be used until then.
    FHost.reset();
}

std::string TSuiteTestHost::GlobalUrl(const std::string& APath) const {
    // The slash is added here, so APath comes without a leading one.
    return "https://127.0.0.1:" + std::to_string(FSettings.TlsPort) + "/" + APath;
}

std::string TSuiteTestHost::TenantUrl(const std::string& ASlug, const std::string& APath) const {
    return GlobalUrl(ASlug + "/" + APath);
}

std::string TSuiteTestHost::PlainUrl(const std::string& APath) const {
    return "http://127.0.0.1:" + std::to_string(FSettings.HttpPort) + "/" + APath;
}

// The expiry is the current Unix time plus AExpiresInSeconds, so a negative value gives a token
// that has already expired. ASlug is not looked up among the tenants and goes into the JSON
// unescaped, so it must hold no quotes or backslashes.
std::string TSuiteTestHost::Token(const std::string& ASlug, long long AExpiresInSeconds) {
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    std::string payload = R"({"exp":)" + std::to_string(now + AExpiresInSeconds) +
                          R"(,"usuario":{"id":"u1","nome":"Ana","suporte":false})";
    if (!ASlug.empty())
        payload +=
            R"(,"empresa":{"id":"e1","slug":")" + ASlug + R"(","nome":"Empresa","administrador":false})";
    payload += R"(,"permissoes":[]})";
    // Signs with the constant, not with FSettings.TokenSecret, so a test that changes the secret
    // in the settings gets tokens signed with the old one.
    return Vantrel::XData::TJwt::Sign(payload, STestTokenSecret);
}

Platform::Http::Testing::TClientResponse
TSuiteTestHost::Send(const std::string& AMethod, const std::string& AUrl, const std::string& AToken) const {
    Platform::Http::Testing::TClientRequest request(AMethod, AUrl);
    if (!AToken.empty())
        request.Headers.emplace_back("Authorization", "Bearer " + AToken);
    // The server's own test certificate serves as the authority, which lets the client accept the
    // TLS connection.
    request.CaFile = CaFile();
    return Platform::Http::Testing::Send(request);
}

Platform::Http::Testing::TClientResponse
TSuiteTestHost::PostJson(const std::string& AUrl, const std::string& ABody, const std::string& AToken) const {
    Platform::Http::Testing::TClientRequest request("POST", AUrl, {{"Content-Type", "application/json"}},
                                                    ABody);
    if (!AToken.empty())
        request.Headers.emplace_back("Authorization", "Bearer " + AToken);
    request.CaFile = CaFile();
    return Platform::Http::Testing::Send(request);
}

const Platform::Db::Testing::TTempPostgresDatabase& TSuiteTestHost::Tenant(const std::string& ASlug) const {
    // An unknown slug throws std::out_of_range, here and in the other lookups by slug.
    return *FTenants.at(ASlug);
}

const std::string& TSuiteTestHost::TenantRole(const std::string& ASlug) const {
    return FRoles.at(ASlug);
}

std::shared_ptr<Platform::Db::IDBConnection> TSuiteTestHost::ConnectAsTenant(const std::string& ASlug) const {
    const auto server = Platform::Db::Testing::PostgresServerSettings();
    RDatabaseSettings tenant{server.Host, server.Port, Tenant(ASlug).Name(), FRoles.at(ASlug),
                             FPasswords.at(ASlug)};
    auto connection = Platform::Db::CreateConnection(tenant.Params());
    connection->Connect();
    return connection;
}

} // namespace Suite::Host::Testing
