// Calls of the suite's REST services: a client per call over the service's model on the configured server,
// handed to the caller's procedure with the typed service, on the caller's thread or on a thread of its own.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include "Vantrel.XData.Client.h"

namespace Zuv::Instances {

using Vantrel::XData::TXDataClient;

// What a call's procedure gets: the client (not owned) ...
class TXDataClientArgs {
public:
    explicit TXDataClientArgs(TXDataClient& AClient) : FClient(&AClient) {}
    virtual ~TXDataClientArgs() = default;
    TXDataClient& Client() const { return *FClient; }

private:
    TXDataClient* FClient;
};

// ... and the typed service, released with the argument object.
template <class I> class TXServiceArgs : public TXDataClientArgs {
public:
    TXServiceArgs(TXDataClient& AClient, std::shared_ptr<I> AService)
        : TXDataClientArgs(AClient), FService(std::move(AService)) {}
    I& Service() const { return *FService; }

private:
    std::shared_ptr<I> FService;
};

// No state: one instance serves every call and every thread (XDataService()).
class TXDataService {
public:
    // The procedure must not keep the argument object, its client or its service: both go when it returns.
    template <class I> using TProc = std::function<void(TXServiceArgs<I>&)>;

    template <class I> void Invoke(const TProc<I>& Proc, bool Async) {
        const TProc<I> held = Proc;
        InvokeService<I>(held, Async);
    }

    // The model is built on the calling thread in both modes. Synchronously, every error reaches the caller
    // after the argument object and the client are gone; asynchronously the call returns at once and an error
    // of the procedure ends its thread unreported.
    template <class I> void InvokeService(const TProc<I>& Proc, bool Async) {
        const std::string modelName = GetModelName<I>();
        Vantrel::XData::TXDataClientModel::Get(modelName);
        if (Async)
            StartThread([modelName, Proc] { CallService<I>(modelName, Proc); });
        else
            CallService<I>(modelName, Proc);
    }

    // The first model the interface names; "Default" when it names none.
    template <class I> static std::string GetModelName() {
        const auto names = Vantrel::XData::TModelAttributes<I>::Names();
        return names.empty() ? std::string("Default") : names.front();
    }

    // On the calling thread: a new client on "host:port/model" (production or test server as configured),
    // the typed service, the procedure.
    template <class I> static void CallService(const std::string& AModelName, const TProc<I>& Proc) {
        const std::unique_ptr<TXDataClient> client = NewClient(AModelName);
        const auto args = std::make_unique<TXServiceArgs<I>>(*client, client->template Service<I>());
        Proc(*args);
    }

    // The base address of a model on the configured server: "%s:%d/%s" of host, port and model name.
    static std::string BaseAddress(const std::string& AModelName);

private:
    static std::unique_ptr<TXDataClient> NewClient(const std::string& AModelName);
    static void StartThread(std::function<void()> AWork);
};

// The process's one TXDataService from the container, registered there as a single instance first when the
// container has none.
std::shared_ptr<TXDataService> XDataService();

} // namespace Zuv::Instances
