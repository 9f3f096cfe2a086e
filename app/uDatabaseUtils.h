// The shell's database routines: the general-log tables, the local-database checks and the disconnection of
// every user before a restore.
#pragma once
#include <string>

namespace Vantrel::Migration {
class TExecute;
}

namespace Zuv::App {

class TDatabaseUtils {
public:
    TDatabaseUtils() = delete;

    // With All, first ends every other attachment of the database; then disconnects the calling thread's
    // connection and the data module's. An error of the first step is raised after the disconnection.
    static void Desconectar(bool All);
    static void Reconectar();
    // Creates LOG_GERAL and LOG_TABELAS with their generators and keys when missing and adds their missing
    // columns, in one transaction on the global configuration's executor; existing columns are left alone.
    // Then brings a database that had passed a migration step corrected since to the corrected form
    // (Zuv::Migrations::ApplyCorrections).
    static void VerificarEstrutura();
    static void VerificarEstrutura(Vantrel::Migration::TExecute& AExecute);
    // True while no backup or restore thread runs.
    static bool PodeConectar();
    // Only for a local database: EDatabaseConfigFileNotExists when its file is missing.
    static void VerificarSeBancoLocalExiste();
    // The configured host is exactly "localhost" or "127.0.0.1".
    static bool BancoLocal();
    static bool BancoLocal(const std::string& AHostName);
    // The path VerificarSeBancoLocalExiste checks: the folder, a separator when missing, "zuv.fdb".
    static std::string CaminhoBancoLocal(const std::string& AFolder);
    // Only for a local database: the configured server must answer on its port. The service is named as the
    // installation names it ("FirebirdServerVantrel252" on a port other than 0 and 3050, else
    // "FirebirdServerDefaultInstance"); EFirebirdServerNotFound when the host cannot be resolved,
    // EFirebirdServerNotStarted when nothing answers.
    static void VerificarFirebird();
    static void VerificarFirebird(const std::string& AHostName, int APort);
    static std::string NomeServicoFirebird(int APort);
};

} // namespace Zuv::App
