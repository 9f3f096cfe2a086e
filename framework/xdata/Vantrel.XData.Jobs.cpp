// Background jobs and the job service.
#include "Vantrel.XData.Jobs.h"

#include <mutex>
#include <vector>
#include "Vantrel.Exceptions.h"
#include "Vantrel.Persistence.Id.SmartGuid36.h"

namespace Vantrel::XData {

namespace {

// Runs a procedure on the shared task pool after the request that asked for it has been answered,
// and reports its counters by job id. Create must run inside a request, because it takes the
// module's explorer and pool and a copy of the request from there; Start then hands the job to the
// pool. Run puts the job in one process-wide list, guarded by its own mutex, for as long as the
// procedure lasts. Lookups search that list, so a job that has not begun or has ended is not
// found. The list holds shared pointers, which keeps a running job alive when its creator has
// dropped it.
struct TJobList {
    std::mutex Lock;
    std::vector<std::shared_ptr<TXDataJob>> Items;
};

TJobList& RunningJobs() {
    // Built on the first call; the language makes that initialization safe when several threads
    // arrive at once.
    static TJobList list;
    return list;
}

// The request being answered as a copy that outlives it.
std::unique_ptr<Vantrel::Persistence::THttpRequestInfo>
CopyRequest(const Platform::Http::THttpServerRequest& r) {
    auto info = std::make_unique<Vantrel::Persistence::THttpRequestInfo>();
    for (const auto& h : r.Headers().Items())
        info->Headers.emplace_back(h.first, h.second);
    info->ContentLength = r.ContentLength();
    info->Method = r.Method();
    // The cast carries the bare number across, so both enums must number the methods alike.
    info->MethodType = static_cast<Vantrel::Persistence::THttpMethod>(static_cast<int>(r.MethodType()));
    info->MajorVersion = r.MajorVersion();
    info->MinorVersion = r.MinorVersion();
    info->RawUri = r.RawUri();
    info->Protocol = r.Protocol();
    info->Uri = r.UriPath() + r.UriQuery();
    info->RemoteIp = r.RemoteIp();
    info->Content.assign(r.Content().begin(), r.Content().end());
    info->User = r.User();
    return info;
}

// Guards LastJobId, the last key handed out. NewJobId holds it from generation to storing, or two
// threads could compare with the same old key and return equal ids.
std::mutex IdLock;
std::string LastJobId;

// The next key after one: its last hexadecimal digits counted up by one.
std::string Successor(std::string id) {
    // Adds one from the right with a carry: an id ending in 0-ff becomes one ending in 1-00, as
    // both f digits turn to 0 and the carry passes over the hyphen. After 9 comes a, which also
    // sorts higher as text, so the order holds for lower-case digits.
    for (std::size_t i = id.size(); i-- > 0;) {
        char& c = id[i];
        if (c == '-')
            continue;
        if (c == 'f') {
            c = '0';
            continue;
        }
        c = c == '9' ? 'a' : static_cast<char>(c + 1);
        break;
    }
    return id;
}

// Time-ordered keys; two made in the same millisecond (or after the clock went back) still sort in creation
// order.
std::string NewJobId() {
    std::lock_guard lock(IdLock);
    std::string id = Vantrel::Core::TSmartGuid36Generator::NewKey(Platform::Rtl::Now());
    // Equality counts too, not just a smaller key. If the last id ended in 1a and the new one,
    // otherwise the same, in 19, the result ends in 1b.
    if (id <= LastJobId)
        id = Successor(LastJobId);
    LastJobId = id;
    return id;
}

} // namespace

std::shared_ptr<TXDataJob> TXDataJob::Create(TXDataJobProc AJobProc) {
    auto* op = TXDataOperationContext::Current();
    if (!op)
        throw Vantrel::Core::EVantrelCoreException(
            "A background job can only be created inside a REST request");
    // The constructor is private, so make_shared cannot reach it.
    std::shared_ptr<TXDataJob> job(new TXDataJob());
    job->FJobId = NewJobId();
    job->FJobProc = std::move(AJobProc);
    job->FJobContext = std::make_unique<TXDataJobOperationContext>(
        op->Module().Explorer(), op->Module().ConnectionPool(), CopyRequest(op->Http().Request()));
    // Other kinds of module leave FLogger null, and Run then drops the text of a failure.
    if (auto* module = dynamic_cast<TVantrelXDataServerModule*>(&op->Module()))
        job->FLogger = module->Logger();
    return job;
}

TXDataJob::~TXDataJob() = default;

std::shared_ptr<TXDataJob> TXDataJob::Start() {
    auto self = shared_from_this();
    // The exchange is atomic, so of several threads calling Start at once a single one sees false
    // and queues the task.
    if (!FStarted.exchange(true)) {
        // The task holds the job only until the run ends, so the job and its task do not keep each other.
        auto holder = std::make_shared<std::shared_ptr<TXDataJob>>(self);
        FTask = Platform::Rtl::TTask::Run([holder] {
            // Captures are const inside the lambda, so the pointer sits in a shared holder that
            // can be emptied. The move leaves null behind, and the local variable keeps the job
            // alive during Run.
            auto job = std::move(*holder);
            job->Run();
        });
    }
    return self;
}

// Listing, running, delisting and releasing the context happen in this order. Both handlers
// swallow what they catch, so a failing procedure still reaches the removal.
void TXDataJob::Run() {
    auto self = shared_from_this();
    {
        auto& list = RunningJobs();
        std::lock_guard lock(list.Lock);
        list.Items.push_back(self);
    }
    try {
        // Declared inside the try block, so the scope ends before a handler logs and well before
        // FJobContext is reset.
        TXDataJobOperationContext::TScope scope(*FJobContext);
        TXDataJobArgs args(*FJobContext, *this);
        FJobProc(args);
    } catch (const std::exception& e) {
        // The request that started the job has long been answered; the log is where its failure goes.
        if (FLogger)
            FLogger->Error("Job " + FJobId + " falhou: " + e.what());
    } catch (...) {
        if (FLogger)
            FLogger->Error("Job " + FJobId + " falhou.");
    }
    {
        // The block releases the list lock before the context is torn down, so lookups do not wait
        // for that.
        auto& list = RunningJobs();
        std::lock_guard lock(list.Lock);
        std::erase(list.Items, self);
    }
    // The context goes with its object manager and its connection.
    FJobContext.reset();
}

// The pointer is copied under the lock, so the caller keeps the job alive even if it leaves the
// list right after. Its context may be gone by then, while the id and counters stay readable.
std::shared_ptr<TXDataJob> TXDataJob::GetJob(const std::string& AJobID) {
    auto& list = RunningJobs();
    std::lock_guard lock(list.Lock);
    for (const auto& job : list.Items)
        if (job->JobId() == AJobID)
            return job;
    return nullptr;
}

// Gives a snapshot detached from the job. The two counters are read one after the other while the
// job may be changing them, so they need not belong to the same moment.
std::unique_ptr<TXDataJobProgress> TXDataJob::GetJobProgress(const std::string& AJobID) {
    auto& list = RunningJobs();
    std::lock_guard lock(list.Lock);
    for (const auto& job : list.Items)
        if (job->JobId() == AJobID)
            return std::make_unique<TXDataJobProgress>(
                TXDataJobProgress{job->JobId(), job->WorkCount(), job->WorkCountMax()});
    return nullptr;
}

std::unique_ptr<TXDataJobProgress> TJobServiceImpl::Progress(const std::string& JobID) {
    return TXDataJob::GetJobProgress(JobID);
}

void RegisterJobService() {
    TServiceContractBuilder<TJobServiceImpl>("IJobService", "{34A4DCBF-15AC-4CAF-B7B4-D606AA4BBF32}")
        .Operation("Progress", THttpMethod::Get, {"JobID"},
                   [](TJobServiceImpl& s, RServiceCall& c) {
                       auto progress = s.Progress(c.Args.Text("JobID"));
                       // An unknown id and a finished job look the same here: both give an empty
                       // answer rather than an error.
                       if (!progress)
                           return TServiceResult::None();
                       TJsonValue json = TJsonValue::Object();
                       json.Set("JobID", TJsonValue::String(progress->JobID));
                       json.Set("WorkCount", TJsonValue::Integer(progress->WorkCount));
                       json.Set("WorkCountMax", TJsonValue::Integer(progress->WorkCountMax));
                       return TServiceResult::Json(std::move(json));
                   })
        .Register();
}

TJobServerModule::TJobServerModule(const std::string& ABaseUrl)
    : TXDataServerModule(ABaseUrl, nullptr, nullptr, "Default") {}

} // namespace Vantrel::XData
