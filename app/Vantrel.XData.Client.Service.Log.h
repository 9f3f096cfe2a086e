// The desktop's client of the central log service: one general-log record per call.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "Platform.Rtl.Variant.h"

namespace Zuv::App {

// The record sent to the central log: the row's mapped fields by name (its key left out) and the system name.
struct TLogGeralSyncDTO {
    int Id = 0;
    std::string Sistema;
    std::vector<std::pair<std::string, Platform::Rtl::TValue>> Campos;

    // {"Id":0,"Sistema":...,<fields>}; dates in ISO 8601, empty values null.
    std::string ToJSON() const;
};

// The central log's service contract (model "LogService").
class IXLogService {
public:
    virtual ~IXLogService() = default;
    // True when the server stored the record.
    virtual bool Log(const TLogGeralSyncDTO& ALog) = 0;
};

// The contract spoken over HTTP: POST {base}/XLog/Log with {"ALog": {...}}, answered 200 with {"value": true}
// or {"value": false}; any other status is an error carrying the server's message.
class THttpXLogService : public IXLogService {
public:
    // ABaseUrl: scheme, server, port and the model name, e.g. "http://host:2001/LogService".
    explicit THttpXLogService(std::string ABaseUrl, long ATimeoutMs = 10000);
    bool Log(const TLogGeralSyncDTO& ALog) override;

    // The configured server: production or test, by the application's configuration.
    static std::string ConfiguredBaseUrl();

private:
    std::string FBaseUrl;
    long FTimeoutMs;
};

class TXLogService {
public:
    TXLogService() = delete;
    using TCallback = std::function<void(bool)>;
    using TErrorCallback = std::function<void(const std::string&)>;

    // Sends ALog through AService on the calling thread: the answer goes to ACallback; an error's message to
    // AErrorCallback when one is given, and is dropped otherwise.
    static void LogSync(IXLogService& AService, const TLogGeralSyncDTO& ALog, const TCallback& ACallback,
                        const TErrorCallback& AErrorCallback);
    // The same through a client of its own on the configured server (production or test, model "LogService"),
    // on a new thread when AWithThread (the call returns at once) or else on the calling thread. The
    // callbacks run on the thread that runs the call, never posted to the main thread: a caller that touches
    // a window posts the work itself. The client goes with the call, also when a callback raises; such an
    // error reaches the caller of a call without thread and ends the thread of one with.
    static void LogSync(bool AWithThread, const TLogGeralSyncDTO& ALog, TCallback ACallback,
                        TErrorCallback AErrorCallback);
    // With a thread of its own and no error callback: an error is dropped and ACallback not called.
    static void LogSync(const TLogGeralSyncDTO& ALog, TCallback ACallback);
};

} // namespace Zuv::App
