// The global exception handler: decides for every exception that no screen handled whether the user sees an
// information box, an error box or the crash report, and writes a general-log row for the crash reports.
// Boxes and the crash report are always handed to the user interface's thread.
#pragma once
#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace Zuv::App {

enum class TExceptionAction { Drop, InformationBox, ErrorBox, CrashReport };

// What the handler does with one exception.
struct RExceptionDecision {
    TExceptionAction Action = TExceptionAction::Drop;
    std::string Message;
    // For the crash report only: the general-log row's type (the class name) and sub-type (the message cut to
    // 100 characters).
    std::string LogTipo;
    std::string LogSubtipo;
};

// The crash report dialog's texts and buttons.
struct RCrashReportSettings {
    std::string TitleBar = "Fenadral";
    std::string ReportFile; // the executable's path with ".error.txt" for its extension
    std::string PleaseWaitTitle = "Informação";
    std::string PleaseWaitText = "Por favor, aguarde um momento...";
    std::string DetailsButton = "&Detalhes";
    std::string ExceptionMessage = "Ocorreu um erro no sistema.";
    std::string FrozenMessage = "O aplicativo parece estar travado.";
    std::string BitFaultMessage = "O arquivo \"%modname%\" parece estar corrompido!";
    std::string SendButton = "enviar relatório", SaveButton = "salva", PrintButton = "imprimir",
                ShowButton = "mostrar relatório de erro", ContinueButton = "continuar",
                RestartButton = "reiniciar", CloseButton = "fechar";
    bool ShowCpuRegisters = false, ShowDisassembly = false, ShowStackDump = false;
    bool ShowButtonVisible = true, ContinueButtonVisible = true, RestartButtonVisible = true,
         CloseButtonVisible = true, SendButtonVisible = false, PrintButtonVisible = false;
};

// The crash report dialog of the user interface; called on the user interface's thread only.
class ICrashReportDialog {
public:
    virtual ~ICrashReportDialog() = default;
    virtual void ApplySettings(const RCrashReportSettings& ASettings) = 0;
    virtual void ShowCrashReport(const std::string& AMessage, const std::string& AReport) = 0;
};

class TTratamentoExcecoes {
public:
    TTratamentoExcecoes() = delete;

    // What the clerk reads when a save meets a row another station changed or deleted since it was read.
    static constexpr const char* MensagemRegistroAlterado =
        "O registro foi alterado por outro usuário depois que você o abriu. Suas alterações não foram "
        "gravadas: "
        "cancele a edição e abra o registro novamente para ver os dados atuais.";
    // What the clerk reads when the database server stopped answering or the connection to it was lost, and
    // the sentences added when the program's own local server was started again or could not be.
    static constexpr const char* MensagemConexaoPerdida =
        "A conexão com o servidor de banco de dados foi perdida: o servidor parou ou a rede falhou. A "
        "operação não "
        "foi concluída e nada dela foi gravado.";
    static constexpr const char* MensagemServidorReiniciado =
        " O servidor de banco de dados desta estação foi iniciado novamente: os dados da tela foram "
        "mantidos, "
        "repita a operação.";
    static constexpr const char* MensagemVerificarServidor =
        " Verifique se o servidor de banco de dados está em funcionamento e repita a operação.";
    // What the clerk reads when a call to the database server passed the installation's time limit: the
    // server stopped answering (or a statement ran that long). The connection connects anew at the next try.
    // A save cut at its commit may still have been carried out by the server, hence the advice to check
    // before repeating.
    static std::string MensagemTempoEsgotado(int ASegundos);
    static constexpr const char* MensagemRegistroEmUso =
        "O registro está sendo alterado por outro usuário neste momento. Aguarde um instante e tente "
        "novamente.";
    // What the clerk reads when the database server could not write because the disk of the database is full.
    static constexpr const char* MensagemDiscoCheio =
        "O disco onde fica o banco de dados está cheio: o servidor de banco de dados não conseguiu gravar. A "
        "operação "
        "não foi concluída e nada dela foi gravado. Libere espaço nesse disco (apague arquivos que não são "
        "mais "
        "necessários ou mova cópias de segurança antigas para outro lugar) e repita a operação.";
    // Whether a database failure came from a full disk: the engine names it ("No space left on device"), or
    // the connection to a server of this workstation failed while the disk of the database has no room left.
    static bool DiscoCheio(const std::exception& AException);

    // Run when an exception says the connection to the database server was lost (on the thread that met it),
    // before the clerk is told: true when it started the server again. The program installs the start of its
    // own local server; none by default.
    static void SetAoPerderConexao(std::function<bool()> AReiniciar);

    // The classification, first match wins: an edit-control validation error -> information; a business error
    // (every desktop exception included) -> error; a save refused because another station changed the row ->
    // error with MensagemRegistroAlterado; a lost connection, a statement past its time limit and a row
    // locked by another session -> error with the Portuguese text (never the driver's); a delete refused by
    // dependent rows -> information; anything else -> crash report. While the application terminates
    // everything is dropped.
    static RExceptionDecision Classify(std::exception_ptr AException);

    // The text a window or a run's log shows for an error it handles itself: the Portuguese text of a failure
    // from below that Classify knows (a lost connection also starts the local server again, as OnException
    // does, and says so), else the error's own message. Never raises.
    static std::string MensagemErro(std::exception_ptr AException);

    // Handles one exception: boxes through the installed dialog form, the crash report through the installed
    // crash dialog, both run on the user interface's thread (posted there from any other thread); the crash
    // report's general-log row is written on the calling thread through the log manager. Nothing passes out
    // of the handler: a failure writing that row is added to the crash report.
    static void OnException(std::exception_ptr AException);

    // The text of the crash report: time, program and version, thread, class and message.
    static std::string CrashReport(std::exception_ptr AException);

    static void SetCrashReportDialog(std::shared_ptr<ICrashReportDialog> ADialog);
    static RCrashReportSettings Settings();
    // Applies Settings() to the installed crash dialog (when one is installed).
    static void RegisterSettings();
    // Set when the application is closing: later exceptions are dropped silently.
    static void SetTerminating(bool ATerminating);

    // The class name of an exception: its own for the program's exceptions, the C++ type otherwise.
    static std::string ClassNameOf(const std::exception& AException);
};

} // namespace Zuv::App
