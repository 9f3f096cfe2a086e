// The desktop's client of the central log service: one general-log record per call.
#include "Vantrel.XData.Client.Service.Log.h"

#include <curl/curl.h>
#include <cstdio>
#include <mutex>
#include "Platform.Di.Container.h"
#include "Platform.Rtl.DateTime.h"
#include "Log.Interfaces.h"
#include "Platform.Rtl.Exceptions.h"
#include "Vantrel.Config.Interfaces.h"
#include "Vantrel.XData.Client.Service.h"

namespace Zuv::App {

namespace {

// Returns the text quoted and escaped for JSON. Bytes from 0x80 up pass through unchanged, so
// UTF-8 text stays as it is.
std::string JsonString(const std::string& AText) {
    std::string out = "\"";
    // The unsigned type matters: as a signed char, a byte of an accented letter would be negative,
    // fall below 0x20 and be escaped as a control character.
    for (const unsigned char c : AText) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                out += buffer;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// Numbers, booleans and null go out bare and the rest as quoted text, so the receiver sees the
// JSON type that matches the value. A type not listed falls to the default and is sent as a
// string.
std::string JsonValue(const Platform::Rtl::TValue& AValue) {
    using Platform::Rtl::TVarType;
    switch (AValue.Type()) {
    case TVarType::Null:
        return "null";
    case TVarType::Integer:
    case TVarType::Int64:
    case TVarType::Decimal:
    case TVarType::Double:
        return AValue.AsString();
    case TVarType::Boolean:
        return AValue.AsBoolean() ? "true" : "false";
    case TVarType::DateTime:
        // Written to the millisecond and without a zone offset.
        return JsonString(Platform::Rtl::FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss.zzz", AValue.AsDateTime()));
    default:
        return JsonString(AValue.AsString());
    }
}

void GlobalCurlInit() {
    static std::once_flag once;
    // call_once makes threads that log at the same time wait until the library is set up, and it
    // must run before the first curl_easy_init.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// curl may call this several times for one answer, with data that has no closing zero, so each
// piece is appended by its length. Returning any other count would make curl abort the transfer.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// The "value" member of a JSON object answer, or a bare true/false.
bool BooleanAnswer(const std::string& ABody) {
    // Blanks are removed first so that { "value" : true } matches the compact form. The comparison
    // is exact: an empty body or an object with one more member ends in the exception, which
    // quotes at most 200 bytes of it.
    std::string text;
    for (const char c : ABody)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            text += c;
    if (text == "true" || text == "{\"value\":true}")
        return true;
    if (text == "false" || text == "{\"value\":false}")
        return false;
    throw Platform::Rtl::Exception("Resposta inválida do serviço de log: " + ABody.substr(0, 200));
}

} // namespace

// Id and Sistema always come first, so each further field can start with a comma: Id 7 and Sistema
// "A" with no Campos give {"Id":7,"Sistema":"A"}.
std::string TLogGeralSyncDTO::ToJSON() const {
    std::string out = "{\"Id\":" + std::to_string(Id) + ",\"Sistema\":" + JsonString(Sistema);
    for (const auto& [name, value] : Campos)
        out += "," + JsonString(name) + ":" + JsonValue(value);
    return out + "}";
}

THttpXLogService::THttpXLogService(std::string ABaseUrl, long ATimeoutMs)
    : FBaseUrl(std::move(ABaseUrl)), FTimeoutMs(ATimeoutMs) {}

// Server and port are both picked by the same InProduction answer, so they cannot mix
// environments. Port 8080 on server S gives "S:8080/LogService"; no scheme is added, so one that
// is needed has to be in the server setting.
std::string THttpXLogService::ConfiguredBaseUrl() {
    auto& container = Platform::Di::GlobalContainer();
    auto application = container.Resolve<Vantrel::Core::IApplicationConfig>();
    auto xdata = container.Resolve<Vantrel::Core::IXDataConfig>();
    const bool production = application->InProduction();
    return Platform::Rtl::Format("%s:%d/%s", {production ? xdata->ProdServer() : xdata->TestServer(),
                                              production ? xdata->ProdPort() : xdata->TestPort(),
                                              std::string("LogService")});
}

// Sends the record in one blocking POST and returns the service's own true or false. Failures of
// the transfer, the status or the answer's form are thrown, so false means that the service
// answered false.
bool THttpXLogService::Log(const TLogGeralSyncDTO& ALog) {
    GlobalCurlInit();
    // Frees the handle on each way out, the exceptions below included; headerList does the same
    // for the header.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl)
        throw Platform::Rtl::Exception("Não foi possível iniciar o cliente HTTP.");
    const std::string url = FBaseUrl + "/XLog/Log";
    const std::string body = "{\"ALog\":" + ALog.ToJSON() + "}";
    std::string answer;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers, &curl_slist_free_all);
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
    // curl keeps this pointer and does not copy the text, so body has to live until
    // curl_easy_perform returns.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.data());
    // The option reads a curl_off_t from a variable argument list, so the cast is needed. With the
    // size given, curl does not look for a closing zero.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &answer);
    // Limits the whole request, from name lookup to the last byte of the answer.
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, FTimeoutMs);
    // Keeps curl from using signals for its timeouts, which matters in a process with several
    // threads.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    const CURLcode code = curl_easy_perform(curl.get());
    if (code != CURLE_OK)
        throw Platform::Rtl::Exception(std::string("Falha ao enviar o log: ") + curl_easy_strerror(code));
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    // curl reports CURLE_OK for an HTTP error as well, so the status is checked apart. Redirects
    // are not followed by default, and one would end here too.
    if (status != 200)
        throw Platform::Rtl::Exception("Falha ao enviar o log: HTTP " + std::to_string(status) + " " +
                                       answer.substr(0, 500));
    return BooleanAnswer(answer);
}

namespace {

// One record sent: the server's answer goes to ACallback, a failure's message to AErrorCallback and no
// further.
void EnviarRegistroLog(const std::function<bool()>& AEnviar, const TXLogService::TCallback& ACallback,
                       const TXLogService::TErrorCallback& AErrorCallback) {
    bool answer = false;
    try {
        answer = AEnviar();
    } catch (const std::exception& e) {
        // Without an error callback the failure is dropped silently.
        if (AErrorCallback)
            AErrorCallback(e.what());
        return;
    }
    // Called outside the try, so an exception thrown by ACallback itself is not reported as a
    // failed send.
    if (ACallback)
        ACallback(answer);
}

} // namespace

// Runs on the calling thread and returns after the callback has run. Either callback may be empty.
void TXLogService::LogSync(IXLogService& AService, const TLogGeralSyncDTO& ALog, const TCallback& ACallback,
                           const TErrorCallback& AErrorCallback) {
    EnviarRegistroLog([&] { return AService.Log(ALog); }, ACallback, AErrorCallback);
}

void TXLogService::LogSync(bool AWithThread, const TLogGeralSyncDTO& ALog, TCallback ACallback,
                           TErrorCallback AErrorCallback) {
    using TServico = Zuv::Instances::IXLogService;
    // The record travels as the JSON object the contract names "ALog".
    const auto record =
        std::make_shared<const Vantrel::XData::TJsonValue>(Vantrel::XData::TJsonValue::Parse(ALog.ToJSON()));
    // The lambda owns the record and both callbacks, because with AWithThread the call may outlive
    // this method and the caller's ALog. The shared pointer lets copies of the lambda use one
    // parsed record.
    Zuv::Instances::XDataService()->InvokeService<TServico>(
        [record, ACallback = std::move(ACallback),
         AErrorCallback = std::move(AErrorCallback)](Zuv::Instances::TXServiceArgs<TServico>& AArgs) {
            EnviarRegistroLog([&] { return AArgs.Service().Log(*record); }, ACallback, AErrorCallback);
        },
        AWithThread);
}

// Sends with a thread and without an error callback, so a failed send leaves no trace and
// ACallback is simply not called.
void TXLogService::LogSync(const TLogGeralSyncDTO& ALog, TCallback ACallback) {
    LogSync(true, ALog, std::move(ACallback), nullptr);
}

} // namespace Zuv::App
