// The shell's database routines: the general-log tables, the local-database checks, users off for a restore.
#include "uDatabaseUtils.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Migration.Execute.h"
#include "Migration.Schema.Column.h"
#include "Migration.Schema.PrimaryKey.h"
#include "Migration.Schema.Sequence.h"
#include "Migration.Schema.Table.h"
#include "Platform.Db.Connection.h"
#include "Platform.Rtl.Files.h"
#include "UArquivoINI.h"
#include "UExcecoes.h"
#include "uApplicationConfig.h"
#include "uDMConnection.h"
#include "uGlobalConfig.h"
#include "Vantrel.Persistence.Drivers.FireDAC.h"
#include "Zuv.Migrations.Corrections.h"

namespace Zuv::App {

namespace {

using namespace Vantrel::Migration;
using DT = TDefine::DataTypes;

// Prepares and checks the database around login and restore. VerificarEstrutura creates the two
// log tables where they are missing, adds the columns they lack from the arrays below, and then
// applies the migration corrections. Desconectar and Reconectar close and reopen connections, with
// the option of ending those of other users. The remaining checks apply to a database on this
// machine: they test that its file exists and that its server accepts connections, and throw a
// distinct exception for each failure.
struct RLogColumn {
    const char* Name;
    DT Type;
    int Length;
};

// Columns that AddMissing puts into LOG_GERAL when absent. A Length of -1 marks a type that takes
// no length.
const RLogColumn LogGeralAdded[] = {
    {"MODULO", DT::dtVARCHAR, 100},
    {"PATH_BANCO", DT::dtVARCHAR, 500},
    {"VERSAO_SISTEMA_BUILD", DT::dtINTEGER, -1},
    {"ESTACAO_USERNAME", DT::dtVARCHAR, 100},
    {"ESTACAO_VARIAVEIS_AMBIENTE", DT::dtTEXT, -1},
    {"STACK_MODULO", DT::dtTEXT, -1},
    {"STACK_TRACE1", DT::dtTEXT, -1},
    {"STACK_TRACE2", DT::dtTEXT, -1},
    {"SYNC_ATIVADO", DT::dtVARCHAR, 1},
    {"SYNC_REALIZADO", DT::dtVARCHAR, 1},
    {"SYNC_DATA_HORA", DT::dtTIMESTAMP, -1},
    {"SYNC_QTD_TENTATIVAS", DT::dtINTEGER, -1},
    {"SYNC_HISTORICO_TENTATIVAS", DT::dtTEXT, -1},
    {"ERRO", DT::dtVARCHAR, 1},
};

const RLogColumn LogTabelasAdded[] = {
    {"TABELA_ASSOCIADA", DT::dtVARCHAR, 255},
    {"REGISTRO_ASSOCIADO_CHAVE", DT::dtVARCHAR, 255},
};

// Picks the overload by length: 100 gives a sized column, -1 one without a size.
TColumn Column(const char* name, DT type, int length, bool nullable) {
    return length > 0 ? NewColumn(name, type, length, nullable) : NewColumn(name, type, nullable);
}

void CreateWithKey(TExecute& execute, const TTable& table, const std::string& generator,
                   const std::string& key) {
    // The table has to exist before its key can be added. A sequence that is already there is kept
    // rather than created a second time.
    execute.CreateTable(table);
    if (!execute.SequenceExists(generator))
        execute.CreateSequence(NewSequence(generator));
    execute.AddPrimaryKey(NewPrimaryKey(table.TableName(), key));
}

template <std::size_t N>
void AddMissing(TExecute& execute, const std::string& table, const RLogColumn (&columns)[N]) {
    // Each column is tested separately, so a table holding only some of them gets just the rest
    // and a repeated run changes nothing. They are added as nullable because rows already in the
    // table have no value for them.
    for (const RLogColumn& c : columns)
        if (!execute.ColumnExists(c.Name, table))
            execute.AddColumn(Column(c.Name, c.Type, c.Length, true), table);
}

} // namespace

void TDatabaseUtils::VerificarEstrutura() {
    VerificarEstrutura(GlobalConfig().Execute());
}

void TDatabaseUtils::VerificarEstrutura(TExecute& AExecute) {
    // Both tables and their added columns share one transaction, so a failure in either takes the
    // rollback path below.
    auto transaction = AExecute.Connection()->BeginTransaction();
    try {
        if (!AExecute.TableExists("LOG_GERAL"))
            CreateWithKey(
                AExecute,
                NewTable(
                    "LOG_GERAL",
                    {Column("ID", DT::dtINTEGER, -1, false), Column("DATA_HORA", DT::dtTIMESTAMP, -1, false),
                     Column("USUARIO", DT::dtVARCHAR, 20, false), Column("TIPO", DT::dtVARCHAR, 100, false),
                     Column("SUBTIPO", DT::dtVARCHAR, 100, true), Column("HISTORICO", DT::dtTEXT, -1, false),
                     Column("VERSAO_SISTEMA", DT::dtVARCHAR, 10, true),
                     Column("VERSAO_BANCO", DT::dtINTEGER, -1, true),
                     Column("ESTACAO_SERIAL_HD", DT::dtVARCHAR, 70, true),
                     Column("ESTACAO_SISTEMA_OPERACIONAL", DT::dtVARCHAR, 70, true),
                     Column("ESTACAO_IP", DT::dtVARCHAR, 20, true),
                     Column("ESTACAO_HOSTNAME", DT::dtVARCHAR, 100, true)}),
                "LOG_GERAL_PK", "ID");
        // Runs for a table just created as well: LOG_GERAL starts with 12 columns and receives the
        // other 14 here, ending with 26. A new column therefore belongs in the array, where old
        // and new databases both get it.
        AddMissing(AExecute, "LOG_GERAL", LogGeralAdded);
        if (!AExecute.TableExists("LOG_TABELAS"))
            CreateWithKey(AExecute,
                          NewTable("LOG_TABELAS", {Column("ID_LOG_TABELA", DT::dtINTEGER, -1, false),
                                                   Column("TABELA", DT::dtVARCHAR, 255, false),
                                                   Column("CHAVE", DT::dtVARCHAR, 255, false),
                                                   Column("DATA_HORA", DT::dtTIMESTAMP, -1, false),
                                                   Column("TIPO_ACAO", DT::dtINTEGER, -1, false),
                                                   Column("DADOS", DT::dtTEXT, -1, false),
                                                   Column("USUARIO", DT::dtVARCHAR, 255, false)}),
                          "LOG_TABELAS_PK", "ID_LOG_TABELA");
        AddMissing(AExecute, "LOG_TABELAS", LogTabelasAdded);
        // Committed before the corrections run, so an error in them does not undo the log tables.
        transaction->Commit();
    } catch (...) {
        // A transaction that has already ended is not rolled back; the original error is rethrown
        // either way.
        if (transaction->Active())
            transaction->Rollback();
        throw;
    }
    // A database that had passed a step corrected since gets the corrected part at the first login of the
    // program that carries the correction.
    Zuv::Migrations::ApplyCorrections(AExecute);
}

void TDatabaseUtils::Desconectar(bool All) {
    auto connection = GlobalConfig().DBConnection();
    auto query = Vantrel::Persistence::TFireDacQuery::New(connection);
    // Holds a failure of the DELETE until the connections are closed; it is rethrown at the very
    // end.
    std::exception_ptr error;
    if (All) {
        auto transaction = query->GetConnection()->BeginTransaction();
        try {
            // In Firebird, deleting a row of MON$ATTACHMENTS ends that attachment. The condition
            // spares the connection running the statement, which still has to commit.
            query->ExecSQL("DELETE FROM MON$ATTACHMENTS WHERE (MON$ATTACHMENT_ID <> CURRENT_CONNECTION)");
            transaction->Commit();
        } catch (...) {
            error = std::current_exception();
            // An error from the rollback is dropped so that the caller sees the first one, which
            // explains the failure.
            try {
                if (transaction->Active())
                    transaction->Rollback();
            } catch (...) {
            }
        }
        query->Close();
        query->GetConnection()->Disconnect();
    }
    // These two disconnects run whatever All is, and also after a failed DELETE.
    connection->Disconnect();
    dmConnection().Connection()->Disconnect();
    if (error)
        std::rethrow_exception(error);
}

void TDatabaseUtils::Reconectar() {
    // Reopens the data module's connection only, not the others that Desconectar may have ended.
    dmConnection().Connection()->Connect();
}

bool TDatabaseUtils::PodeConectar() {
    return !GlobalConfig().BackupThreadRunning() && !GlobalConfig().RestoreThreadRunning();
}

bool TDatabaseUtils::BancoLocal(const std::string& AHostName) {
    // An exact text comparison: "LOCALHOST", "::1" or the machine's own name count as remote, and
    // the local checks then return without testing anything.
    return AHostName == "localhost" || AHostName == "127.0.0.1";
}

bool TDatabaseUtils::BancoLocal() {
    TArquivoINI ini;
    return BancoLocal(ini.HostName);
}

std::string TDatabaseUtils::CaminhoBancoLocal(const std::string& AFolder) {
    std::string path = AFolder;
    // The separator follows the folder's own style: "/opt/dados" gives "/opt/dados/zuv.fdb" and
    // "C:\Dados" gives "C:\Dados\zuv.fdb". A folder already ending in it gets no second one.
    const char separator = AFolder.find('/') != std::string::npos ? '/' : '\\';
    // The empty test must come first, since back() on an empty string is undefined.
    if (path.empty() || path.back() != separator)
        path += separator;
    return path + "zuv.fdb";
}

void TDatabaseUtils::VerificarSeBancoLocalExiste() {
    TArquivoINI ini;
    if (!BancoLocal(ini.HostName))
        return;
    const std::string path = CaminhoBancoLocal(ini.Folder);
    if (!Platform::Rtl::FileExists(path))
        throw EDatabaseConfigFileNotExists("Arquivo de banco de dados não localizado!\r"
                                           "Entre em contato com o suporte técnico da Vantrel Informática.\r"
                                           "Descrição do erro: Arquivo \"" +
                                           path + "\" não localizado.");
}

std::string TDatabaseUtils::NomeServicoFirebird(int APort) {
    TApplicationConfig config;
    // Ports 0 and 3050 select the default service name, another such as 3051 the second one.
    // VerificarFirebird uses the name only to word its errors.
    return APort != 0 && APort != 3050 ? config.SistemaBancoServicoVantrel()
                                       : config.SistemaBancoServicoDefault();
}

void TDatabaseUtils::VerificarFirebird() {
    TArquivoINI ini;
    VerificarFirebird(ini.HostName, ini.Port);
}

void TDatabaseUtils::VerificarFirebird(const std::string& AHostName, int APort) {
    if (!BancoLocal(AHostName))
        return;
    const std::string servico = NomeServicoFirebird(APort);
    addrinfo hints{};
    // Accepts IPv4 and IPv6, so "localhost" may yield several addresses to try.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Port 0 stands for 3050, matching the choice in NomeServicoFirebird.
    const std::string port = std::to_string(APort == 0 ? 3050 : APort);
    if (getaddrinfo(AHostName.c_str(), port.c_str(), &hints, &found) != 0 || !found)
        throw EFirebirdServerNotFound("O servidor de banco de dados não foi localizado!\r"
                                      "Entre em contato com o suporte técnico da Vantrel Informática.\r"
                                      "Descrição do erro: Serviço \"" +
                                      servico + "\" não localizado.");
    bool answers = false;
    for (addrinfo* a = found; a && !answers; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        // A completed TCP connection is enough; no database login is tried. The socket is closed
        // on success and on failure alike.
        answers = connect(fd, a->ai_addr, a->ai_addrlen) == 0;
        close(fd);
    }
    // Freed before the throw below, which would otherwise leak the address list.
    freeaddrinfo(found);
    if (!answers)
        throw EFirebirdServerNotStarted(
            "O servidor de banco de dados não está iniciado!\r"
            "Reinicie o windows. Caso o problema persista, entre em contato com o "
            "suporte técnico da Vantrel Informática.\r"
            "Descrição do erro: Serviço \"" +
            servico + "\" parado.");
}

} // namespace Zuv::App
