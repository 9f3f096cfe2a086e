// The utility service.
#include "Util.RestService.h"

#include <mutex>
#include "Platform.Http.Context.h"
#include "Vantrel.XData.Reflection.h"

namespace Suite::Util {

using Vantrel::XData::RServiceCall;
using Vantrel::XData::TServiceResult;

// Answers two text operations and declares them to the framework, binding each operation name to a
// lambda that calls the service method and wraps its string as a text result.
std::string TUtilService::Ping() {
    return "Pong";
}

std::string TUtilService::Ip() {
    auto* context = Platform::Http::THttpServerContext::Current();
    // With no current request context the answer is an empty string.
    return context ? context->Request().RemoteIp() : std::string();
}

void RegisterUtilClasses() {
    static std::once_flag once;
    // Threads that call this at the same time wait until the one registration has finished.
    std::call_once(once, [] {
        using Vantrel::XData::THttpMethod;
        Vantrel::XData::TServiceContractBuilder<TUtilService>("IXUtilService", IXUtilServiceGuid, {"Util"})
            .Operation("Ping", THttpMethod::Get, {},
                       [](TUtilService& s, RServiceCall&) { return TServiceResult::Text(s.Ping()); })
            .Operation("Ip", THttpMethod::Get, {},
                       [](TUtilService& s, RServiceCall&) { return TServiceResult::Text(s.Ip()); })
            .Register();
    });
}

} // namespace Suite::Util
