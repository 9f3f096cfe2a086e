// Password digests, link secrets, the link tokens and the placeholders of the e-mail templates.
#include <gtest/gtest.h>

#include "Acesso.Notificacao.h"
#include "Acesso.Senha.h"
#include "Acesso.TokenUtils.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.Utils.Encryption.h"
#include "Vantrel.XData.Json.h"

namespace {

using namespace Suite::Acesso;

// Password digests, link secrets, link tokens and template placeholders are checked here by
// calling the static functions of TSenhaUtils, TTokenUtils and TNotificacao directly, with no
// server or database. Most tests pair a value that must pass with altered copies of it that must
// fail, so a refusal can be put down to the alteration. The iteration count behind SetIteracoes is
// state shared by the whole test process: it shapes the digests made after it is set, while a
// stored digest is checked with the count written in it.
TEST(Senha, SaltedDigestsVerifyWithTheIterationsTheyCarry) {
    TSenhaUtils::SetIteracoes(1000);
    const std::string a = TSenhaUtils::Digerir("segredo1");
    const std::string b = TSenhaUtils::Digerir("segredo1");
    EXPECT_NE(a, b) << "each digest has its own salt";
    // rfind with start position 0 can match only at the beginning, so a result of 0 means "starts
    // with this prefix".
    EXPECT_EQ(a.rfind("pbkdf2-sha256$1000$", 0), 0u) << a;
    EXPECT_LE(a.size(), 255u) << "fits the column";
    // A later, stronger setting still verifies the older digest.
    TSenhaUtils::SetIteracoes(2000);
    EXPECT_TRUE(TSenhaUtils::Conferir("segredo1", a));
    EXPECT_FALSE(TSenhaUtils::Conferir("segredo2", a));
    EXPECT_FALSE(TSenhaUtils::Conferir("", a));
    EXPECT_EQ(TSenhaUtils::Digerir("x").rfind("pbkdf2-sha256$2000$", 0), 0u);
    EXPECT_FALSE(TSenhaUtils::EhLegado(a));
    // 999 is refused while 1000 was accepted above, which pins the lower bound at 1000.
    EXPECT_THROW(TSenhaUtils::SetIteracoes(999), Vantrel::Core::EVantrelCoreException);
    // The count outlives this test, so it is put back for the tests that run after it.
    TSenhaUtils::SetIteracoes(1000);
}

TEST(Senha, OlderPlainDigestsStillVerifyAndNothingElseDoes) {
    const std::string legado = Vantrel::Core::TEncryptionUtils::Sha256("segredo1");
    EXPECT_TRUE(TSenhaUtils::EhLegado(legado));
    EXPECT_TRUE(TSenhaUtils::Conferir("segredo1", legado));
    EXPECT_FALSE(TSenhaUtils::Conferir(legado, legado)) << "the digest itself is no password";
    // This digest supplies the parts for the altered forms below and is itself the accepted
    // example at the end.
    const std::string salted = TSenhaUtils::Digerir("segredo1");
    struct Case {
        std::string What, Stored;
    };
    // "pbkdf2-sha256" has 13 characters, so its '$' stands at index 13 and find('$', 14) gives the
    // one after the iteration count. The substring from there keeps "$salt$digest", and a new
    // scheme or count can be put in front. rfind('$') + 1 takes the digest alone, for the
    // short-salt case.
    for (const auto& c : std::vector<Case>{
             {"empty", ""},
             {"the password in the clear", "segredo1"},
             {"upper-case hexadecimal",
              Vantrel::Core::TEncryptionUtils::Sha256("segredo1").replace(0, 10, "ABCDEF0123")},
             {"63 digits", legado.substr(1)},
             {"too few iterations", "pbkdf2-sha256$10" + salted.substr(salted.find('$', 14))},
             {"work beyond the limit", "pbkdf2-sha256$999999999" + salted.substr(salted.find('$', 14))},
             {"a short salt", "pbkdf2-sha256$1000$AAAA$" + salted.substr(salted.rfind('$') + 1)},
             {"a cut digest", salted.substr(0, salted.size() - 2)},
             {"an unknown scheme", "bcrypt$1000" + salted.substr(salted.find('$', 14))}}) {
        EXPECT_FALSE(TSenhaUtils::Conferir("segredo1", c.Stored)) << c.What;
        // Conferir also answers false for a well-formed digest of another password, so this second
        // check is what shows that the form itself is refused. The upper-case example needs it:
        // the replacement changes digits as well as their case.
        EXPECT_FALSE(TSenhaUtils::EhFormaArmazenada(c.Stored)) << c.What;
    }
    // Both intact forms are recognised, so the refusals above come from the changes made to them.
    EXPECT_TRUE(TSenhaUtils::EhFormaArmazenada(salted));
    EXPECT_TRUE(TSenhaUtils::EhFormaArmazenada(legado));
}

TEST(Senha, LinkSecretsAreRandomAndOnlyTheirDigestOpensThem) {
    const std::string s1 = TSenhaUtils::NovoSegredo(), s2 = TSenhaUtils::NovoSegredo();
    EXPECT_EQ(s1.size(), 43u);
    EXPECT_NE(s1, s2);
    const std::string stored = TSenhaUtils::DigestoSegredo(s1);
    // A link secret is stored as a plain SHA-256 without salt, so the same secret gives the same
    // stored value each time, unlike Digerir.
    EXPECT_EQ(stored, Vantrel::Core::TEncryptionUtils::Sha256(s1));
    EXPECT_TRUE(TSenhaUtils::ConferirSegredo(s1, stored));
    EXPECT_FALSE(TSenhaUtils::ConferirSegredo(stored, stored)) << "a reader of the table holds no secret";
    EXPECT_FALSE(TSenhaUtils::ConferirSegredo(s2, stored));
    // Different lengths compare as unequal, even when one text begins with the other; two empty
    // texts are equal.
    EXPECT_FALSE(TSenhaUtils::IguaisTempoConstante("abc", "abcd"));
    EXPECT_TRUE(TSenhaUtils::IguaisTempoConstante("", ""));
}

// The decoded JSON is compared as text, not member by member, so a change of member order, spacing
// or escaping fails here. The secret travels as "Senha" in a registration token and as "Codigo" in
// a recovery token.
TEST(TokenUtils, LinkTokensAreBase64OfTheThreeMembersInOrder) {
    struct Case {
        std::string Token, Json;
    };
    for (const auto& c :
         std::vector<Case>{{TTokenUtils::TokenBase64SolicitacaoCadastro("id-1", "abc"),
                            R"({"Id":"id-1","Senha":"abc","TipoToken":"SolicitacaoCadastro"})"},
                           {TTokenUtils::TokenBase64RecuperacaoSenha("id-2", "x\"y"),
                            R"({"Id":"id-2","Codigo":"x\"y","TipoToken":"RecuperacaoSenha"})"},
                           {TTokenUtils::TokenBase64SolicitacaoCadastro("ç\x01", "s"),
                            R"({"Id":"\u00E7\u0001","Senha":"s","TipoToken":"SolicitacaoCadastro"})"}}) {
        std::string json;
        // ASSERT ends the test when decoding fails, because the comparison after it would have no
        // decoded text to work on.
        ASSERT_TRUE(Vantrel::XData::Base64Decode(c.Token, json)) << c.Token;
        EXPECT_EQ(json, c.Json);
    }
    const auto read =
        TTokenUtils::LerTokenSolicitacaoCadastro(TTokenUtils::TokenBase64SolicitacaoCadastro("i", "s"));
    EXPECT_EQ(read.Id, "i");
    EXPECT_EQ(read.Segredo, "s");
    // The reader returns "Codigo" in the same Segredo field that holds "Senha" for the other kind.
    EXPECT_EQ(
        TTokenUtils::LerTokenRecuperacaoSenha(TTokenUtils::TokenBase64RecuperacaoSenha("r", "c")).Segredo,
        "c");
}

