// Digests on OpenSSL's EVP interface and the engine's digest tables.
#include "Zof2.Crypto.OpenSSL.Hash.h"
#include <openssl/evp.h>
#include "Zof2.Crypto.OpenSSL.h"

namespace Zof {

// Computes message digests through an OpenSSL context that lives as long as its object. The
// algorithm's name selects the implementation on construction, Update feeds data in, and
// HashAsBytes ends the run, sizing its buffer from the size table. After that the object accepts
// neither data nor a second request.
std::string TOpenSSLUtils::HashAlgorithmToName(THashAlgorithm algorithm) {
    switch (algorithm) {
    case THashAlgorithm::MD5:
        return "MD5";
    case THashAlgorithm::SHA1:
        return "SHA1";
    case THashAlgorithm::SHA256:
        return "SHA256";
    case THashAlgorithm::SHA384:
        return "SHA384";
    case THashAlgorithm::SHA512:
        return "SHA512";
    }
    throw ECryptographicException("Unsupported digest type");
}

// Sizes are in bytes, so SHA256 gives 256 / 8 = 32. A new algorithm needs an entry here and in
// HashAlgorithmToName.
int TOpenSSLUtils::HashSize(THashAlgorithm algorithm) {
    switch (algorithm) {
    case THashAlgorithm::MD5:
        return 16;
    case THashAlgorithm::SHA1:
        return 20;
    case THashAlgorithm::SHA256:
        return 32;
    case THashAlgorithm::SHA384:
        return 48;
    case THashAlgorithm::SHA512:
        return 64;
    }
    throw ECryptographicException("Unsupported digest type");
}

TOpenSSLHash::TOpenSSLHash(THashAlgorithm algorithm) : FAlgorithm(algorithm) {
    const std::string name = TOpenSSLUtils::HashAlgorithmToName(algorithm);
    EVP_MD* md = EVP_MD_fetch(nullptr, name.c_str(), nullptr);
    if (!md)
        RaiseLastOpenSSLError();
    FHash = EVP_MD_CTX_new();
    const int ok = FHash ? EVP_DigestInit_ex2(FHash, md, nullptr) : 0;
    // The context holds its own reference once initialised, so the fetched one is released on
    // success and failure alike.
    EVP_MD_free(md);
    if (ok != 1) {
        // The destructor does not run when a constructor throws, so the context must be freed
        // here.
        EVP_MD_CTX_free(FHash);
        FHash = nullptr;
        RaiseLastOpenSSLError();
    }
}

TOpenSSLHash::~TOpenSSLHash() {
    EVP_MD_CTX_free(FHash);
}

void TOpenSSLHash::Update(const TBytes& bytes) {
    if (FFinished)
        throw EOpenSSLException("The digest is finished and takes no further data");
    // Empty input skips OpenSSL, but still raises on a finished digest.
    if (!bytes.empty())
        CheckOpenSSL(EVP_DigestUpdate(FHash, bytes.data(), bytes.size()));
}

TBytes TOpenSSLHash::HashAsBytes() {
    if (FFinished)
        throw EOpenSSLException("The digest is finished and gives no second result");
    TBytes digest(static_cast<std::size_t>(TOpenSSLUtils::HashSize(FAlgorithm)));
    unsigned int size = 0;
    // Set before finalising, so a failed attempt also closes the object.
    FFinished = true;
    CheckOpenSSL(EVP_DigestFinal_ex(FHash, digest.data(), &size));
    digest.resize(size);
    return digest;
}

} // namespace Zof
