// The at-rest sealing of the tenant database password.
#include <gtest/gtest.h>

#include "Config.Cifra.h"
#include "Config.Entidades.h"

namespace {

using namespace Suite::Acesso;

const std::string Key1(64, 'a');
// Differs from Key1 in its last digit alone, so the "another key" case shows that a single changed
// digit is enough for a refusal.
const std::string Key2 = std::string(63, 'a') + "b";

// The key is static state of TCifraConfig, shared by all tests of the process. The destructor
// resets it even when a test leaves early, so no key leaks into the next one.
struct TKeyScope {
    explicit TKeyScope(const std::string& AKey) { TCifraConfig::SetChave(AKey); }
    ~TKeyScope() { TCifraConfig::SetChave(""); }
};

TEST(CifraConfig, ASealedValueOpensOnlyWithItsKeyAndContext) {
    TKeyScope key(Key1);
    const std::string sealed = TCifraConfig::Selar("s3nh@ do banco", "demo");
    EXPECT_EQ(sealed.rfind("gcm1:", 0), 0u);
    EXPECT_EQ(sealed.find("s3nh@"), std::string::npos);
    EXPECT_NE(sealed, TCifraConfig::Selar("s3nh@ do banco", "demo")) << "every seal draws its own nonce";
    EXPECT_EQ(TCifraConfig::Abrir(sealed, "demo"), "s3nh@ do banco");
    struct Case {
        std::string What, Value, Context, Key;
    };
    std::string tampered = sealed;
    // Index 10 lies past the five characters of "gcm1:", in the Base64 text. Swapping in another
    // Base64 letter keeps the text decodable, so the refusal must come from the changed content.
    tampered[10] = tampered[10] == 'A' ? 'B' : 'A';
    for (const auto& c : std::vector<Case>{{"another context", sealed, "outra", Key1},
                                           {"another key", sealed, "demo", Key2},
                                           {"a changed byte", tampered, "demo", Key1},
                                           {"clear text", "senha", "demo", Key1},
                                           {"bad base64", "gcm1:***", "demo", Key1},
                                           {"too short", "gcm1:AAAA", "demo", Key1}}) {
        // Set on each pass, because the "another key" row leaves Key2 behind and the later rows
        // would then fail for the wrong reason.
        TCifraConfig::SetChave(c.Key);
        EXPECT_THROW(TCifraConfig::Abrir(c.Value, c.Context), ECifraConfig) << c.What;
    }
}

// The reader takes the Base64 the seal writes and nothing around it: blanks that an edited row gained before
// or after the text make it a value that is not in the expected form, even though its bytes would still open.
TEST(CifraConfig, OnlyTheTextTheSealWritesOpens) {
    TKeyScope key(Key1);
    const std::string sealed = TCifraConfig::Selar("s3nh@ do banco", "demo");
    const std::string text = sealed.substr(5);
    // Each variant adds four blanks, so the length modulo four is unchanged and a length check
    // alone could not refuse it.
    for (const std::string& value : {"gcm1:    " + text, "gcm1:" + text + "\r\n\r\n", "gcm1:\t\t\t\t" + text})
        EXPECT_THROW(TCifraConfig::Abrir(value, "demo"), ECifraConfig) << value;
    EXPECT_EQ(TCifraConfig::Abrir(sealed, "demo"), "s3nh@ do banco");
}

TEST(CifraConfig, KeysAreSixtyFourHexDigitsAndRequired) {
    TCifraConfig::SetChave("");
    EXPECT_FALSE(TCifraConfig::ChaveDefinida());
    EXPECT_THROW(TCifraConfig::Selar("x", "demo"), ECifraConfig);
    for (const std::string& bad : {std::string(63, 'a'), std::string(65, 'a'), std::string(63, 'a') + "g"})
        EXPECT_THROW(TCifraConfig::SetChave(bad), ECifraConfig) << bad;
    // A refused key leaves none set, not even in part.
    EXPECT_FALSE(TCifraConfig::ChaveDefinida());
}

TEST(EmpresaLicenciadaConfig, ThePasswordIsKeptSealedForTheRowsSlug) {
    TKeyScope key(Key1);
    TEmpresaLicenciadaConfig config;
    // The slug is the sealing context, so it has to be set before the password.
    EXPECT_THROW(config.SelarDatabasePassword("x"), ECifraConfig) << "no slug yet";
    config.SetSlug("demo");
    config.SelarDatabasePassword("segredo");
    EXPECT_NE(config.DatabasePassword(), "segredo");
    EXPECT_EQ(config.AbrirDatabasePassword(), "segredo");
    EXPECT_THROW(config.SelarDatabasePassword(std::string(200, 'x')), ECifraConfig)
        << "longer than the column";
    TEmpresaLicenciadaConfig other;
    other.SetSlug("outra");
    // Copies the sealed text as it is. The key is still the same, so only the slug "outra" can
    // make the opening fail.
    other.SetDatabasePassword(config.DatabasePassword());
    EXPECT_THROW(other.AbrirDatabasePassword(), ECifraConfig)
        << "a value copied to another tenant does not open";
}

} // namespace
