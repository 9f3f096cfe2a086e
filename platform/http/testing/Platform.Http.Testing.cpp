// Test support: libcurl client, free loopback ports, self-signed certificate made with OpenSSL.
#include "Platform.Http.Testing.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Platform::Http::Testing {

std::string TClientResponse::Header(const std::string& AName) const {
    for (const auto& [name, value] : Headers)
        if (strcasecmp(name.c_str(), AName.c_str()) == 0)
            return value;
    return {};
}

namespace {

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

std::size_t WriteHeader(char* data, std::size_t size, std::size_t count, void* target) {
    std::string line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    auto* response = static_cast<TClientResponse*>(target);
    if (line.rfind("HTTP/", 0) == 0)
        response->Headers.clear();
    else if (auto colon = line.find(':'); colon != std::string::npos) {
        auto value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        response->Headers.emplace_back(line.substr(0, colon), value);
    }
    return size * count;
}

} // namespace

TClientResponse Send(const TClientRequest& ARequest) {
    static std::once_flag init;
    std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    TClientResponse response;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : ARequest.Headers)
        headers = curl_slist_append(headers, (name + ": " + value).c_str());
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl.get(), CURLOPT_URL, ARequest.Url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, ARequest.Method.c_str());
    if (ARequest.Method == "HEAD")
        curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
    if (!ARequest.Body.empty()) {
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, ARequest.Body.data());
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(ARequest.Body.size()));
    }
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &response.Body);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, WriteHeader);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &response);
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, ARequest.TimeoutMilliseconds);
    const std::string local = "host!" + ARequest.LocalAddress;
    if (!ARequest.LocalAddress.empty())
        curl_easy_setopt(curl.get(), CURLOPT_INTERFACE, local.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    if (!ARequest.CaFile.empty())
        curl_easy_setopt(curl.get(), CURLOPT_CAINFO, ARequest.CaFile.c_str());
    CURLcode rc = curl_easy_perform(curl.get());
    curl_slist_free_all(headers);
    if (rc != CURLE_OK) {
        response.Error = error[0] ? error : curl_easy_strerror(rc);
        return response;
    }
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    response.Status = static_cast<int>(status);
    return response;
}

std::string RawExchange(unsigned short APort, bool ATls, const std::string& ABytes, int ASeconds,
                        bool& AClosedByServer) {
    AClosedByServer = false;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return {};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(APort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval timeout{ASeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return answer;
    }
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(nullptr, SSL_CTX_free);
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl(nullptr, SSL_free);
    if (ATls) {
        context.reset(SSL_CTX_new(TLS_client_method()));
        ssl.reset(SSL_new(context.get()));
        SSL_set_fd(ssl.get(), fd);
        if (SSL_connect(ssl.get()) != 1) {
            ::close(fd);
            return answer;
        }
    }
    // What the server does not read (it may answer and close before the end) is not waited for.
    for (std::size_t at = 0; at < ABytes.size();) {
        const int chunk = static_cast<int>(std::min<std::size_t>(ABytes.size() - at, 16384));
        const long sent = ATls
                              ? SSL_write(ssl.get(), ABytes.data() + at, chunk)
                              : ::send(fd, ABytes.data() + at, static_cast<std::size_t>(chunk), MSG_NOSIGNAL);
        if (sent <= 0)
            break;
        at += static_cast<std::size_t>(sent);
    }
    char buffer[4096];
    for (;;) {
        const long n =
            ATls ? SSL_read(ssl.get(), buffer, sizeof buffer) : ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            answer.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        // The end of the stream, a TLS close or a reset is the server's; a time-out is not.
        AClosedByServer = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        if (ATls) {
            const int error = SSL_get_error(ssl.get(), static_cast<int>(n));
            AClosedByServer = error == SSL_ERROR_ZERO_RETURN ||
                              (error == SSL_ERROR_SYSCALL && errno != EAGAIN && errno != EWOULDBLOCK) ||
                              error == SSL_ERROR_SSL;
        }
        break;
    }
    ::close(fd);
    return answer;
}

namespace {

// Whether a listener could bind 127.0.0.1:APort now.
bool LoopbackPortBindable(unsigned short APort) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(APort);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// The port held for this process until it ends, against every other test process: a lock on a file named by
// the port, which the system lets go when the process ends however it ends. Two suites running side by side
// could otherwise pick the same free port, and a test that stops its server and starts it again on its port
// left it free for another process to take in between.
bool ReservedForThisProcess(unsigned short APort) {
    static const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zuv-test-ports";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const int fd = ::open((folder / std::to_string(APort)).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    return true; // the descriptor stays open, and the lock with it, until the process ends
}

} // namespace

// Chosen outside the range the system hands out for outgoing connections and for binds to port 0: a port from
// that range, free when checked, can be taken by any process's next connection (the tests' own database
// connections, many at once when the suites run side by side) before the caller listens on it. A port is not
// handed out twice by one process, nor to two test processes at once.
unsigned short FreeLoopbackPort() {
    int low = 32768, high = 60999;
    if (std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range"); !(range >> low >> high))
        low = 32768, high = 60999;
    int first = 10000, last = low - 1;
    if (last - first < 1000)
        first = high + 1, last = 65535;
    if (last - first < 1000)
        throw std::runtime_error("no free loopback port: the system's port range leaves none for listeners");
    static std::mutex mutex;
    static std::set<unsigned short> given;
    static std::mt19937 random{std::random_device{}()};
    std::lock_guard lock(mutex);
    std::uniform_int_distribution<int> pick(first, last);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const auto port = static_cast<unsigned short>(pick(random));
        if (!given.count(port) && LoopbackPortBindable(port) && ReservedForThisProcess(port)) {
            given.insert(port);
            return port;
        }
    }
    throw std::runtime_error("no free loopback port");
}

TTestCertificate::TTestCertificate() {
    auto folder = std::filesystem::temp_directory_path() / ("zuv-http-cert-XXXXXX");
    std::string pattern = folder.string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    FFolder = pattern;
    FCertificateFile = FFolder + "/cert.pem";
    FPrivateKeyFile = FFolder + "/key.pem";

    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    if (!key || !cert)
        throw std::runtime_error("cannot make the test key");
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"),
                               -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    for (const char* ext :
         {"subjectAltName=IP:127.0.0.1,DNS:localhost", "basicConstraints=critical,CA:TRUE"}) {
        std::string text(ext);
        auto eq = text.find('=');
        X509_EXTENSION* e =
            X509V3_EXT_conf(nullptr, &ctx, text.substr(0, eq).c_str(), text.substr(eq + 1).c_str());
        if (!e)
            throw std::runtime_error("cannot make the certificate extension");
        X509_add_ext(cert.get(), e, -1);
        X509_EXTENSION_free(e);
    }
    if (!X509_sign(cert.get(), key.get(), EVP_sha256()))
        throw std::runtime_error("cannot sign the test certificate");
    FILE* f = std::fopen(FCertificateFile.c_str(), "w");
    PEM_write_X509(f, cert.get());
    std::fclose(f);
    f = std::fopen(FPrivateKeyFile.c_str(), "w");
    PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
}

TTestCertificate::~TTestCertificate() {
    std::error_code ec;
    std::filesystem::remove_all(FFolder, ec);
}

} // namespace Platform::Http::Testing
