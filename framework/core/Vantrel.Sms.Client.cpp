// The SMS sender over libcurl.
#include "Vantrel.Sms.Client.h"

#include <memory>
#include <mutex>
#include <curl/curl.h>

namespace Vantrel::Core {

namespace {
// Sends one GET through libcurl and turns a failed transfer or a status outside 200 to 299 into
// ESmsError. EnviarSms creates a handle for each call, and during the transfer libcurl passes the
// answer in pieces to Collect, which appends them to the caller's string.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* target) {
    auto* body = static_cast<std::string*>(target);
    // The answer is not used beyond an error report; a gateway cannot make the sender hold more than this.
    if (body->size() < 64 * 1024)
        body->append(data, std::min<std::size_t>(size * count, 64 * 1024 - body->size()));
    // Report the full size even when bytes were dropped: libcurl takes any other count as a write
    // error and aborts the transfer.
    return size * count;
}
} // namespace

void TVantrelSmsClient::EnviarSms(const std::string& AUri) {
    // The library's global set-up runs once per process; threads that arrive during it wait until
    // it is done.
    static std::once_flag init;
    std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        throw ESmsError("SMS ERROR: cannot create the HTTP client");
    std::string body;
    // Starts zeroed, so an empty first character later means libcurl left no detail and the
    // generic text for the code is used.
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl.get(), CURLOPT_URL, AUri.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 120L);
    // Keeps libcurl from using signals for its timeouts, which would be unsafe in a program with
    // several threads.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    CURLcode rc = curl_easy_perform(curl.get());
    if (rc != CURLE_OK)
        throw ESmsError(std::string("SMS ERROR: ") + (error[0] ? error : curl_easy_strerror(rc)));
    // CURLE_OK only means the transfer finished; a 404 gets this far too. Redirects are not
    // followed, so a 302 is also reported as an error.
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299)
        throw ESmsError("SMS ERROR: HTTP " + std::to_string(status) + "\r\n" + body.substr(0, 500));
}

} // namespace Vantrel::Core
