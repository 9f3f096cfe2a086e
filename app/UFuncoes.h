// The desktop's general helper routines: amounts in words, rounding, CPF and CNPJ checks, dates, the server's
// date and time, small-table lookups, versions, the clearance-certificate helpers, the workstation data, the
// activity-code helpers, the background script and the automatic backup. Routines that read the database take
// an optional connection; none means the calling thread's connection.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "Platform.Db.Connection.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Threads.h"
#include "UBackupRestore.h"

namespace Zuv::App {

using TConnectionPtr = std::shared_ptr<Platform::Db::IDBConnection>;

class TFuncoes {
public:
    TFuncoes() = delete;

    // "zero", "Erro: valor menor que zero.", "Erro: valor superior a 999 trilhões." or the amount in words.
    static std::string ValorPorExtenso(double vlr);
    static std::string ValorPorExtenso(long long vlr);
    static std::string ValorPorExtenso(double vlr, bool monetario);
    // Half to even at 10^-DecimalPlaces; DecimalPlaces between -20 and 20, else EArgumentException.
    static double ArredondarValor(double Valor, int DecimalPlaces);
    static double TruncarValor(double Valor, int DecimalPlaces);
    // A 14-character text with a non-digit raises EConvertError.
    static bool ValidaCNPJ(std::string_view ACNPJ);
    // On the digits of the text.
    static bool ValidaCPF(std::string_view ACPF);
    // "yyyy-mm-dd", "dd/mm/yyyy" and the like; EConvertError otherwise.
    static Platform::Rtl::TDateTime DateFromString(std::string_view s);
    static int QtdDiasEntre(Platform::Rtl::TDateTime dia1, Platform::Rtl::TDateTime dia2);
    // "N ano ", "N anos " or empty; the text is a date in the process-wide format.
    static std::string CalcularIdade(std::string_view data);
    static std::string CalcularIdade(std::string_view data, Platform::Rtl::TDateTime hoje);
    static std::string RetiraPrimeiroZero(std::string_view Str);
    static bool temSomenteNumeros(std::string_view Str);
    static std::string getSomenteNumeros(std::string_view Str);
    // Adds the name of every file and folder matching the path's wildcard (names starting with "." skipped),
    // then sorts the list.
    static void ListarArquivos(const std::string& ASource, std::vector<std::string>& ADirList);
    // Bytes of the file; -1 when missing or a folder.
    static long long getFileSize(const std::string& filename);

    // Opens a web address with the desktop's opener ("xdg-open"); only http and https addresses are opened
    // (false for any other, and when the opener cannot start).
    static bool AbrirURL(const std::string& url);
    // Starts a program of the system's own as a new process without waiting: the program and its arguments,
    // never through a shell (no expansion, no redirection). True when it started; the process is reaped when
    // it ends.
    static bool CreateProcessSimple(const std::vector<std::string>& AArgs);
    // The command line split at blanks, with double quotes keeping blanks inside an argument.
    static bool CreateProcessSimple(const std::string& cmd);
    // Ends the running processes that this program started (CreateProcessSimple) whose program file name, or
    // whole path, equals the text without regard to case; whether the last attempt succeeded (false when none
    // matched). Other processes of the machine are never touched.
    static bool MatarProcesso(const std::string& ExeFileName);
    // The program's children still running, by their process numbers (tests).
    static std::vector<int> ProcessosIniciados();

    // Runs the work under the wait window that the user interface installs (with the message, or the default
    // one when empty); without one installed the work runs on the calling thread.
    using TProcAguarde = std::function<void(const std::function<void(const std::string&)>&)>;
    static void ShowProcess(std::function<void()> Proc);
    static void ShowProcess(std::function<void()> Proc, const std::string& AMensagem);
    static void ShowProcess(TProcAguarde Proc);
    static void SetExibidorProcesso(std::function<void(TProcAguarde)> AExibidor);

