// The general log (LOG_GERAL): the log manager that writes its rows and the thread that sends the marked rows
// to the central log.
#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include "Platform.Di.Types.h"
#include "uShellInterfaces.h"

namespace Zuv::Model {
class TLogGeralSync;
}

namespace Zuv::App {

class IXLogService;

// No state. Each row is saved in its own transaction on the calling thread's connection; nothing is written
// while that connection is not connected.
class TLogManager : public ILogManager {
public:
    void LogSync(bool AErro, const std::string& ATipo, const std::string& AHistorico) override;
    void LogSync(bool AErro, const std::string& ATipo, const std::string& ASubTipo,
                 const std::string& AHistorico) override;
    void Log(bool AErro, const std::string& ATipo, const std::string& AHistorico) override;
    void Log(bool AErro, const std::string& ATipo, const std::string& ASubTipo,
             const std::string& AHistorico) override;

private:
    void InternalLog(bool ASync, bool AErro, const std::string& ATipo, const std::string& ASubTipo,
                     const std::string& AHistorico);
};

// Sends the rows marked for synchronisation, newest first, every 5 seconds, on its own connection. A pass
// that fails outside the send ends the thread.
class TThreadLog {
public:
    using TServiceFactory = std::function<std::shared_ptr<IXLogService>()>;

    // Starts the thread when none runs and the database can be reached.
    static void IniciarSincronizacao();
    // Stops the running thread and waits for it; nothing when none runs.
    static void FinalizarSincronizacao();
    static bool Sincronizando();
    // Where the thread's client comes from; by default the configured central log server.
    static void SetServiceFactory(TServiceFactory AFactory);

    // One send of one row: counts the attempt, marks the row "S" when the server stored it, or puts the
    // attempt with the error in front of the row's history; the row is written in its own transaction.
    static void Sincronizar(const std::shared_ptr<Zuv::Model::TLogGeralSync>& ALog, IXLogService& AService);

    TThreadLog();
    ~TThreadLog();
    TThreadLog(const TThreadLog&) = delete;
    TThreadLog& operator=(const TThreadLog&) = delete;

private:
    void Execute();
    void Terminate();

    std::mutex FLock;
    std::condition_variable FTerminateEvent;
    bool FTerminated = false;
    std::atomic<bool> FFinished{false};
    std::thread FThread;
};

} // namespace Zuv::App

ZUV_DI_CLASS(Zuv::App::TLogManager, "Log.Manager.TLogManager")
