// The backup and restore engine: background threads that back the database up into a zip archive and restore
// such an archive over a database through the Firebird service manager, reporting to one callback that runs
// on the user interface's thread.
#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include "Platform.Rtl.DateTime.h"

namespace Platform::Db {
class IDBConnection;
}

namespace Zuv::App {

enum class TBackupRestoreMessage { brStart, brFinish, brError, brLog };

using TBackupRestoreNotify = std::function<void(TBackupRestoreMessage AMessage, const std::string& AText)>;

// What both threads share: the connection values, the callback and the run's life. A thread object is made
// with New, configured, then started; the run keeps it alive until it ends, so the caller may drop it at any
// time.
class TBackupRestoreThreadBase : public std::enable_shared_from_this<TBackupRestoreThreadBase> {
public:
    virtual ~TBackupRestoreThreadBase() = default;
    TBackupRestoreThreadBase(const TBackupRestoreThreadBase&) = delete;
    TBackupRestoreThreadBase& operator=(const TBackupRestoreThreadBase&) = delete;

    std::string Host;
    int Port = 0;
    std::string Database;
    std::string User;
    std::string Password;

    void setNotifyProc(TBackupRestoreNotify ANotifyProc) { FNotifyProc = std::move(ANotifyProc); }
    // Runs the work on a thread of its own. A second call is refused.
    void Start();
    // Waits until the run has ended (for callers that must not go on before).
    void WaitFor();
    bool Finished() const { return FFinished; }
    // The number of the run's thread (0 before it started), as the general-log rows name it.
    std::size_t ThreadID() const { return FThreadID; }
    // The runs of the process that have started and whose threads have not ended yet.
    static int EmExecucao();
    // Waits until every run of the process has ended, its thread included, running AWhileWaiting (the main
    // thread's pending work, which a run's message waits for) meanwhile. The end of the main window calls it:
    // a run uses the database client and the program's settings, which go when the program ends.
    static void AguardarTodas(const std::function<void()>& AWhileWaiting = nullptr);

protected:
    TBackupRestoreThreadBase() = default;
    virtual void Execute() = 0;
    // Hands the message to the user interface's thread and waits there until the callback ran.
    void Notify(TBackupRestoreMessage AMessage, const std::string& AText);

private:
    TBackupRestoreNotify FNotifyProc;
    std::atomic<bool> FStarted{false};
    std::atomic<bool> FFinished{false};
    std::atomic<std::size_t> FThreadID{0};
    std::mutex FLock;
    std::condition_variable FDone;
};

class TBackupThread : public TBackupRestoreThreadBase {
public:
    static std::shared_ptr<TBackupThread> New();

    // The destination folder; empty means the backup folder.
    std::string BackupFilePath;
    // The database server's clock less this workstation's, in milliseconds, taken by New() on the calling
    // thread's connection (0 when the server did not answer): the archive is named by the server's time, as
    // every time the system stores, so that a workstation's wrong clock never makes an older copy look the
    // newest.
    std::int64_t DiferencaServidorMs = 0;
    // After the run: the archive's file name inside BackupFilePath.
    const std::string& BackupFileName() const { return FBackupFileName; }
    // After a failed run: the server's or the archiver's own text, for the general log (the clerk is told in
    // Portuguese what failed and what to do).
    const std::string& DetalheErro() const { return FDetalheErro; }

    // The clerk's text for a failure while the database is copied (AEtapa 0), packed (1) or copied to the
    // chosen destination (2), from the underlying error's text; a full disk is said as such, naming the
    // folder.
    static std::string MensagemFalha(int AEtapa, const std::string& APasta, const std::string& ADetalhe);

    // "backup/" in the program's folder.
    static std::string PastaBackup();
    // The server's clock less this workstation's on the connection (the calling thread's when null), in ms.
    static std::int64_t
    DiferencaRelogioServidor(std::shared_ptr<Platform::Db::IDBConnection> AConnection = nullptr);
    // "BACKUP_ZUV_yyyy-mm-dd_hh-nn-ss.fbk" for a moment.
    static std::string NomeArquivoBackup(Platform::Rtl::TDateTime AMoment);

protected:
    void Execute() override;

private:
    TBackupThread() = default;
    std::string FBackupFileName;
    std::string FDetalheErro;
};

class TRestoreThread : public TBackupRestoreThreadBase {
public:
    static std::shared_ptr<TRestoreThread> New();

    // The archive to restore (made by TBackupThread).
    std::string BackupFile;

    // The one backup entry of an archive. The archive must hold exactly one entry with a plain file name (no
    // folder, "..", or drive); anything else is refused with EZipError before any file is written.
    static std::string EntradaUnica(const std::string& AArchive);

protected:
    void Execute() override;

private:
    TRestoreThread() = default;
};

} // namespace Zuv::App
