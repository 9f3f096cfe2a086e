// The engine registry and the default provider.
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>
#include "Common.Engine.Factory.h"
#include "Zof2.Crypto.OpenSSL.h"
#include "Zof2.Crypto.h"

using namespace Zof;

namespace {

using TRegister = TEngineRegister<ICryptoProvider>;

class EngineRegistry : public ::testing::Test {
protected:
    void SetUp() override { RegisterOpenSSLCryptoEngine(); }
    void TearDown() override {
        TRegister::Instance().Clear();
        RegisterOpenSSLCryptoEngine();
    }
};

std::string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EEngineNotFound& e) {
        return e.what();
    }
    return "(nothing raised)";
}

} // namespace

TEST_F(EngineRegistry, NamesAreCaseInsensitiveAndReplacingKeepsTheDefault) {
    auto& registry = TRegister::Instance();
    EXPECT_TRUE(registry.FindEngine("CRYPTO.OPENSSL"));
    const auto defaultFactory = registry.GetDefautEngineFactory();
    auto other = std::make_shared<TEngineFactory<ICryptoProvider>>(
        [] { return std::make_shared<TOpenSSLCryptoProvider>(); });
    registry.RegisterEngineFactory("crypto.openssl", other);
    EXPECT_EQ(registry.GetEngineFactory("Crypto.OpenSSL"), other);
    EXPECT_EQ(registry.GetDefautEngineFactory(), defaultFactory);
    EXPECT_EQ(MessageOf([&] { registry.GetEngine("Crypto.NoSuchEngine"); }),
              "Engine \"Crypto.NoSuchEngine\" not found");
    EXPECT_FALSE(registry.FindEngineFactory("Crypto.NoSuchEngine"));
}

TEST_F(EngineRegistry, EveryDefaultProviderIsANewObject) {
    const auto a = GetDefaultCryptoProvider(), b = GetDefaultCryptoProvider();
    EXPECT_NE(a, b);
    EXPECT_TRUE(std::dynamic_pointer_cast<TOpenSSLCryptoProvider>(a));
    EXPECT_NE(a->SecureRandom(), a->SecureRandom());
}

TEST_F(EngineRegistry, AfterClearTheDefaultProviderNamesTheMissingEngine) {
    auto& registry = TRegister::Instance();
    registry.Clear();
    EXPECT_EQ(MessageOf([&] { registry.GetDefautEngine(); }), "Engine \"DefautEngine\" not found");
    const std::string message = MessageOf([] { GetDefaultCryptoProvider(); });
    EXPECT_EQ(message.rfind("No ICryptoProvider engine registered.", 0), 0u) << message;
    EXPECT_NE(message.find("Zof2.Crypto.OpenSSL"), std::string::npos);
    EXPECT_FALSE(registry.FindEngine("Crypto.OpenSSL"));
}

TEST_F(EngineRegistry, RegistrationAndLookupMayRunOnSeveralThreads) {
    std::atomic<int> found{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 200; ++k) {
                RegisterOpenSSLCryptoEngine();
                found += GetDefaultCryptoProvider() != nullptr;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(found, 800);
}
