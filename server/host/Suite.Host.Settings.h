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

struct RHostSettings {
    std::string Address = "+";
    unsigned short TlsPort = 8443;
    unsigned short HttpPort = 2001;
    std::string CertificateFile;
    std::string PrivateKeyFile;
    std::filesystem::path DataFolder; // empty: the program's folder
    int WorkerThreads = 8;
    std::string TokenSecret; // never logged
    std::string AtRestKey;   // 64 hexadecimal digits; never logged
    RDatabaseSettings Acesso;
    RDatabaseSettings Log;
    std::optional<RDatabaseSettings> Contabilidade;
    std::vector<RTenantSettings> Tenants;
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
