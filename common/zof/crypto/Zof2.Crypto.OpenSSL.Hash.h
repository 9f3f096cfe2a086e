// The OpenSSL engine's digest object.
#pragma once
#include <memory>
#include "Zof2.Crypto.h"

struct evp_md_ctx_st;

namespace Zof {

// One digest: created, fed by Update, finished by one HashAsBytes. Update or HashAsBytes after the digest was
// finished raises EOpenSSLException.
class TOpenSSLHash : public virtual IHash {
public:
    explicit TOpenSSLHash(THashAlgorithm algorithm);
    ~TOpenSSLHash() override;
    TOpenSSLHash(const TOpenSSLHash&) = delete;
    TOpenSSLHash& operator=(const TOpenSSLHash&) = delete;

    void Update(const TBytes& bytes) override;
    TBytes HashAsBytes() override;

private:
    THashAlgorithm FAlgorithm;
    evp_md_ctx_st* FHash = nullptr;
    bool FFinished = false;
};

} // namespace Zof
