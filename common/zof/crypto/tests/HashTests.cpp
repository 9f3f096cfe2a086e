// Digests against the published vectors (RFC 1321, FIPS 180-4 examples).
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "CryptoTestFiles.h"
#include "Zof2.Crypto.OpenSSL.h"

using namespace Zof;
using namespace CryptoTest;

namespace {

class Hashing : public TEngineTest {};

TBytes Digest(THashAlgorithm algorithm, const std::vector<std::string>& parts) {
    auto hash = GetDefaultCryptoProvider()->InitHash(algorithm);
    for (const std::string& part : parts)
        hash->Update(Bytes(part));
    return hash->HashAsBytes();
}

} // namespace

TEST_F(Hashing, PublishedVectors) {
    const std::string million(1000000, 'a');
    struct Case {
        THashAlgorithm algorithm;
        std::string input;
        std::string digest;
    };
    const std::string two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    for (const Case& c : std::vector<Case>{
             {THashAlgorithm::MD5, "", "d41d8cd98f00b204e9800998ecf8427e"},
             {THashAlgorithm::MD5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
             {THashAlgorithm::MD5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
             {THashAlgorithm::MD5,
              "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
              "57edf4a22be3c955ac49da2e2107b67a"},
             {THashAlgorithm::SHA1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
             {THashAlgorithm::SHA1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
             {THashAlgorithm::SHA1, two, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
             {THashAlgorithm::SHA1, million, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
             {THashAlgorithm::SHA256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
             {THashAlgorithm::SHA256, "abc",
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
             {THashAlgorithm::SHA256, two,
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
             {THashAlgorithm::SHA256, million,
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
             {THashAlgorithm::SHA384, "abc",
              "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825"
              "a7"},
             {THashAlgorithm::SHA384, "",
              "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b9"
              "5b"},
             {THashAlgorithm::SHA512, "abc",
              "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feeb"
              "bd"
              "454d4423643ce80e2a9ac94fa54ca49f"},
             {THashAlgorithm::SHA512, "",
              "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec"
              "2f"
              "63b931bd47417a81a538327af927da3e"},
         })
        EXPECT_EQ(Hex(Digest(c.algorithm, {c.input})), c.digest)
            << TOpenSSLUtils::HashAlgorithmToName(c.algorithm);
}

TEST_F(Hashing, SizesFeedingAndFinishing) {
    for (const auto& [algorithm, size] :
         std::vector<std::pair<THashAlgorithm, int>>{{THashAlgorithm::MD5, 16},
                                                     {THashAlgorithm::SHA1, 20},
                                                     {THashAlgorithm::SHA256, 32},
                                                     {THashAlgorithm::SHA384, 48},
                                                     {THashAlgorithm::SHA512, 64}}) {
        EXPECT_EQ(TOpenSSLUtils::HashSize(algorithm), size);
        EXPECT_EQ(Digest(algorithm, {}).size(), static_cast<std::size_t>(size));
        EXPECT_EQ(Digest(algorithm, {"ab", "", "c"}), Digest(algorithm, {"abc"}));
    }
    auto hash = GetDefaultCryptoProvider()->InitHash(THashAlgorithm::SHA256);
    hash->HashAsBytes();
    EXPECT_THROW(hash->HashAsBytes(), EOpenSSLException);
    EXPECT_THROW(hash->Update(Bytes("x")), EOpenSSLException);
    EXPECT_THROW(TOpenSSLUtils::HashSize(static_cast<THashAlgorithm>(99)), ECryptographicException);
    try {
        GetDefaultCryptoProvider()->InitHash(static_cast<THashAlgorithm>(99));
        ADD_FAILURE();
    } catch (const ECryptographicException& e) {
        EXPECT_STREQ(e.what(), "Unsupported digest type");
    }
}
