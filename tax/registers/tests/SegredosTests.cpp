// The protection of stored secrets: round trip, plain values read as stored, refusals and damaged values.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "Zuv.Registers.Segredos.h"

using namespace Zuv::Registers;

namespace {

// Protects and reveals secrets through TProtecaoSegredo under different installed keys and
// compares the texts and error messages. The key comes from a provider function held by the class,
// so each test that needs one installs it before the first call and clears it at the end. Protect
// ties its result to both the key and the column name, and Reveal needs the same two to give the
// secret back. A text without the exact prefix is taken as a plain value and skips the key
// altogether.
constexpr const char* Coluna = "NFSE_ADN_API_CLIENT_SECRET";
// Two installations' keys: Base64 of 32 bytes each.
constexpr const char* ChaveA = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";
constexpr const char* ChaveB = "HxkaGxwdHh8QERITFBUWFwgJCgsMDQ4PAAECAwQFBgc=";

// Installs a key for one test and removes it afterwards.
struct TComChave {
    // The lambda captures the key by value, because the provider is called after this constructor
    // has returned.
    explicit TComChave(std::string AChave) {
        TProtecaoSegredo::SetChaveProvider([AChave] { return AChave; });
    }
    // Clears the provider and does not bring back an earlier one, so two of these objects should
    // not overlap.
    ~TComChave() { TProtecaoSegredo::SetChaveProvider({}); }
};

// Returns the message of a refusal, or "" when the call succeeds. Other exception types pass
// through and fail the test.
std::string Erro(const std::function<void()>& AChamada) {
    try {
        AChamada();
    } catch (const ESegredoProtegido& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(Segredos, RoundTripFitsTheColumn) {
    TComChave chave(ChaveA);
    // Of 80 characters the prefix takes 7. The other 73 hold 18 Base64 groups of four, which is 54
    // bytes: 38 for the secret and 16 more.
    EXPECT_EQ(TProtecaoSegredo::MaxPlainLength(80), 38u);
    // The samples cover one byte, multi-byte letters, the full 38 bytes and an embedded zero,
    // whose explicit length of 3 keeps it from ending the string.
    for (const std::string& segredo : std::vector<std::string>{
             "s", "cliente-secreto-123", "çãé€ segredo", std::string(38, 'x'), std::string("a\0b", 3)}) {
        const std::string protegido = TProtecaoSegredo::Protect(segredo, Coluna, 80);
        EXPECT_TRUE(protegido.rfind("enc:v1:", 0) == 0) << protegido;
        EXPECT_LE(protegido.size(), 80u);
        EXPECT_EQ(protegido.find(segredo), std::string::npos);
        EXPECT_TRUE(TProtecaoSegredo::IsProtected(protegido));
        EXPECT_EQ(TProtecaoSegredo::Reveal(protegido, Coluna), segredo);
    }
    // An empty secret stays empty and gets no prefix.
    EXPECT_EQ(TProtecaoSegredo::Protect("", Coluna, 80), "");
    EXPECT_EQ(TProtecaoSegredo::Reveal("", Coluna), "");
}

// The prefix has to match exactly: capitals, another version, a leading space or a lacking final
// colon all make the value plain.
TEST(Segredos, PlainStoredValueReadsAsItStands) {
    // No key is needed for a value stored before protection existed.
    for (const char* valor : {"segredo-antigo", "ENC:v1:abc", "enc:v2:abc", " enc:v1:abc", "enc:v1"})
        EXPECT_EQ(TProtecaoSegredo::Reveal(valor, Coluna), valor);
}

// The limit counts bytes: twenty x and eleven ç are 31 characters but 42 bytes, over the 38
// allowed.
TEST(Segredos, TooLongIsRefusedNeverCut) {
    TComChave chave(ChaveA);
    EXPECT_EQ(
        Erro([] { TProtecaoSegredo::Protect(std::string(39, 'x'), Coluna, 80); }),
        "O segredo informado para NFSE_ADN_API_CLIENT_SECRET é longo demais para ser guardado protegido: 39 "
        "bytes, o máximo é 38.");
    // Accented letters take two bytes each.
    EXPECT_NE(Erro([] { TProtecaoSegredo::Protect(std::string(20, 'x') + "ççççççççççç", Coluna, 80); }), "");
    // One byte of secret plus 16 more needs 24 Base64 characters, and with the prefix 31, one more
    // than this column has.
    EXPECT_NE(Erro([] { TProtecaoSegredo::Protect("x", Coluna, 30); }), "");
}

TEST(Segredos, DamagedValueRaisesNamingTheColumn) {
    TComChave chave(ChaveA);
    const std::string protegido = TProtecaoSegredo::Protect("cliente-secreto-123", Coluna, 80);
    std::string trocado = protegido;
    // Index 10 lies beyond the seven characters of the prefix. Choosing between A and B guarantees
    // a change that is still valid Base64.
    trocado[10] = trocado[10] == 'A' ? 'B' : 'A';
    struct Case {
        const char* nome;
        std::string valor;
        std::string coluna;
        const char* trecho;
    };
    // Values that cannot be decoded or are too short report damage; well-formed ones that do not
    // match the key or column report that they cannot be read. The empty excerpt of "cut" matches
    // any message, so that case checks the column name and the absence of the secret.
    for (const auto& c :
         std::vector<Case>{{"not Base64", "enc:v1:@@@@", Coluna, "está danificado"},
                           {"cut", protegido.substr(0, protegido.size() - 4), Coluna, ""},
                           {"only the prefix", "enc:v1:", Coluna, "está danificado"},
                           {"shorter than the tag", "enc:v1:QUJD", Coluna, "está danificado"},
                           {"byte changed", trocado, Coluna, "não pôde ser lido"},
                           {"other column", protegido, "NFSE_ADN_API_CLIENT_ID", "não pôde ser lido"}}) {
        const std::string erro = Erro([&] { TProtecaoSegredo::Reveal(c.valor, c.coluna); });
        EXPECT_NE(erro.find(c.coluna), std::string::npos) << c.nome << ": " << erro;
        EXPECT_NE(erro.find(c.trecho), std::string::npos) << c.nome << ": " << erro;
        EXPECT_EQ(erro.find("cliente-secreto"), std::string::npos) << c.nome;
    }
}

TEST(Segredos, AnotherInstallationsKeyCannotReadIt) {
    std::string protegido;
    {
        // The inner scope removes key A before key B is installed, while protegido lives on
        // outside it.
        TComChave chave(ChaveA);
        protegido = TProtecaoSegredo::Protect("cliente-secreto-123", Coluna, 80);
        // The same secret, key and column give the same text each time.
        EXPECT_EQ(protegido, TProtecaoSegredo::Protect("cliente-secreto-123", Coluna, 80));
    }
    TComChave outra(ChaveB);
    EXPECT_NE(Erro([&] { TProtecaoSegredo::Reveal(protegido, Coluna); }).find("outra chave"),
              std::string::npos);
    EXPECT_NE(TProtecaoSegredo::Protect("cliente-secreto-123", Coluna, 80), protegido);
}

TEST(Segredos, MissingOrInvalidKeyIsAClearError) {
    // Cleared explicitly, so this case does not depend on what ran before it.
    TProtecaoSegredo::SetChaveProvider({});
    EXPECT_NE(Erro([] { TProtecaoSegredo::Protect("x", Coluna, 80); }).find("não foi configurada"),
              std::string::npos);
    // A provider that returns an unusable key gives a different message from having no provider.
    for (const char* chave : {"", "curta", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg==", "não é base64"}) {
        TComChave invalida(chave);
        EXPECT_NE(Erro([] { TProtecaoSegredo::Protect("x", Coluna, 80); }).find("é inválida"),
                  std::string::npos)
            << chave;
        // The value carries the prefix, so Reveal needs the key and reports it before saying
        // anything about the value.
        EXPECT_NE(Erro([] {
                      TProtecaoSegredo::Reveal("enc:v1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", Coluna);
                  }).find("é inválida"),
                  std::string::npos)
            << chave;
    }
    // A provider that fails passes its own error on.
    TProtecaoSegredo::SetChaveProvider(
        []() -> std::string { throw std::runtime_error("sem instalacao.ini"); });
    EXPECT_THROW(TProtecaoSegredo::Protect("x", Coluna, 80), std::runtime_error);
    // The provider was set without TComChave, so nothing else would remove it before the next
    // test.
    TProtecaoSegredo::SetChaveProvider({});
}
