// The modules' names and URLs with the catalogue's own templates (every address, ports 443 and 2001).
#include <gtest/gtest.h>

#include "Log.RestModule.h"
#include "Suite.Host.h"
#include "Util.RestModule.h"
#include "Vantrel.XData.Jwt.h"

namespace {

// Checks the name, base URL, model name and slug that the log intake and utilities modules report
// under the default URL templates. The class registration, the JWT settings and the URL set are
// reached through static calls, so they are put in place before the modules are constructed. The
// test saves the current URL set, configures an empty one so that the defaults apply, and puts the
// saved one back at the end.
class TSecret : public Vantrel::XData::IJwtSettings {
public:
    std::string SigningSecret() const override { return "s3cr3t"; }
};

TEST(ModuleCatalogue, TheLogIntakeAndTheUtilitiesTakeTheirTemplates) {
    Suite::Host::RegisterSuiteClasses();
    Vantrel::XData::TJwt::SetSettings(std::make_shared<TSecret>());
    const auto saved = Suite::Comum::TSuiteUrls::Current();
    Suite::Comum::TSuiteUrls::Configure({});
    struct Case {
        std::shared_ptr<Suite::Comum::TSuiteXDataServerModule> Module;
        std::string Name, Url, Model;
    };
    // Between the two intake modules only the boolean differs: true adds -SSL to the name and
    // moves the URL from http on 2001 to https on 443, while the model name stays the same.
    for (const auto& c :
         std::vector<Case>{{std::make_shared<Suite::Log::TLogServiceGlobalModule>(
                                false, nullptr, Vantrel::Core::TLogAppenderList{}),
                            "LogServiceGlobal", "http://+:2001/logservice", "LogService"},
                           {std::make_shared<Suite::Log::TLogServiceGlobalModule>(
                                true, nullptr, Vantrel::Core::TLogAppenderList{}),
                            "LogServiceGlobal-SSL", "https://+:443/logservice", "LogService"},
                           {std::make_shared<Suite::Util::TUtilModule>(Vantrel::Core::TLogAppenderList{}),
                            "Util", "http://+:2001/util", "Util"}}) {
        // EXPECT rather than ASSERT lets the loop finish after a mismatch, so the restore below is
        // still reached.
        EXPECT_EQ(c.Module->ModuleName(), c.Name);
        EXPECT_EQ(c.Module->BaseUrl(), c.Url);
        EXPECT_EQ(c.Module->ModelName(), c.Model);
        EXPECT_EQ(c.Module->Slug(), "");
    }
    Suite::Comum::TSuiteUrls::Configure(saved);
}

} // namespace
