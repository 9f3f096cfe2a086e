// The client's contract list, the model cache and the requests over libcurl.
#include "Vantrel.XData.Client.h"

#include <curl/curl.h>
#include <map>
#include <mutex>
#include "Platform.Rtl.Text.h"

namespace Vantrel::XData {

namespace {

// Turns typed service calls into HTTP requests and their JSON answers back into values. Declared
// contracts gather in one process-wide list; a model picks its contracts from it when built, and
// the cache keeps that model, so contracts have to be declared before their model is first
// requested. A client finds a contract in its model and creates the proxy, whose calls come back
// through Invoke as one blocking request each. List and cache have separate locks; building a
// cached model takes the cache's lock first, then the list's.
struct TContractList {
    std::mutex Lock;
    std::vector<std::shared_ptr<const TXDataClientContract>> Items;
};

// The function-local static is built at first use, so a contract can be declared during static
// initialization of another source file.
TContractList& Contracts() {
    static TContractList list;
    return list;
}

// Keyed by the upper-case name, so a model is found whatever the case it is asked in.
struct TModelCache {
    std::mutex Lock;
    std::map<std::string, std::shared_ptr<const TXDataClientModel>> Items;
};

TModelCache& Models() {
    static TModelCache cache;
    return cache;
}

bool SameText(const std::string& A, const std::string& B) {
    return Platform::Rtl::AsciiUpperCase(A) == Platform::Rtl::AsciiUpperCase(B);
}

// libcurl's global setup has to run before other libcurl use; call_once keeps concurrent first
// calls from running it twice.
void GlobalCurlInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl may deliver the body in several pieces, so each is appended. Returning a count other
// than the one received would make libcurl abort the transfer.
std::size_t Collect(char* AData, std::size_t ASize, std::size_t ACount, void* AOut) {
    static_cast<std::string*>(AOut)->append(AData, ASize * ACount);
    return ASize * ACount;
}

// The escaped text is allocated by libcurl and must be released with curl_free, hence the custom
// deleter.
std::string Escape(CURL* ACurl, const std::string& AText) {
    std::unique_ptr<char, decltype(&curl_free)> escaped(
        curl_easy_escape(ACurl, AText.data(), static_cast<int>(AText.size())), &curl_free);
    if (!escaped)
        throw EXDataClientException(0, "Não foi possível codificar o argumento da chamada.");
    return escaped.get();
}

// The message of an error answer: {"error": {"code": ..., "message": "..."}}, else the text itself.
std::string ErrorMessage(const std::string& ABody) {
    try {
        const TJsonValue answer = TJsonValue::Parse(ABody);
        if (const TJsonValue* error = answer.Find("error"))
            if (const TJsonValue* message = error->Find("message"); message && message->IsString())
                return message->Text();
    } catch (const EJsonParseError&) {
    }
    // Reached when the body is not JSON or holds no text message; the cut at 500 bytes keeps a
    // long error page out of the exception.
    return ABody.substr(0, 500);
}

} // namespace

std::string TXDataClientContract::Stem() const {
    std::string stem = Name;
    if (!stem.empty() && stem.front() == 'I')
        stem.erase(0, 1);
    const std::string suffix = "Service";
    // The strict comparison keeps a stem from becoming empty: "IXUtilService" gives "XUtil", but
    // "IService" stays "Service".
    if (stem.size() > suffix.size() && stem.compare(stem.size() - suffix.size(), suffix.size(), suffix) == 0)
        stem.erase(stem.size() - suffix.size());
    return stem;
}

void TXDataClientContracts::Add(TXDataClientContract AContract) {
    auto& list = Contracts();
    std::lock_guard lock(list.Lock);
    // The first declaration of an interface type wins; a later one is dropped even if its name,
    // models or factory differ.
    for (const auto& c : list.Items)
        if (c->Type == AContract.Type)
            return;
    list.Items.push_back(std::make_shared<const TXDataClientContract>(std::move(AContract)));
}

std::vector<std::shared_ptr<const TXDataClientContract>> TXDataClientContracts::All() {
    auto& list = Contracts();
    std::lock_guard lock(list.Lock);
    // Returns a copy made under the lock, so callers can iterate while other threads add
    // contracts.
    return list.Items;
}

TXDataClientModel::TXDataClientModel(std::string AName) : FName(std::move(AName)) {
    for (const auto& c : TXDataClientContracts::All()) {
        // A contract that names models belongs to those alone; it is in "Default" only if it lists
        // that name or lists none.
        bool in = c->Models.empty() && SameText(FName, "Default");
        for (const auto& m : c->Models)
            in = in || SameText(m, FName);
        if (in)
            FContracts.push_back(c);
    }
}

std::shared_ptr<const TXDataClientModel> TXDataClientModel::Get(const std::string& AName) {
    auto& cache = Models();
    // The lock is held while the model is built, so concurrent first requests share one instance.
    // Contracts must not request a model while holding the list's lock, or the two locks could
    // deadlock.
    std::lock_guard lock(cache.Lock);
    auto& slot = cache.Items[Platform::Rtl::AsciiUpperCase(AName)];
    // The model keeps the spelling of the first request: after Get("util"), Get("UTIL") returns
    // the model named "util".
    if (!slot)
        slot = std::make_shared<const TXDataClientModel>(AName);
    return slot;
}

std::size_t TXDataClientModel::Count() {
    auto& cache = Models();
    std::lock_guard lock(cache.Lock);
    return cache.Items.size();
}

// The returned pointer is owned by the model and is valid only while the model lives.
const TXDataClientContract* TXDataClientModel::Find(std::type_index AType) const {
    for (const auto& c : FContracts)
        if (c->Type == AType)
            return c.get();
    return nullptr;
}

TXDataClient::TXDataClient(std::shared_ptr<const TXDataClientModel> AModel) : FModel(std::move(AModel)) {
    if (!FModel)
        throw EXDataClientException(0, "TXDataClient sem modelo");
}

TXDataClient::~TXDataClient() = default;

std::shared_ptr<void> TXDataClient::ServiceOf(std::type_index AType, const std::string& AName) {
    const TXDataClientContract* contract = FModel->Find(AType);
    if (!contract)
        throw EXDataClientException(0, "A interface " + AName + " não é um contrato de serviço do modelo \"" +
                                           FModel->Name() + "\".");
    return contract->CreateService(*this);
}

TJsonValue TXDataClient::Invoke(const TXDataClientContract& AContract, const std::string& AOperation,
                                const std::string& AMethod,
                                const std::vector<std::pair<std::string, TJsonValue>>& AArgs) {
    GlobalCurlInit();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl)
        throw EXDataClientException(0, "Não foi possível iniciar o cliente HTTP.");
    std::string url = FUri + "/" + AContract.Stem() + "/" + AOperation;
    std::string body;
    // These two methods send no body, so their arguments go into the URL; any other method name
    // takes the JSON body.
    const bool inQuery = AMethod == "GET" || AMethod == "DELETE";
    if (inQuery) {
        char separator = '?';
        for (const auto& [name, value] : AArgs) {
            // Names and values are both escaped, so an "&" or "=" inside an argument cannot split
            // the query. Arguments a=1 and b="x y" give "?a=1&b=x%20y".
            url += separator + Escape(curl.get(), name) + "=" +
                   Escape(curl.get(), value.IsString() ? value.Text() : value.ToString());
            separator = '&';
        }
    } else {
        TJsonValue object = TJsonValue::Object();
        for (const auto& [name, value] : AArgs)
            object.Set(name, value);
        body = object.ToString();
    }
    std::string answer;
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
        curl_slist_append(nullptr, "Content-Type: application/json"), &curl_slist_free_all);
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, AMethod.c_str());
    if (!inQuery) {
        // libcurl does not copy these bytes, so body must stay alive and unchanged until the
        // transfer ends; the header list has the same requirement.
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    }
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, FTimeoutMs);
    // Keeps libcurl from using signals for timeouts, which would be unsafe in a program with
    // several threads.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    // A base address without a scheme is plain HTTP; nothing but HTTP and HTTPS is followed.
    curl_easy_setopt(curl.get(), CURLOPT_DEFAULT_PROTOCOL, "http");
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    const CURLcode code = curl_easy_perform(curl.get());
    // Only transport failures end here; an HTTP error status still counts as CURLE_OK and is
    // checked below.
    if (code != CURLE_OK)
        throw EXDataClientException(0, std::string("Falha na chamada de ") + AContract.Name + "." +
                                           AOperation + ": " + curl_easy_strerror(code));
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    // Tested before parsing, because a 204 answer has no body to parse.
    if (status == 204)
        return TJsonValue::Null();
    if (status < 200 || status > 299)
        throw EXDataClientException(static_cast<int>(status), ErrorMessage(answer));
    try {
        return TJsonValue::Parse(answer);
    } catch (const EJsonParseError& e) {
        // The exception carries the success status, such as 200, so a StatusCode in the 2xx range
        // means an unreadable answer.
        throw EXDataClientException(static_cast<int>(status), std::string("Resposta inválida de ") +
                                                                  AContract.Name + "." + AOperation + ": " +
                                                                  e.what());
    }
}

} // namespace Vantrel::XData
