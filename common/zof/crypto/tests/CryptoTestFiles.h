// Test fixtures made at run time with the openssl command in a temporary folder: a small CA, end-entity
// certificates, a key pair, PKCS#12 files. Made once per test program; nothing is kept after the run.
#pragma once
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include "Platform.Rtl.Text.h"
#include "Zof2.Crypto.OpenSSL.h"

namespace CryptoTest {

using Zof::TBytes;
namespace fs = std::filesystem;

inline TBytes Bytes(const std::string& s) {
    return TBytes(s.begin(), s.end());
}

inline std::string Text(const TBytes& b) {
    return std::string(b.begin(), b.end());
}

inline TBytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const fs::path& path, const TBytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteFile(const fs::path& path, const std::string& text) {
    WriteFile(path, Bytes(text));
}

inline std::string Hex(const TBytes& b) {
    return Platform::Rtl::BytesToHex(b.data(), b.size(), false);
}

// The folder of the run's files, removed at exit.
class TFiles {
public:
    static TFiles& Instance() {
        static TFiles files;
        return files;
    }
    const fs::path& Dir() const { return FDir; }
    fs::path operator/(const std::string& name) const { return FDir / name; }

    // Runs openssl with the arguments (paths inside the folder have no blanks or quotes); the exit code and,
    // in output, what it wrote to standard output.
    int OpenSSL(const std::string& arguments, std::string* output = nullptr) const {
        const std::string command =
            "cd '" + FDir.string() + "' && openssl " + arguments + " 2>openssl-errors.txt";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            return -1;
        std::string text;
        char buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, n);
        const int status = pclose(pipe);
        if (output)
            *output = text;
        return status;
    }
    void MustOpenSSL(const std::string& arguments) const {
        ASSERT_EQ(OpenSSL(arguments), 0) << "openssl " << arguments << "\n"
                                         << Text(ReadFile(FDir / "openssl-errors.txt"));
    }

private:
    TFiles() {
        char pattern[] = "/tmp/zof-crypto-XXXXXX";
        const char* dir = mkdtemp(pattern);
        FDir = dir ? fs::path(dir) : fs::temp_directory_path();
    }
    ~TFiles() {
        std::error_code error;
        fs::remove_all(FDir, error);
    }
    fs::path FDir;
};

// The certificates: ca.crt/ca.key (CA, serial 0102, key usage keyCertSign and cRLSign), ee.crt/ee.key (end
// entity with the extensions below, serial 01A2), ee2.crt (key usage with decipherOnly), and the PKCS#12
// files ee.pfx, ee-legacy.pfx (with -legacy), nokeys.pfx (CA then end entity, no key), ca-only.pfx; password
// "segredo".
inline const TFiles& Certificates() {
    static bool made = [] {
        const TFiles& f = TFiles::Instance();
        WriteFile(f / "ext.cnf", std::string(R"([ca]
basicConstraints = critical, CA:TRUE, pathlen:1
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash

[ee]
keyUsage = critical, digitalSignature, keyEncipherment
basicConstraints = critical, CA:FALSE
1.3.6.1.4.1.99999.1 = ASN1:UTF8String:privado
extendedKeyUsage = serverAuth, clientAuth
subjectAltName = DNS:www.example.com, email:fiscal@example.com, IP:192.168.0.1, IP:2001:db8::1, URI:https://example.com/x, otherName:1.3.6.1.4.1.311.20.2.3;UTF8:upn@example.com
authorityInfoAccess = OCSP;URI:http://ocsp.example.com, caIssuers;URI:http://ca.example.com/ca.crt, OCSP;dirName:ocsp_dir
certificatePolicies = @policy
crlDistributionPoints = crl_point
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid, issuer:always

[ee2]
keyUsage = digitalSignature, keyEncipherment, decipherOnly

[ocsp_dir]
CN = OCSP Dir

[policy]
policyIdentifier = 2.16.76.1.2.1.1
CPS.1 = "cps01"
userNotice.1 = @notice

[notice]
explicitText = "Aviso"

[crl_point]
fullname = URI:http://crl.example.com/ca.crl
reasons = keyCompromise, CACompromise
)"));
        f.MustOpenSSL("req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.crt -days 30 -subj "
                      "'/C=BR/O=Zuv Teste/CN=Zuv Teste CA' "
                      "-set_serial 0x0102 -extensions ca -config ext.cnf");
        f.MustOpenSSL("req -new -newkey rsa:2048 -nodes -keyout ee.key -out ee.csr -utf8 "
                      "-subj '/C=BR/O=Prefeitura, Teste/CN=Jos\xc3\xa9 \"Z\xc3\xa9\" Silva' -config ext.cnf");
        f.MustOpenSSL("x509 -req -in ee.csr -CA ca.crt -CAkey ca.key -set_serial 0x01A2 -days 30 -out ee.crt "
                      "-extfile ext.cnf -extensions ee");
        f.MustOpenSSL("x509 -req -in ee.csr -CA ca.crt -CAkey ca.key -set_serial 7 -days 30 -out ee2.crt "
                      "-extfile ext.cnf -extensions ee2");
        f.MustOpenSSL(
            "pkcs12 -export -in ee.crt -inkey ee.key -certfile ca.crt -passout pass:segredo -out ee.pfx");
        f.MustOpenSSL(
            "pkcs12 -export -legacy -in ee.crt -inkey ee.key -certfile ca.crt -passout pass:segredo "
            "-out ee-legacy.pfx");
        WriteFile(f / "ca-ee.pem", Text(ReadFile(f / "ca.crt")) + Text(ReadFile(f / "ee.crt")));
        f.MustOpenSSL("pkcs12 -export -nokeys -in ca-ee.pem -passout pass:segredo -out nokeys.pfx");
        f.MustOpenSSL("pkcs12 -export -nokeys -in ca.crt -passout pass:segredo -out ca-only.pfx");
        return true;
    }();
    (void)made;
    return TFiles::Instance();
}

// What the call raised as E, or "(nothing raised)".
template <class E, class F> std::string MessageOf(F f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "(nothing raised)";
}

// Registers the engine before each test (the registry tests clear it).
class TEngineTest : public ::testing::Test {
protected:
    void SetUp() override { Zof::RegisterOpenSSLCryptoEngine(); }
};

} // namespace CryptoTest