// Whatever is wrong with a token, the reader throws the same business exception with the same
// text, so a caller cannot tell a malformed token from one of the wrong kind.
TEST(TokenUtils, ATokenThatIsNotOursIsNotFound) {
    auto b64 = [](const std::string& s) { return Vantrel::XData::Base64Encode(s); };
    struct Case {
        std::string What, Token;
    };
    // Each entry breaks one expectation. The unpadded text has 14 characters where padded Base64
    // needs a multiple of four, and the array holds the right names but is no object. The 8000
    // letters are valid Base64 by alphabet and length, so they must be refused for their size or
    // content.
    for (const auto& c : std::vector<Case>{
             {"not base64", "%%%"},
             {"unpadded", "eyJJZCI6IjEifQ"},
             {"not JSON", b64("Id=1")},
             {"an array", b64(R"(["Id","Senha","TipoToken"])")},
             {"members out of order", b64(R"({"Senha":"s","Id":"i","TipoToken":"SolicitacaoCadastro"})")},
             {"a member too many", b64(R"({"Id":"i","Senha":"s","TipoToken":"SolicitacaoCadastro","X":1})")},
             {"a number for the id", b64(R"({"Id":1,"Senha":"s","TipoToken":"SolicitacaoCadastro"})")},
             {"the other kind", TTokenUtils::TokenBase64RecuperacaoSenha("i", "s")},
             {"an empty secret", b64(R"({"Id":"i","Senha":"","TipoToken":"SolicitacaoCadastro"})")},
             {"deep nesting", b64(std::string(100, '[') + std::string(100, ']'))},
             {"huge", std::string(8000, 'A')}}) {
        try {
            TTokenUtils::LerTokenSolicitacaoCadastro(c.Token);
            // Reached only when the reader accepts the token; an exception of another type is not
            // caught here and fails the test too.
            ADD_FAILURE() << c.What;
        } catch (const Vantrel::Core::EBusinessException& e) {
            EXPECT_STREQ(e.what(), "Solicitação não encontrada.") << c.What;
        }
    }
    // The same mix-up in the other direction: the recovery reader refuses a registration token
    // with a message of its own.
    try {
        TTokenUtils::LerTokenRecuperacaoSenha(TTokenUtils::TokenBase64SolicitacaoCadastro("i", "s"));
        ADD_FAILURE();
    } catch (const Vantrel::Core::EBusinessException& e) {
        EXPECT_STREQ(e.what(), "Não foi localizada a solicitação de recuperação de senha");
    }
}

