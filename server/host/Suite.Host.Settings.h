// The host settings file ("server.ini"): where the server listens, its certificate and data folder, the token
// signing secret and the at-rest key, the access, central-log and public-accounting databases and the tenants
// it mounts. It holds secrets, so only its owner may read it.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "Platform.Db.Connection.h"
#include "Vantrel.Exceptions.h"

namespace Suite::Host {

// A settings file the host refuses; the message names the file and, for a line's fault, the line.
ZUV_DECLARE_EXCEPTION(EHostSettings, Vantrel::Core::EVantrelCoreException)

struct RDatabaseSettings {
    std::string Server;
    int Port = 5432;
    std::string Database;
    std::string User;
    std::string Password;
    // The PostgreSQL connection parameters of these settings.
    Platform::Db::TConnectionParams Params() const;
};

// A tenant to mount: its slug and the database server of its database. Database name, account and password
// come from the tenant's settings row in the access database.
struct RTenantSettings {
    std::string Slug;
    std::string Server;
    int Port = 5432;
    int Line = 0;
};

// The access module's outgoing mail, web client and links (section [contas]; all optional).
struct RContasSettings {
    std::string SmtpServer; // empty: no mail is sent
    std::string SmtpPort = "465";
    bool SmtpImplicitTls = true; // "ssl": TLS from the first byte; "starttls": plain SMTP turned to TLS
    std::string SmtpCaFile;   // the certificates the SMTP server's is verified against; empty: the system's
    std::string SmtpUser;     // logs in and is the sender
    std::string SmtpPassword; // never logged
    std::string SenderName = "Vantrel Informática"; // the display name of the sender
    std::string FrontEnd;                           // the web client's base address
    int RecoveryMinutes = 120;                      // how long a password-recovery link works
    int PasswordIterations = 600000;                // PBKDF2 iterations of new password digests
    // Password guessing (Acesso.Tentativas): LoginFailures failures of a login from one address, or of one
    // known client, within FailureWindowSeconds refuse its next attempts until the oldest leaves the window;
    // as many of an account's unknown clients make them wait a growing delay.
    int LoginFailures = 5;
    // Read from older settings files and no longer used: no count spans the logins of one address.
    bool AddressFailuresGiven = false;
    int FailureWindowSeconds = 900;
};

// What the program writes of its own messages (section [log]; all optional).
enum class TRequestLog { Line, Full, None };
struct RLogSettings {
    std::string Level = "info";               // the least level written: debug, info, warn or error
    TRequestLog Requests = TRequestLog::Line; // a line a request, the full records, or none
    std::string Destination; // a file the messages are appended to; empty: the standard error
};

struct RHostSettings {
    std::string Address = "+";
    unsigned short TlsPort = 8443;
    unsigned short HttpPort = 2001;
    std::string CertificateFile;
    std::string PrivateKeyFile;
    std::filesystem::path DataFolder; // empty: the program's folder
    int WorkerThreads = 8;
    // The connections of the tenants' databases, all tenants together: at most TenantConnections open at once
    // (a tenant's pool opens them as its requests need them), each closed after IdleConnectionSeconds without
    // use; at the limit a request waits up to ConnectionWaitSeconds for one (then 503).
    int TenantConnections = 32;
    int IdleConnectionSeconds = 60;
    int ConnectionWaitSeconds = 10;
    // Every session of the pools (tenants' and global databases) waits at most LockWaitSeconds for a row or
    // table another session holds locked, and runs a statement for at most StatementSeconds; a request whose
    // wait ran out is answered 503.
    int LockWaitSeconds = 5;
    int StatementSeconds = 60;
    // The handler threads one tenant's requests take at most at once; its further requests wait in line, a
    // request at most LockWaitSeconds (then 503, as a lock wait that runs out).
    int TenantHandlerThreads = 8;
    // The connections one caller's address holds at most (0: no share); the trusted proxies (addresses or
    // networks, whose X-Forwarded-For names the caller) are bound by none.
    int ConnectionsPerAddress = 256;
    std::vector<std::string> TrustedProxies;
    std::string TokenSecret; // never logged
    std::string AtRestKey;   // 64 hexadecimal digits; never logged
    RDatabaseSettings Acesso;
    RDatabaseSettings Log;
    std::optional<RDatabaseSettings> Contabilidade;
    std::vector<RTenantSettings> Tenants;
    RContasSettings Contas;
    RLogSettings Logging;
    // The initial-load scripts and mail templates the program ships, written into the data folder where they
    // are missing when the host starts.
    bool ShipDataFiles = true;
};

// Whether a slug is 1 to 30 of a-z, 0-9 and "-".
bool IsValidSlug(std::string_view ASlug);

// Reads the settings from the text of a file named AFileName; relative paths resolve against ABaseFolder.
// EHostSettings for an unknown section or key, a repeated key, section or slug, a bad slug or port, missing
// database settings, and a missing token secret or at-rest key.
RHostSettings ParseHostSettings(std::string_view AText, const std::string& AFileName,
                                const std::filesystem::path& ABaseFolder);

// Reads the file; EHostSettings as above and when the file grants anything to others than its owner.
RHostSettings ReadHostSettings(const std::filesystem::path& APath);

} // namespace Suite::Host
