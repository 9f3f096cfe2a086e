// Test support over a loopback listener: a real HTTP client, free ports and a certificate made at run time.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace Platform::Http::Testing {

struct TClientResponse {
    int Status = 0;    // 0 when the request failed below HTTP
    std::string Error; // the client library's error text when Status is 0
    std::vector<std::pair<std::string, std::string>> Headers;
    std::string Body;
    std::string Header(const std::string& AName) const; // case-insensitive; empty when missing
};

struct TClientRequest {
    TClientRequest(std::string AMethod, std::string AUrl,
                   std::vector<std::pair<std::string, std::string>> AHeaders = {}, std::string ABody = {})
        : Method(std::move(AMethod)), Url(std::move(AUrl)), Headers(std::move(AHeaders)),
          Body(std::move(ABody)) {}
    std::string Method;
    std::string Url;
    std::vector<std::pair<std::string, std::string>> Headers;
    std::string Body;
    std::string CaFile; // trusted certificate for https URLs
    // The address the connection comes from (another loopback address such as "127.0.0.2" stands for
    // another caller); empty: the system's choice.
    std::string LocalAddress;
    long TimeoutMilliseconds = 30000; // the whole exchange
};

TClientResponse Send(const TClientRequest& ARequest);

// Raw bytes to 127.0.0.1:APort (over TLS when ATls, the server's certificate not checked) and what the server
// answers until it ends the connection or ASeconds pass without a byte; AClosedByServer tells which.
std::string RawExchange(unsigned short APort, bool ATls, const std::string& ABytes, int ASeconds,
                        bool& AClosedByServer);

// A port on 127.0.0.1 that nobody listens on right now, outside the system's range for outgoing connections.
unsigned short FreeLoopbackPort();

// A self-signed certificate for 127.0.0.1 and localhost with its private key, written as PEM files into a
// temporary folder that goes with the object.
class TTestCertificate {
public:
    TTestCertificate();
    ~TTestCertificate();
    TTestCertificate(const TTestCertificate&) = delete;
    TTestCertificate& operator=(const TTestCertificate&) = delete;
    const std::string& CertificateFile() const { return FCertificateFile; }
    const std::string& PrivateKeyFile() const { return FPrivateKeyFile; }

private:
    std::string FFolder, FCertificateFile, FPrivateKeyFile;
};

} // namespace Platform::Http::Testing
