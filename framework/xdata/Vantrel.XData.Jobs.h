// Background jobs: long work started by a REST service operation, run on the shared task pool with a copy of
// the request and database access of its own, and the job service that answers their progress.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include "Platform.Rtl.Threads.h"
#include "Vantrel.Logging.h"
#include "Vantrel.XData.Server.Job.h"
#include "Vantrel.XData.Server.Module.h"

namespace Vantrel::XData {

using Vantrel::Persistence::TXDataJobOperationContext;

class TXDataJob;

class TXDataJobArgs {
public:
    TXDataJobArgs(TXDataJobOperationContext& AContext, TXDataJob& AJob)
        : FJobContext(AContext), FXDataJob(AJob) {}
    TXDataJobOperationContext& Context() const { return FJobContext; }
    TXDataJob& Job() const { return FXDataJob; }

private:
    TXDataJobOperationContext& FJobContext;
    TXDataJob& FXDataJob;
};

using TXDataJobProc = std::function<void(TXDataJobArgs&)>;

struct TXDataJobProgress {
    std::string JobID;
    std::int64_t WorkCount = 0;
    std::int64_t WorkCountMax = 0;
};

class TXDataJob : public std::enable_shared_from_this<TXDataJob> {
public:
    // Only inside a REST request of a module: the job takes the request's copy, the module's pool and
    // explorer. EVantrelCoreException "A background job can only be created inside a REST request" elsewhere.
    static std::shared_ptr<TXDataJob> Create(TXDataJobProc AJobProc);
    ~TXDataJob();
    TXDataJob(const TXDataJob&) = delete;
    TXDataJob& operator=(const TXDataJob&) = delete;

    // Starts the job once on the shared pool; a second call does nothing. Returns the job.
    std::shared_ptr<TXDataJob> Start();
    // 36 lower-case characters whose text order follows the time of creation.
    const std::string& JobId() const { return FJobId; }
    std::int64_t WorkCount() const { return FWorkCount.load(); }
    void SetWorkCount(std::int64_t AValue) { FWorkCount.store(AValue); }
    std::int64_t WorkCountMax() const { return FWorkCountMax.load(); }
    void SetWorkCountMax(std::int64_t AValue) { FWorkCountMax.store(AValue); }
    // The pool task; null until started.
    const std::shared_ptr<Platform::Rtl::TTask::ITask>& Task() const { return FTask; }

    // Only running jobs are found.
    static std::shared_ptr<TXDataJob> GetJob(const std::string& AJobID);
    static std::unique_ptr<TXDataJobProgress> GetJobProgress(const std::string& AJobID);

private:
    TXDataJob() = default;
    void Run();
    std::shared_ptr<Platform::Rtl::TTask::ITask> FTask;
    std::string FJobId;
    std::unique_ptr<TXDataJobOperationContext> FJobContext;
    TXDataJobProc FJobProc;
    std::atomic<std::int64_t> FWorkCount{0};
    std::atomic<std::int64_t> FWorkCountMax{0};
    std::shared_ptr<Vantrel::Core::IVLogger> FLogger;
    std::atomic<bool> FStarted{false};
};

class TJobServiceImpl {
public:
    // Null when no job of that id is running.
    std::unique_ptr<TXDataJobProgress> Progress(const std::string& JobID);
};

// Declares IJobService (GET Job/Progress?JobID=...; 204 when the job is not running) in the default model.
void RegisterJobService();

// A module on a base URL without a database that publishes the job service.
class TJobServerModule : public TXDataServerModule {
public:
    explicit TJobServerModule(const std::string& ABaseUrl);
};

} // namespace Vantrel::XData