TEST(TokenUtils, EveryTokenTheModuleWritesReadsBack) {
    // Control characters take six bytes each in the token: the longest id and secret the writer takes, made
    // of them, still make a link the reader accepts.
    const std::string longest(TTokenUtils::SMaxValor, '\x01');
    // With both values at their longest, the JSON holds 12 × SMaxValor characters of escapes plus
    // the member names, and Base64 adds a third to that. The reader's size limit has to stay above
    // this total, so raising SMaxValor may call for raising that limit.
    for (const auto& [id, segredo] : std::vector<std::pair<std::string, std::string>>{
             {longest, longest},
             {longest, "c"},
             {"i", longest},
             {std::string(TTokenUtils::SMaxValor, 'z'), longest}}) {
        const auto recuperacao =
            TTokenUtils::LerTokenRecuperacaoSenha(TTokenUtils::TokenBase64RecuperacaoSenha(id, segredo));
        EXPECT_EQ(recuperacao.Id, id);
        EXPECT_EQ(recuperacao.Segredo, segredo);
        const auto cadastro = TTokenUtils::LerTokenSolicitacaoCadastro(
            TTokenUtils::TokenBase64SolicitacaoCadastro(id, segredo));
        EXPECT_EQ(cadastro.Id, id);
        EXPECT_EQ(cadastro.Segredo, segredo);
    }
    // A longer value is refused where the token would be made, never written into a link nobody reads.
    const std::string longer(TTokenUtils::SMaxValor + 1, 'a');
    // One character over the limit is enough; the id is tried with one writer and the secret with
    // the other.
    EXPECT_THROW(TTokenUtils::TokenBase64RecuperacaoSenha(longer, "c"), Vantrel::Core::EVantrelCoreException);
    EXPECT_THROW(TTokenUtils::TokenBase64SolicitacaoCadastro("i", longer),
                 Vantrel::Core::EVantrelCoreException);
}

TEST(Notificacao, PlaceholdersAreReplacedEverywhereWhateverTheirCase) {
    struct Case {
        std::string Text, Expected;
    };
    // The cases cover a placeholder inside text, alone, twice in different case, and between
    // two-byte UTF-8 letters that must stay whole. Without its closing braces the text comes back
    // unchanged.
    for (const auto& c : std::vector<Case>{{"a {{USUARIO_EMAIL}} b", "a x@y.z b"},
                                           {"{{usuario_email}}", "x@y.z"},
                                           {"{{Usuario_Email}} e {{USUARIO_EMAIL}}", "x@y.z e x@y.z"},
                                           {"ç{{usuario_EMAIL}}ç", "çx@y.zç"},
                                           {"{{USUARIO_EMAIL", "{{USUARIO_EMAIL"}}) {
        EXPECT_EQ(TNotificacao::Substituir(c.Text, "{{USUARIO_EMAIL}}", "x@y.z"), c.Expected) << c.Text;
    }
}

} // namespace