    static Platform::Rtl::TDateTime getDataCliente(TConnectionPtr AConnection = nullptr);
    static Platform::Rtl::TDateTime getDataHoraCliente(TConnectionPtr AConnection = nullptr);
    static std::string getPathBanco(TConnectionPtr AConnection = nullptr);
    static std::string getVersaoBanco(TConnectionPtr AConnection = nullptr);
    // The greatest automatic invoice code of the day number (yymmdd) or of the date; 0 when none.
    static long long getUltimoCodigoDia(int dias, TConnectionPtr AConnection = nullptr);
    static long long getUltimoCodigoData(Platform::Rtl::TDateTime data, TConnectionPtr AConnection = nullptr);
    // The program's own small tables; table and column names must be plain identifiers.
    static std::string HintTabelaInterna(const std::string& NomeTabela,
                                         const std::vector<std::string>& Campos,
                                         TConnectionPtr AConnection = nullptr);
    static std::string ExpressaoRegularTabelaInterna(const std::string& NomeTabela, const std::string& campo,
                                                     TConnectionPtr AConnection = nullptr);
};

class TValidacao {
public:
    TValidacao() = delete;
    // As TFuncoes, but a non-digit gives false.
    static bool ValidaCNPJ(std::string_view ACNPJ);
    // On the unchanged text: punctuation makes it false.
    static bool ValidaCPF(std::string_view ACPF);
};

class TExpressaoRegular {
public:
    TExpressaoRegular() = delete;
    static bool match(const std::string& Expr, const std::string& Texto);
};

class TFuncoesData {
public:
    TFuncoesData() = delete;
    // Whole days between the moments, never negative.
    static int DiasEntre(Platform::Rtl::TDateTime data1, Platform::Rtl::TDateTime data2);
};

class TFuncoesCidade {
public:
    TFuncoesCidade() = delete;
    static bool existe(const std::string& ibge, int id_cidade, TConnectionPtr AConnection = nullptr);
};

class TFuncoesTomador {
public:
    TFuncoesTomador() = delete;
    static bool ExisteTomador(const std::string& _cpf_cnpj, int _id, TConnectionPtr AConnection = nullptr);
    static bool getTomadorOrgaoPublico(int _id_tomador, TConnectionPtr AConnection = nullptr);
    static bool PodeApagarTomador(int) { return false; }
};

class TFuncoesVersao {
public:
    TFuncoesVersao() = delete;
    // Whether the dotted version is newer than the program's own; a part missing from it counts as 0.
    static bool IsNewVersion(const std::string& version);
    static bool IsNewVersion(const std::string& version, const std::string& AOwnVersion);
    // The executable carries no version resource here.
    static int getBuildNumber() { return 0; }
};

class TFuncoesCertidaoNegativa {
public:
    TFuncoesCertidaoNegativa() = delete;
    // An issued slip past its due date (the server's today) without a paid slip of the same type and
    // document.
    static bool ContribuintePossuiDebitos(int _id_contribuinte, TConnectionPtr AConnection = nullptr);
    static std::string getCodigoAutenticidade();
    // Takes the next certificate number and raises the stored counter in one statement, inside the
    // connection's open transaction when there is one, so two stations never take the same number.
    static int getProxNumero(TConnectionPtr AConnection = nullptr);
    // Raises the stored next certificate number by one (getProxNumero does so itself as it takes a number).
    static void IncrementarProximoNumero(TConnectionPtr AConnection = nullptr);
    static bool ProxNumeroValido(int prox_numero, TConnectionPtr AConnection = nullptr);
    static int getQtdCertidoesEmitidas(const std::string&) { return 0; }
};

class TFuncoesEstacao {
public:
    TFuncoesEstacao() = delete;
    static std::string getHostname();
    static std::string getIP();
    static void getIPAddressList(std::vector<std::string>& List);
    static std::string getSerialHD();
    static std::string getSO();
    static std::string getSOUsername();
    static std::string getVariaveisAmbiente();
};

class TFuncoesCnae {
public:
    TFuncoesCnae() = delete;
    // Every value bound as a parameter; an empty divisao, grupo, classe or subclasse matches an empty column.
    static bool existeCnae(const std::string& sessao, const std::string& divisao, const std::string& grupo,
                           const std::string& classe, const std::string& subclasse,
                           const std::string& denominacao, const std::string& versao,
                           TConnectionPtr AConnection = nullptr);
    static bool existeCnaesVersao(const std::string& versao, TConnectionPtr AConnection = nullptr);
    static std::string getDenominacao(const std::string& subclasse, TConnectionPtr AConnection = nullptr);
    // With a table: advances the generator and returns the new value; without: sets it and returns 0.
    static long long pGenerator(const std::string& nome, const std::string& sTabela, long long nIncremento,
                                TConnectionPtr AConnection = nullptr);
};

class TFuncoesReceitaFederal {
public:
    TFuncoesReceitaFederal() = delete;
    static void ConsultarCpfCnpj(int) {}
};

// Runs the script on a background thread with its own connection, in one transaction; errors are swallowed
// after the rollback. The returned task lets a caller wait.
std::shared_ptr<Platform::Rtl::TTask::ITask> ExecuteScriptThread(const std::string& AScript);

class TBDProcedures {
public:
    TBDProcedures() = delete;
    static std::shared_ptr<Platform::Rtl::TTask::ITask> TrimTabelasThread();
};

class TFuncoesBackup {
public:
    TFuncoesBackup() = delete;
    // Starts a backup into the backup folder with the current connection's values; the global configuration
    // keeps it as its running backup until it reports its end.
    static std::shared_ptr<TBackupThread> IniciarBackupAutomatico(TBackupRestoreNotify ProcBackkupNotify);
};

} // namespace Zuv::App
