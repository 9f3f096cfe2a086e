// Shared pieces of the runtime's tests: a fixed local time zone and a service that opens its protected calls.
#pragma once
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <gtest/gtest.h>
#include "OpenApiRest.h"

namespace NfseApiTests {

// The local zone is UTC-3 without daylight saving while the fixture lives.
class TLocalZoneMinus3 : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ"))
            FSaved = tz;
        setenv("TZ", "<-03>3", 1);
        tzset();
    }
    void TearDown() override {
        if (FSaved)
            setenv("TZ", FSaved->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> FSaved;
};

class TOpenService : public Zuv::Nfse::Api::TCustomRestService {
public:
    using TCustomRestService::CheckResponseStatus;
    using TCustomRestService::CreateRequest;
    using TCustomRestService::ExecuteRequest;
    using TCustomRestService::TCustomRestService;
};

inline std::shared_ptr<Zuv::Nfse::Api::TCustomRestConfig>
Config(const std::string& ABaseUrl, std::shared_ptr<Zuv::Nfse::Api::IRestRequestFactory> AFactory = {}) {
    auto config = std::make_shared<Zuv::Nfse::Api::TCustomRestConfig>();
    config->SetBaseUrl(ABaseUrl);
    if (AFactory)
        config->SetRequestFactory(std::move(AFactory));
    return config;
}

} // namespace NfseApiTests
