// The global exception handler: the box or crash report each unhandled exception gets, and its log row.
#include "UExcecoesManager.h"

#include <sys/statvfs.h>
#include <atomic>
#include <mutex>
#include <sstream>
#include <typeinfo>
#include "Platform.Db.Connection.h"
#include "Platform.Di.Container.h"
#include "Platform.Orm.Exceptions.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Files.h"
#include "Platform.Rtl.Text.h"
#include "Platform.Rtl.Threads.h"
#include "UExcecoes.h"
#include "UArquivoINI.h"
#include "UFuncoesPath.h"
#include "uDatabaseUtils.h"
#include "uApplicationConfig.h"
#include "uInstallationSettings.h"
#include "uShellInterfaces.h"
#include "Vantrel.Core.PersistenceExceptions.h"
#include "Vantrel.Utils.Dialog.h"

namespace Zuv::App {

namespace {

// Turns an exception that reached the top into a box, a crash report or nothing. OnException has
// Classify choose the action and the text, lets ComReinicio complete the text of a lost
// connection, then shows a box or builds, logs and shows a report. MensagemErro takes the same
// first two steps but returns the text to a caller that displays it itself. The installed dialog,
// the restart callback and the terminating flag are shared by all threads.
std::atomic<bool> GTerminating{false};
// Guards the two installed objects below. It is held while they are copied or replaced, not while
// they run.
std::mutex GDialogLock;
std::shared_ptr<ICrashReportDialog> GCrashDialog;
std::function<bool()> GAoPerderConexao;

std::shared_ptr<ICrashReportDialog> CrashDialog() {
    // The caller gets its own shared reference, so the dialog stays alive during use even if
    // another one is installed meanwhile.
    std::lock_guard lock(GDialogLock);
    return GCrashDialog;
}

// Runs work on the user interface's thread: at once there, posted from any other thread.
void OnUiThread(std::function<void()> work) {
    if (Platform::Rtl::TThread::IsMainThread())
        work();
    else
        Platform::Rtl::TMainThreadDispatcher::Post(std::move(work));
}

// A disk with less room than this cannot take the pages the server writes.
constexpr unsigned long long EspacoMinimo = 1024 * 1024;

bool DiscoDoBancoSemEspaco() {
    TArquivoINI ini;
    // Free space can be measured only on this workstation. For a server elsewhere or an unset
    // folder, false means "not known to be full", not that there is room.
    if (!TDatabaseUtils::BancoLocal(ini.HostName) || ini.Folder.empty())
        return false;
    struct statvfs disco {};
    if (::statvfs(ini.Folder.c_str(), &disco) != 0)
        return false;
    // Multiplies the blocks open to ordinary users by the fragment size, widening first so that
    // the product cannot overflow a 32-bit type. With 4096-byte fragments, 200 blocks are 819200
    // bytes and count as full; 256 blocks are exactly 1048576 and do not.
    return static_cast<unsigned long long>(disco.f_bavail) * disco.f_frsize < EspacoMinimo;
}

// Adds to a lost connection's text whether the workstation's own server was started again.
void ComReinicio(RExceptionDecision& ADecision) {
    // The text itself marks a lost connection, since the decision has no field for the cause.
    // Changing the message in Classify without changing this test would stop the restart.
    if (ADecision.Message != TTratamentoExcecoes::MensagemConexaoPerdida)
        return;
    std::function<bool()> reiniciar;
    {
        // Copies the callback and calls it after the lock is released. A callback that installed
        // another one would otherwise deadlock on this mutex, and a slow restart would hold up
        // other threads.
        std::lock_guard lock(GDialogLock);
        reiniciar = GAoPerderConexao;
    }
    bool reiniciado = false;
    try {
        // No callback, a false answer and a std::exception all end with the advice to check the
        // server.
        reiniciado = reiniciar && reiniciar();
    } catch (const std::exception&) {
    }
    ADecision.Message += reiniciado ? TTratamentoExcecoes::MensagemServidorReiniciado
                                    : TTratamentoExcecoes::MensagemVerificarServidor;
}

} // namespace

bool TTratamentoExcecoes::DiscoCheio(const std::exception& AException) {
    const auto* banco = dynamic_cast<const Platform::Db::EDatabaseError*>(&AException);
    if (!banco)
        return false;
    const std::string texto = banco->what();
    // The engine's own words settle the matter wherever the server runs, so they are tested before
    // the local disk is measured.
    if (texto.find("No space left on device") != std::string::npos ||
        texto.find("free disk space exhausted") != std::string::npos)
        return true;
    using K = Platform::Db::TDatabaseErrorKind;
    // The engine's input/output error (isc_io_error) or a server that went away while writing.
    constexpr int ErroEntradaSaida = 335544344;
    // Other failures, such as a lock conflict, are not blamed on the disk even when it happens to
    // be nearly full.
    if (banco->Kind() != K::ConnectionLost && banco->ErrorCode() != ErroEntradaSaida)
        return false;
    // Classify calls this from inside a catch clause, where an exception from the measurement
    // would escape Classify and hide the first error.
    try {
        return DiscoDoBancoSemEspaco();
    } catch (const std::exception&) {
        return false;
    }
}

std::string TTratamentoExcecoes::MensagemErro(std::exception_ptr AException) {
    RExceptionDecision decision = Classify(AException);
    // Dropped errors and crash reports fall through to the raw message. While the application
    // terminates, that includes business errors, because Classify then drops everything.
    if (decision.Action == TExceptionAction::ErrorBox ||
        decision.Action == TExceptionAction::InformationBox) {
        ComReinicio(decision);
        return decision.Message;
    }
    try {
        if (AException)
            std::rethrow_exception(AException);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "Exceção desconhecida";
}

std::string TTratamentoExcecoes::ClassNameOf(const std::exception& AException) {
    if (const auto* e = dynamic_cast<const Platform::Rtl::Exception*>(&AException))
        return e->ClassName();
    // On a reference to a polymorphic class, typeid names the object's real type and not
    // std::exception.
    return Platform::Di::DemangledName(typeid(AException));
}

RExceptionDecision TTratamentoExcecoes::Classify(std::exception_ptr AException) {
    RExceptionDecision decision;
    // The default action is Drop, so returning the untouched decision means that nothing is shown
    // or logged.
    if (GTerminating || !AException)
        return decision;
    try {
        // Rethrowing lets the catch clauses sort the exception by type. They are tried from top to
        // bottom, so a new clause for a more specific type must stand before the std::exception
        // one, or it is never reached.
        std::rethrow_exception(AException);
    } catch (const EEditValidationError& e) {
        decision.Action = TExceptionAction::InformationBox;
        decision.Message = e.what();
    } catch (const Vantrel::Core::EBusinessException& e) {
        decision.Action = TExceptionAction::ErrorBox;
        decision.Message = e.what();
    } catch (const Platform::Orm::EConcurrentUpdate&) {
        decision.Action = TExceptionAction::ErrorBox;
        decision.Message = MensagemRegistroAlterado;
    } catch (const Platform::Db::EDatabaseError& e) {
        using K = Platform::Db::TDatabaseErrorKind;
        // A full disk can look like a lost connection, so it is tested first. Once its text is
        // set, the switch runs on K::Other, which reaches the default branch and keeps that text;
        // ComReinicio then does not try a restart either.
        if (DiscoCheio(e))
            decision.Message = MensagemDiscoCheio;
        switch (decision.Message.empty() ? e.Kind() : K::Other) {
        case K::ConnectionLost:
            decision.Message = MensagemConexaoPerdida;
            break;
        case K::StatementTimeout: {
            // Stays 0 if the settings cannot be read, which yields the wording without a number of
            // seconds.
            int segundos = 0;
            try {
                segundos = TInstallationSettings::Instance()->TempoLimiteBanco();
            } catch (const std::exception&) {
            }
            decision.Message = MensagemTempoEsgotado(segundos);
            break;
        }
        case K::LockTimeout:
        case K::UpdateConflict:
            decision.Message = MensagemRegistroEmUso;
            break;
        default:
            break;
        }
        // An empty message means that no text for the clerk matched, so the driver's text goes
        // into a crash report.
        if (decision.Message.empty()) {
            decision.Action = TExceptionAction::CrashReport;
            decision.Message = e.what();
            decision.LogTipo = ClassNameOf(e);
            decision.LogSubtipo = Platform::Rtl::Utf8Left(decision.Message, 100);
        } else {
            decision.Action = TExceptionAction::ErrorBox;
        }
    } catch (const Vantrel::Core::ERestrictionInDeleteOperation& e) {
        decision.Action = TExceptionAction::InformationBox;
        decision.Message = e.what();
    } catch (const std::exception& e) {
        decision.Action = TExceptionAction::CrashReport;
        decision.Message = e.what();
        decision.LogTipo = ClassNameOf(e);
        decision.LogSubtipo = Platform::Rtl::Utf8Left(decision.Message, 100);
    } catch (...) {
        decision.Action = TExceptionAction::CrashReport;
        decision.Message = "Exceção desconhecida";
        decision.LogTipo = "Exception";
        decision.LogSubtipo = decision.Message;
    }
    return decision;
}

std::string TTratamentoExcecoes::CrashReport(std::exception_ptr AException) {
    // These values remain for a null pointer or a thrown object that is not a std::exception.
    std::string className = "Exception", message = "Exceção desconhecida";
    try {
        if (AException)
            std::rethrow_exception(AException);
    } catch (const std::exception& e) {
        className = ClassNameOf(e);
        message = e.what();
    } catch (...) {
    }
    TApplicationConfig config;
    std::ostringstream report;
    report << "data/hora          : "
           << Platform::Rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", Platform::Rtl::Now())
           << "\r\nprograma           : " << Platform::Rtl::ApplicationFileName()
           << "\r\nversão             : " << config.SistemaVersao()
           << "\r\nlinha de execução  : " << Platform::Rtl::TThread::CurrentThreadNumber()
           << (Platform::Rtl::TThread::IsMainThread() ? " (principal)" : "")
           << "\r\nclasse do erro     : " << className << "\r\nmensagem do erro   : " << message;
    return report.str();
}

std::string TTratamentoExcecoes::MensagemTempoEsgotado(int ASegundos) {
    // A limit of 30 gives "em 30 s"; zero or less gives "dentro do tempo limite".
    const std::string prazo =
        ASegundos > 0 ? "em " + std::to_string(ASegundos) + " s" : "dentro do tempo limite";
    return "O servidor de banco de dados não respondeu " + prazo +
           " e a operação foi interrompida; os dados da tela foram mantidos. Verifique se o servidor está em "
           "funcionamento e repita a operação: se era uma gravação, confira antes se ela foi concluída.";
}

void TTratamentoExcecoes::SetAoPerderConexao(std::function<bool()> AReiniciar) {
    std::lock_guard lock(GDialogLock);
    GAoPerderConexao = std::move(AReiniciar);
}

void TTratamentoExcecoes::OnException(std::exception_ptr AException) {
    RExceptionDecision decision = Classify(AException);
    // Runs the restart on the calling thread before the box is prepared, because the box's text
    // depends on the outcome.
    ComReinicio(decision);
    switch (decision.Action) {
    case TExceptionAction::Drop:
        return;
    case TExceptionAction::InformationBox:
    case TExceptionAction::ErrorBox: {
        const auto type = decision.Action == TExceptionAction::ErrorBox
                              ? Vantrel::Core::TMsgDlgType::mtError
                              : Vantrel::Core::TMsgDlgType::mtInformation;
        // Captures the text by value, so work posted from another thread does not depend on this
        // call's local variables.
        OnUiThread(
            [message = decision.Message, type] { Vantrel::Core::TDialogUtils::ShowMessage(message, type); });
        return;
    }
    case TExceptionAction::CrashReport:
        break;
    }
    // Built here and not in the posted work, so that the report names the thread that handled the
    // exception.
    std::string report = CrashReport(AException);
    // The handler is the last station: a log row that cannot be written (the database is often what failed)
    // goes into the report instead of out of the handler, where it would end the process.
    try {
        // Logged before the dialog is shown, so that a failure to write the row can still be added
        // to the report the user sees.
        Platform::Di::GlobalContainer().Resolve<ILogManager>()->Log(true, decision.LogTipo,
                                                                    decision.LogSubtipo, report);
    } catch (const std::exception& e) {
        report += "\r\nlog geral          : não gravado (" + ClassNameOf(e) + ": " + e.what() + ")";
    } catch (...) {
        report += "\r\nlog geral          : não gravado";
    }
    // With no dialog installed, the log row is the only place the report goes.
    if (auto dialog = CrashDialog())
        OnUiThread(
            [dialog, message = decision.Message, report] { dialog->ShowCrashReport(message, report); });
}

void TTratamentoExcecoes::SetCrashReportDialog(std::shared_ptr<ICrashReportDialog> ADialog) {
    std::lock_guard lock(GDialogLock);
    GCrashDialog = std::move(ADialog);
}

RCrashReportSettings TTratamentoExcecoes::Settings() {
    RCrashReportSettings settings;
    settings.ReportFile = Platform::Rtl::ChangeFileExt(Platform::Rtl::ApplicationFileName(), ".error.txt");
    return settings;
}

void TTratamentoExcecoes::RegisterSettings() {
    // Has no effect before SetCrashReportDialog, so the dialog must be installed first.
    if (auto dialog = CrashDialog())
        OnUiThread([dialog, settings = Settings()] { dialog->ApplySettings(settings); });
}

void TTratamentoExcecoes::SetTerminating(bool ATerminating) {
    // Classify reads this flag on whichever thread meets an exception, hence the atomic. Passing
    // false turns the handling on again.
    GTerminating = ATerminating;
}

} // namespace Zuv::App
