// The database update wizard: backs the database up, migrates it to the program's schema version and, when
// the migration fails, restores the backup it has just made. TFMigration is the window's logic and state,
// which the Qt dialog (UFMigration.Dialog) shows and forwards its clicks to; TProcesso is the worker that
// runs the three phases. Every handler runs on the user interface's thread.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "Migration.Messages.h"
#include "Platform.Rtl.Threads.h"
#include "UBackupRestore.h"

class QDialog;

namespace Vantrel::Migration {
class TConfigure;
class TEngine;
class TExecute;
class IGenerator;
} // namespace Vantrel::Migration

namespace Zuv::App {

enum class TPaginaMigracao { PaginaBemVindo, PaginaTudoPronto, PaginaProcesso, PaginaSucesso, PaginaErro };

// The worker: made suspended on the user interface's thread with the migration stack on that thread's
// connection (the connection data module's) and the backup and restore threads on its connection values; its
// own thread only starts the backup. The migration then runs on the user interface's thread inside the
// handling of the backup's finish message, and a failed migration starts the restore of the fresh archive.
class TProcesso : public Platform::Rtl::TThread {
public:
    // Raises when there is no generator, "Server" is empty, "Port" is not a number or the version table
    // cannot be made.
    explicit TProcesso(int ATargetVersion);
    ~TProcesso() override;

    const std::shared_ptr<TBackupThread>& Backup() const { return FBackup; }
    const std::shared_ptr<TRestoreThread>& Restore() const { return FRestore; }
    // The archive's full path once the backup has finished.
    const std::string& BackupFile() const { return FBackupFile; }

    // Each keeps only the first procedure given.
    void setNotifyBackup(TBackupRestoreNotify AProc);
    void setNotifyRestore(TBackupRestoreNotify AProc);
    void setNotifyMigration(Vantrel::Migration::TProcNotify AProc);

protected:
    void Execute() override;

private:
    void BackupNotifyInterceptor(TBackupRestoreMessage tipo, const std::string& mensagem);
    void MigrateNotifyInterceptor(const Vantrel::Migration::IMigrateMessagePtr& Msg);
    void RestoreNotifyInterceptor(TBackupRestoreMessage tipo, const std::string& mensagem);

    // Cleared first at destruction: the archive threads hold only a weak reference to it.
    std::shared_ptr<bool> FVivo;
    std::shared_ptr<TBackupThread> FBackup;
    std::string FBackupFile;
    std::shared_ptr<TRestoreThread> FRestore;
    std::unique_ptr<Vantrel::Migration::TConfigure> FConfigure;
    std::shared_ptr<Vantrel::Migration::IGenerator> FGenerator;
    std::unique_ptr<Vantrel::Migration::TExecute> FExecute;
    std::unique_ptr<Vantrel::Migration::TEngine> FEngine;
    int FTargetVersion;
    TBackupRestoreNotify FNotifyBackup;
    TBackupRestoreNotify FNotifyRestore;
    Vantrel::Migration::TProcNotify FNotifyMigration;
};

class TFMigration {
public:
    TFMigration();
    ~TFMigration();
    TFMigration(const TFMigration&) = delete;
    TFMigration& operator=(const TFMigration&) = delete;

    // Set by the opener before the window is shown.
    int CurrentVersion = 0;
    int TargetVersion = 0;

    // The window redraws from the state below after each call; it closes on OnClose. OnRestart starts the
    // program afresh (the dialog starts its own executable without arguments).
    std::function<void()> OnChanged;
    std::function<void()> OnClose;
    std::function<void()> OnRestart;

    // ---- What the window shows ----
    TPaginaMigracao Pagina() const { return FPagina; }
    const std::string& Titulo() const { return FTitulo; }
    const std::string& Subtitulo() const { return FSubtitulo; }
    const std::string& Resumo() const { return FResumo; }
    const std::string& Status() const { return FStatus; }
    const std::vector<std::string>& MemoLog() const { return FMemoLog; }
    const std::vector<std::string>& MemoErro() const { return FMemoErro; }
    // The page's hidden memo, shown by "Ver log...".
    const std::vector<std::string>& MemoVerLog() const { return FMemoVerLog; }
    bool MemoVerLogVisivel() const { return FMemoVerLogVisivel; }
    const std::string& TextoErro() const { return FTextoErro; }
    bool Confirmado() const { return FConfirmado; }
    bool VoltarHabilitado() const;
    bool AvancarHabilitado() const;
    bool CancelarHabilitado() const;
    // A backup, migration or restore is running: the window refuses to close.
    bool Trabalhando() const { return FTrabalhando; }
    // A stale updating flag (a run that died) and whether this station may clear it.
    bool IndicadorPendente() const { return FIndicadorPendente; }
    bool PodeLimparIndicador() const { return FPodeLimparIndicador; }
    const std::string& AvisoIndicador() const { return FAvisoIndicador; }

    // ---- Events of the window ----
    void FormShow();
    void ckConfirmarClick(bool AMarcado);
    void Avancar();
    void Voltar();
    // Cancel and the window's close box: closes only while no work runs; true when it closed.
    bool Cancelar();
    // Finish: on the success page frees the worker and starts the program anew; closes the window.
    void Finalizar();
    // "Ver log..." of the success and the error page: shows the page's memo and appends the log to it.
    void lb_ver_logClick();
    // Clears a stale updating flag (only where PodeLimparIndicador), writing a general-log row.
    void LimparIndicador();

    // ---- The worker's messages (user interface's thread) ----
    void TratarMensagemBackup(TBackupRestoreMessage tipo, const std::string& mensagem);
    void TratarMensagemMigracao(const Vantrel::Migration::IMigrateMessagePtr& Msg);
    void TratarMensagemRestore(TBackupRestoreMessage tipo, const std::string& mensagem);

    // The worker's thread id as the general log writes it.
    std::string SubtipoLog() const;

private:
    void IrPara(TPaginaMigracao APagina);
    void PaginaProcessoEnterPage();
    void PaginaErroEnterPage();
    void Changed();
    void VerificarIndicador();
    void FalhaSemRestauracao(const std::string& AMotivo);

    TPaginaMigracao FPagina = TPaginaMigracao::PaginaBemVindo;
    std::string FTitulo, FSubtitulo, FResumo, FStatus, FTextoErro, FAvisoIndicador;
    std::vector<std::string> FMemoLog, FMemoErro, FMemoVerLog;
    bool FMemoVerLogVisivel = false;
    bool FConfirmado = false;
    bool FTrabalhando = false;
    bool FIndicadorPendente = false;
    bool FPodeLimparIndicador = false;
    std::shared_ptr<TProcesso> FProcesso;
    // Cleared when the window goes: messages of a thread that ends later are dropped.
    std::shared_ptr<bool> FVivo;
};

// The summary of the welcome page with its two placeholders.
extern const char* const ResumoMigracao;

// Shows the wizard modally (the Qt dialog); defined with the dialog.
void ExecutarAssistenteMigracao(int ACurrentVersion, int ATargetVersion);
// The wizard's window over AForm, not yet shown; it keeps AForm, which outlives it. A click whose handler
// raises hands the error to the shell's handler (TTratamentoExcecoes::OnException).
std::unique_ptr<QDialog> CriarJanelaAssistenteMigracao(TFMigration& AForm);

} // namespace Zuv::App
