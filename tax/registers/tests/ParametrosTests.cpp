// The rules of the municipality parameters form: the checks before the save, the series, the provider's bank
// data, the copy between the controls and the row, the credentials test, and on a database of the current
// version the three images with their digests and the municipality as a service taker.
#include <gtest/gtest.h>
#include <stdexcept>
#include "Common.ValidationUtils.h"
#include "DataService.Parametro.h"
#include "Entidades.Zuv.h"
#include "Vantrel.Persistence.DAO.h"
#include "Zuv.Migrations.Testing.h"
#include "Zuv.Model.Testing.h"
#include "Zuv.Registers.Parametros.h"
#include "Zuv.Registers.Segredos.h"

using namespace Zuv::Registers;
using Platform::Rtl::TDecimal;
using Zuv::Migrations::Testing::Exec;
using Zuv::Migrations::Testing::Scalar;
using TTipo = TTipoAvisoParametro;
using C = TCampoEmpresa;

namespace {

// The starting point of every case: it passes all checks, so a case needs to change only what it
// is about. The next numbers, 11 and 58, are the lowest that the answers in RVerificacoesTeste
// accept, and the environment "0" keeps the credentials test out.
RValoresParametros ValoresValidos() {
    RValoresParametros v;
    v.Cnpj = "11.222.333/0001-81";
    v.Logradouro = "9001";
    v.Bairro = "9001";
    v.Cep = "90000000";
    v.Fone = "(51) 3333-4444";
    v.MultaDiaria = TDecimal::ParseBR("0,33");
    v.MultaTeto = TDecimal::ParseBR("20");
    v.NotaSerie = "1";
    v.CertidaoValidade = TDecimal(90);
    v.CertidaoProxNumero = TDecimal(11);
    v.HabiteProxNumero = TDecimal(58);
    v.AdnAmbiente = "0";
    return v;
}

// The database checks answer as a database whose greatest certificate number is 10 and whose greatest
// occupancy certificate is 57; the credentials test answers as it is told and counts its runs.
struct RVerificacoesTeste {
    bool Credenciais = true;
    int Testes = 0;
    // The credentials callback holds a pointer to this object, which must therefore outlive the
    // returned struct. Both Credenciais and the counter are reached through it, so a change made
    // after this call still takes effect.
    RVerificacoesParametros Verificacoes() {
        RVerificacoesParametros r;
        r.CnpjValido = [](const std::string& d) { return Zof::TDocumentsUtils::IsValidCnpj(d); };
        // Strictly greater than the greatest number issued: 11 passes, 10 does not.
        r.CertidaoProxNumeroValido = [](int n) { return n >= 1 && n > 10; };
        r.HabiteProxNumeroValido = [](int n) { return n >= 1 && n > 57; };
        r.TestarCredenciais = [this] {
            ++Testes;
            return Credenciais;
        };
        return r;
    }
};

} // namespace

// Runs Validar once per case and compares the whole refusal. Cases with two faults also fix the
// order of the checks.
TEST(RegrasParametros, TheChecksStopAtTheFirstFailureWithItsMessageKindAndFocus) {
    struct Case {
        const char* Nome;
        std::function<void(RValoresParametros&, RVerificacoesTeste&)> Mudar;
        const char* Mensagem; // nullptr: accepted
        TTipo Tipo;
        // No value means that no field takes the focus.
        std::optional<TCampoEmpresa> Foco;
    };
    // Limits are tested from both sides where they matter: a ceiling of 0,33 equals the daily
    // charge and passes, 0,32 is refused; validity 1 passes, 0,9 is refused; a secret of 38
    // characters passes, 39 is refused.
    const std::vector<Case> cases{
        {"valid", [](auto&, auto&) {}, nullptr, TTipo::Nenhum, std::nullopt},
        {"cnpj check digits", [](auto& v, auto&) { v.Cnpj = "11.222.333/0001-82"; }, "CNPJ inválido",
         TTipo::Erro, C::Cnpj},
        {"cnpj empty, street missing too",
         [](auto& v, auto&) {
             // Two faults at once: the refusal must be the CNPJ's, because that check comes before
             // the street's.
             v.Cnpj = "";
             v.Logradouro = "";
         },
         "CNPJ inválido", TTipo::Erro, C::Cnpj},
        {"street missing",
         [](auto& v, auto&) {
             // Blanks alone count as missing. The empty district is not reported, since the street
             // is checked first.
             v.Logradouro = "  ";
             v.Bairro = "";
         },
         "O campo \"Logradouro\" é obrigatório!", TTipo::Aviso, C::Logradouro},
        {"street missing, edit disabled",
         [](auto& v, auto&) {
             // A disabled edit cannot take the focus, so the refusal keeps its message but names
             // no field.
             v.Logradouro = "";
             v.LogradouroHabilitado = false;
         },
         "O campo \"Logradouro\" é obrigatório!", TTipo::Aviso, std::nullopt},
        {"district missing", [](auto& v, auto&) { v.Bairro = ""; }, "O campo \"Bairro\" é obrigatório!",
         TTipo::Aviso, C::Bairro},
        {"postal code over its column", [](auto& v, auto&) { v.Cep = "90000-000"; },
         "O CEP deve ter no máximo 8 caracteres!", TTipo::Aviso, C::Cep},
        {"telephone over its column", [](auto& v, auto&) { v.Fone = "(51) 3333-4444 ramal 22"; },
         "O telefone deve ter no máximo 20 caracteres!", TTipo::Aviso, C::Fone},
        {"long complement on the first save",
         [](auto& v, auto&) {
             // The limit of 50 applies only with Insercao set, when the municipality is also
             // entered as a service taker. The next case accepts 100 characters without it.
             v.Insercao = true;
             v.Complemento = std::string(51, 'C');
         },
         "O complemento deve ter no máximo 50 caracteres, pois a prefeitura também é cadastrada como tomador "
         "de "
         "serviço!",
         TTipo::Aviso, C::Complemento},
        {"long complement on a later save", [](auto& v, auto&) { v.Complemento = std::string(100, 'C'); },
         nullptr, TTipo::Nenhum, std::nullopt},
        {"ceiling equal to the daily charge", [](auto& v, auto&) { v.MultaTeto = TDecimal::ParseBR("0,33"); },
         nullptr, TTipo::Nenhum, std::nullopt},
        {"ceiling below the daily charge", [](auto& v, auto&) { v.MultaTeto = TDecimal::ParseBR("0,32"); },
         "O valor do teto da multa deverá ser maior que o valor da multa diária!", TTipo::Informacao,
         C::MultaDiaria},
        {"empty series", [](auto& v, auto&) { v.NotaSerie = " "; },
         "A série da nota fiscal deve ser diferente de \"000\"!", TTipo::Informacao, C::NotaSerie},
        {"series over three digits", [](auto& v, auto&) { v.NotaSerie = "1234"; },
         "A série da nota fiscal deve ter no máximo 3 dígitos!", TTipo::Informacao, C::NotaSerie},
        {"validity 0,9", [](auto& v, auto&) { v.CertidaoValidade = TDecimal::ParseBR("0,9"); },
         "A validade da certidão deve ser maior que zero!", TTipo::Aviso, C::CertidaoValidadeDias},
        {"validity 1", [](auto& v, auto&) { v.CertidaoValidade = TDecimal(1); }, nullptr, TTipo::Nenhum,
         std::nullopt},
        {"certificate number equal to the greatest",
         [](auto& v, auto&) { v.CertidaoProxNumero = TDecimal(10); },
         "O valor do próximo número da certidão negativa não pode ser usado!\rJá existem certidões emitidas "
         "com "
         "uma numeração superior ao informado nos parâmetros.",
         TTipo::Aviso, C::CertidaoProxNumero},
        {"certificate number one greater", [](auto& v, auto&) { v.CertidaoProxNumero = TDecimal(11); },
         nullptr, TTipo::Nenhum, std::nullopt},
        {"occupancy number equal to the greatest", [](auto& v, auto&) { v.HabiteProxNumero = TDecimal(57); },
         "O valor do próximo número do habite-se não pode ser usado!\rJá existem habite-se emitidos com uma "
         "numeração superior ao informado nos parâmetros.",
         TTipo::Aviso, C::HabiteProxNumero},
        {"occupancy number one greater", [](auto& v, auto&) { v.HabiteProxNumero = TDecimal(58); }, nullptr,
         TTipo::Nenhum, std::nullopt},
        {"occupancy number unchanged is not checked",
         [](auto& v, auto&) {
             // 3 would be refused against the greatest number, 57. It passes because the check
             // runs only when the number was changed, so a row that already holds an old number
             // can still be saved.
             v.HabiteProxNumero = TDecimal(3);
             v.HabiteProxNumeroAlterado = false;
         },
         nullptr, TTipo::Nenhum, std::nullopt},
        {"secret too long to keep protected", [](auto& v, auto&) { v.ClientSecret = std::string(39, 's'); },
         "O Client Secret deve ter no máximo 38 caracteres!", TTipo::Aviso, C::AdnApiClientSecret},
        {"secret of the longest protected length",
         [](auto& v, auto&) { v.ClientSecret = std::string(38, 's'); }, nullptr, TTipo::Nenhum, std::nullopt},
        {"integration on, credentials refused",
         [](auto& v, auto& t) {
             // The refusal has an empty message and the kind Nenhum, yet it is a refusal: a caller
             // must test whether a value was returned, not whether there is text to show.
             v.AdnAmbiente = "1";
             t.Credenciais = false;
         },
         "", TTipo::Nenhum, C::AdnApiClientId},
        {"integration on, credentials valid", [](auto& v, auto&) { v.AdnAmbiente = "2"; }, nullptr,
         TTipo::Nenhum, std::nullopt},
    };
    for (const auto& c : cases) {
        // New values and new answers for each case, because Validar writes to the values it
        // receives and the answers count their runs.
        RValoresParametros v = ValoresValidos();
        RVerificacoesTeste t;
        c.Mudar(v, t);
        const auto recusa = TRegrasParametros::Validar(v, t.Verificacoes());
        if (!c.Mensagem) {
            // The message after the macro is evaluated only when the check fails, that is, when
            // there is a refusal, so the dereference never meets an empty optional.
            EXPECT_FALSE(recusa.has_value()) << c.Nome << ": " << recusa->Mensagem;
            continue;
        }
        ASSERT_TRUE(recusa.has_value()) << c.Nome;
        EXPECT_EQ(recusa->Mensagem, c.Mensagem) << c.Nome;
        EXPECT_EQ(recusa->Tipo, c.Tipo) << c.Nome;
        EXPECT_EQ(recusa->Foco, c.Foco) << c.Nome;
    }
}

// Covers the two effects of Validar beyond its result: the series rewritten in the caller's
// values, and the call to the credentials test.
TEST(RegrasParametros, TheSeriesIsPaddedByTheCheckAndTheCredentialsAreTestedOnlyWhenTheIntegrationIsOn) {
    RValoresParametros v = ValoresValidos();
    RVerificacoesTeste t;
    ASSERT_FALSE(TRegrasParametros::Validar(v, t.Verificacoes()));
    // Validar takes the values by reference and leaves "1" as "001", so what is stored afterwards
    // is the padded text. The second call below starts from "001" and must accept it unchanged.
    EXPECT_EQ(v.NotaSerie, "001");
    EXPECT_EQ(t.Testes, 0);
    v.AdnAmbiente = "1";
    ASSERT_FALSE(TRegrasParametros::Validar(v, t.Verificacoes()));
    EXPECT_EQ(t.Testes, 1);
    // A failure before the last step never reaches the web API.
    v.Bairro = "";
    // The empty district is refused before the credentials step, so the counter stays at 1
    // although the integration is still on.
    ASSERT_TRUE(TRegrasParametros::Validar(v, t.Verificacoes()));
    EXPECT_EQ(t.Testes, 1);

    // Blanks are trimmed and zeros added on the left up to three digits. An empty text becomes
    // "000", the very series that Validar refuses, and a longer text is returned uncut so that the
    // length check can refuse it.
    for (const auto& [typed, shown] : std::vector<std::pair<std::string, std::string>>{
             {"7", "007"}, {"", "000"}, {" 12 ", "012"}, {"123", "123"}, {"1234", "1234"}})
        EXPECT_EQ(TRegrasParametros::SerieNota(typed), shown) << typed;
}

// Two "S"/"N" flags share one stored text: "NF", "OP", both joined by "|", or nothing.
TEST(RegrasParametros, ProviderBankDataIsEncodedAndDecoded) {
    struct Case {
        const char *Nf, *Op, *Armazenado;
    };
    // The last row has both flags empty: they are stored like "N" and read back as "N", so an
    // empty flag does not survive the round trip.
    for (const auto& c : std::vector<Case>{
             {"N", "N", ""}, {"S", "N", "NF"}, {"N", "S", "OP"}, {"S", "S", "NF|OP"}, {"", "", ""}}) {
        EXPECT_EQ(TRegrasParametros::ExibirBancoPrestador(c.Nf, c.Op), c.Armazenado) << c.Nf << c.Op;
        // The conversion to std::string makes this a comparison of text; comparing the two
        // pointers would not be one.
        EXPECT_EQ(TRegrasParametros::ExibirBancoNaNota(c.Armazenado), std::string(c.Nf) == "S" ? "S" : "N");
        EXPECT_EQ(TRegrasParametros::ExibirBancoNaOp(c.Armazenado), std::string(c.Op) == "S" ? "S" : "N");
    }
    // Text that is empty or not a number gives 0, the same as "0", with which Validar leaves the
    // credentials untested.
    for (const auto& [texto, numero] :
         std::vector<std::pair<std::string, int>>{{"0", 0}, {"1", 1}, {"2", 2}, {"", 0}, {"x", 0}})
        EXPECT_EQ(TRegrasParametros::AmbienteAdn(texto), numero) << texto;
}

// Follows one row through both directions of the copy: an empty row to the controls, the controls
// to the row, and the row back to the controls.
TEST(RegrasParametros, TheRowAndTheControlsCopyEachOtherAndNullsShowAsEmptyBoxes) {
    // Must be installed before PreencherObjeto, which protects the client secret and would be
    // refused without a key. The provider is asked at every use, so it stays in place until the
    // last read.
    TProtecaoSegredo::SetChaveProvider(
        [] { return std::string("MDEyMzQ1Njc4OWFiY2RlZjAxMjM0NTY3ODlhYmNkZWY="); });
    Zuv::Model::TParametro linha;
    // Null columns must give an entry with empty text; at() would throw if the field were left out
    // of the map.
    TCamposParametros vazios = TRegrasParametros::PreencherCampos(linha);
    for (const TCampoEmpresa campo : {C::Slogan, C::ImprimirOp, C::PrefeitoNome, C::PrefeitoCargo,
                                      C::SecretarioNome, C::SecretarioCargo, C::Tll, C::MultaDiaria})
        EXPECT_EQ(vazios.at(campo), "") << static_cast<int>(campo);
    // The bank flags are the exception to the empty boxes: a null column reads as "N" in both.
    EXPECT_EQ(vazios.at(C::ExibirNaNf), "N");
    EXPECT_EQ(vazios.at(C::ExibirCarimboNaOp), "N");

    // Starts from the defaults, so fields not set below still have values: the daily charge 0,33,
    // the ceiling 20 and the "S" of ExibirNaOp that the later checks expect.
    TCamposParametros c = TRegrasParametros::Padroes();
    c[C::Cnpj] = "11.222.333/0001-81";
    c[C::Empresa] = "PREFEITURA MUNICIPAL";
    c[C::Slogan] = "";
    c[C::Numero] = "  ";
    c[C::Complemento] = "SALA 2";
    c[C::Tll] = "12";
    c[C::Iss] = "";
    c[C::NotaSerie] = "7";
    c[C::ExibirNaNf] = "N";
    c[C::ExibirCarimboNaOp] = "";
    c[C::CertidaoValidadeDias] = "30,9";
    c[C::AdnApiAmbiente] = "2";
    c[C::AdnApiClientSecret] = "segredo";
    c[C::HabiteTexto1] = "linha 1\nlinha 2";
    // The row takes converted values, not the texts of the controls; the checks below follow each
    // conversion.
    TRegrasParametros::PreencherObjeto(c, linha);
    // Only the digits of the punctuated CNPJ are kept.
    EXPECT_EQ(linha.Cnpj(), "11222333000181");
    // Empty text is handled field by field: an empty slogan is stored as an empty value, while a
    // blank address number becomes null.
    ASSERT_TRUE(linha.SloganPrefeito().HasValue());
    EXPECT_EQ(linha.SloganPrefeito().Value(), "");
    EXPECT_FALSE(linha.EnderecoNumero().HasValue());
    EXPECT_EQ(linha.EnderecoComplemento().Value(), "SALA 2");
    EXPECT_EQ(linha.IdReceitaTll().Value(), 12);
    // An emptied revenue code is stored as null, not as 0.
    EXPECT_FALSE(linha.IdReceitaIss().HasValue());
    EXPECT_EQ(linha.NotaSerie(), "007");
    // ExibirNaNf is "N" and ExibirNaOp keeps its default "S", hence "OP".
    EXPECT_EQ(linha.ExibirBancoPrestador().Value(), "OP");
    // The empty flag set above is stored as "N".
    EXPECT_EQ(linha.ExibirCarimboOpNota(), "N");
    // "30,9" days become 30: the fraction is cut, not rounded.
    EXPECT_EQ(linha.CertidaoValidade(), 30);
    EXPECT_EQ(linha.MultaDiaria().Value(), TDecimal::ParseBR("0,33"));
    EXPECT_EQ(linha.NfseAdnApiAmbiente(), 2);
    // Only the form of the stored secret is checked here. That it can be read back is shown below,
    // where PreencherCampos returns the plain text under the same key.
    EXPECT_TRUE(TProtecaoSegredo::IsProtected(linha.NfseAdnApiClientSecret()));
    EXPECT_FALSE(linha.UsaCalendario().HasValue());

    const TCamposParametros lidos = TRegrasParametros::PreencherCampos(linha);
    EXPECT_EQ(lidos.at(C::AdnApiClientSecret), "segredo");
    EXPECT_EQ(lidos.at(C::HabiteTexto1), "linha 1\nlinha 2");
    EXPECT_EQ(lidos.at(C::ExibirNaNf), "N");
    EXPECT_EQ(lidos.at(C::ExibirNaOp), "S");
    // The ceiling is shown with two decimals whatever was typed.
    EXPECT_EQ(lidos.at(C::MultaTeto), "20,00");
    // A secret written before protection existed reads as it stands.
    linha.SetNfseAdnApiClientSecret("antigo");
    EXPECT_EQ(TRegrasParametros::PreencherCampos(linha).at(C::AdnApiClientSecret), "antigo");
    // The provider is shared by the whole process, so it is removed here and later tests start
    // without a key.
    TProtecaoSegredo::SetChaveProvider({});
}

// Testar receives the profile query and the switch of the edits as functions, so every outcome can
// be produced without the web API.
TEST(CredenciaisAdn, TheTestComparesTheProfilesCnpjDigitsAndReEnablesTheEditsInEveryCase) {
    struct Case {
        const char *Nome, *Id, *Segredo, *Cnpj;
        // Takes the client ID and the secret and returns the CNPJ found in the profile, or throws
        // when the query fails.
        std::function<std::string(const std::string&, const std::string&)> Perfil;
        bool Valido;
        const char* Mensagem;
        TTipo Tipo;
        std::optional<TCampoEmpresa> Foco;
        // Whether the profile query is expected to be reached; a blank ID or secret must be
        // refused before it.
        bool Chamou;
    };
    auto cnpj = [](const char* ACnpj) {
        return [ACnpj](const std::string&, const std::string&) { return std::string(ACnpj); };
    };
    // Puts the secret into the error text on purpose, to prove that Testar masks it before showing
    // the message.
    auto falha = [](const std::string&, const std::string& ASegredo) -> std::string {
        throw std::runtime_error("401 invalid_client for s3cr3t-" + ASegredo);
    };
    // With the secret "*" the replacement "***" contains the secret itself, so a masking that
    // searched again from its own insertion would not end. The expected text has three stars
    // whatever the length of the secret, so the length is not shown either.
    const std::vector<Case> cases{
        {"blank id", " ", "x", "11222333000181", cnpj("11222333000181"), false, "Informe o Client ID.",
         TTipo::Aviso, C::AdnApiClientId, false},
        {"blank secret", "id", "  ", "11222333000181", cnpj("11222333000181"), false,
         "Informe o Client Secret.", TTipo::Aviso, C::AdnApiClientSecret, false},
        {"punctuated cnpj matches", "id", "x", "11.222.333/0001-81", cnpj("11222333000181"), true, "",
         TTipo::Nenhum, std::nullopt, true},
        {"another cnpj", "id", "x", "11222333000181", cnpj("99888777000166"), false,
         "Falha na autenticação.\r\nAs credenciais informadas não pertecem ao CNPJ dessa prefeitura.",
         TTipo::Aviso, C::AdnApiClientId, true},
        {"no cnpj in the profile", "id", "x", "11222333000181", cnpj(""), false,
         "Erro ao testar as credenciais.\r\nO perfil da prefeitura não informa o CNPJ.", TTipo::Erro,
         std::nullopt, true},
        {"refused, the secret never shown", "id", "abc", "11222333000181", falha, false,
         "Erro ao testar as credenciais.\r\n401 invalid_client for s3cr3t-***", TTipo::Erro, std::nullopt,
         true},
        {"a secret of stars", "id", "*", "11222333000181", falha, false,
         "Erro ao testar as credenciais.\r\n401 invalid_client for s3cr3t-***", TTipo::Erro, std::nullopt,
         true},
    };
    for (const auto& c : cases) {
        // Records each call in order, so both the number of calls and their sequence are compared.
        std::vector<bool> habilitar;
        const auto r = TTesteCredenciaisAdn::Testar(c.Id, c.Segredo, c.Cnpj, c.Perfil,
                                                    [&](bool A) { habilitar.push_back(A); });
        EXPECT_EQ(r.Valido, c.Valido) << c.Nome;
        EXPECT_EQ(r.Aviso.Mensagem, c.Mensagem) << c.Nome;
        EXPECT_EQ(r.Aviso.Tipo, c.Tipo) << c.Nome;
        EXPECT_EQ(r.Aviso.Foco, c.Foco) << c.Nome;
        // When the query runs, the edits are disabled before it and enabled after it, also when it
        // throws. When a blank field is refused first, they are not touched at all.
        const std::vector<bool> esperado = c.Chamou ? std::vector<bool>{false, true} : std::vector<bool>();
        EXPECT_EQ(habilitar, esperado) << c.Nome;
    }
}

namespace {

// Gives each test its own migrated database and the ID of the parameters row that the migrations
// leave in it.
class TParametrosImagens : public ::testing::Test {
protected:
    // The order of these members matters: Conexao is opened from Db, so it must be declared after
    // it. Members are destroyed in reverse, which releases this reference to the connection before
    // the database goes.
    Zuv::Migrations::Testing::TMigratedDatabase Db{58};
    std::shared_ptr<Platform::Orm::TMappingExplorer> Explorer = Zuv::Model::Testing::ModelExplorer();
    std::shared_ptr<Platform::Db::IDBConnection> Conexao = Db.Connect();
    std::string Id;

    void SetUp() override {
        Id = Scalar(*Conexao, "select first 1 id from tb_parametros").AsString();
        // Without a row there is nothing to update. A fatal failure in SetUp keeps the test body
        // from running with an empty ID.
        ASSERT_FALSE(Id.empty());
    }
    // Each call gives a new DAO over the same connection, so what a test reads back does not come
    // from the objects of the DAO that wrote it.
    std::shared_ptr<Vantrel::Persistence::TGenericDAO<>> Dao() {
        return std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, Conexao, Explorer);
    }
};

} // namespace

// Each image and its digest are written together: both present, or both null.
TEST_F(TParametrosImagens, ImagesAreStoredWithTheirDigestsAndAnEmptyBoxStoresNull) {
    // The zero byte in the middle and the 0xFF bytes show whether the image is handled as binary
    // data; a path that treated it as text could cut or change it.
    const Platform::Rtl::TBytes logo{0xFF, 0xD8, 0xFF, 0xE0, 'a', 'b', 'c', 0x00, 0xFF, 0xD9};
    const Platform::Rtl::TBytes assinatura{0xFF, 0xD8, 'x', 0xFF, 0xD9};
    // Logomarca2 is left without a value on purpose, to be checked as null below.
    RImagensParametro imagens;
    imagens.Logomarca1 = logo;
    imagens.AssinaturaNota = assinatura;
    TImagensParametro::Gravar(*Dao(), Id, imagens);

    // Compared with Digest itself, which shows only that the column agrees with the function; the
    // fixed value below ties the function to a known result.
    EXPECT_EQ(Scalar(*Conexao, "select logomarca1_hash from tb_parametros").AsString(),
              TImagensParametro::Digest(logo));
    const Platform::Rtl::TBytes abc{'a', 'b', 'c'};
    // The well-known MD5 of "abc", in lower-case hexadecimal. Another algorithm or upper-case
    // letters would no longer match the digests already stored.
    EXPECT_EQ(TImagensParametro::Digest(abc), "900150983cd24fb0d6963f7d28e17f72");
    // The query demands both nulls in the same row, so an image cleared with its digest left
    // behind would give 0.
    EXPECT_EQ(
        Scalar(*Conexao,
               "select count(*) from tb_parametros where logomarca2 is null and logomarca2_hash is null")
            .AsInteger(),
        1);
    const RImagensParametro lidas = TImagensParametro::Carregar(*Dao(), Id);
    // Fatal, because the next line reads the optional's value.
    ASSERT_TRUE(lidas.Logomarca1.has_value());
    EXPECT_EQ(*lidas.Logomarca1, logo);
    EXPECT_FALSE(lidas.Logomarca2.has_value());
    EXPECT_EQ(*lidas.AssinaturaNota, assinatura);

    // Saving again what was read stores the same bytes and digests; a cleared box stores null.
    RImagensParametro novamente = lidas;
    // Clearing the optional is how an emptied box reaches Gravar. It means "store null", not
    // "leave the stored image alone".
    novamente.AssinaturaNota.reset();
    TImagensParametro::Gravar(*Dao(), Id, novamente);
    // Read again from the database, so an image that changes a little on each save would be
    // noticed.
    EXPECT_EQ(*TImagensParametro::Carregar(*Dao(), Id).Logomarca1, logo);
    EXPECT_EQ(Scalar(*Conexao, "select logomarca1_hash from tb_parametros").AsString(),
              TImagensParametro::Digest(logo));
    // The signature was stored by the first save, so this proves that the second one overwrote it
    // with null, digest included.
    EXPECT_EQ(Scalar(*Conexao, "select count(*) from tb_parametros where assinatura_nota_img is null and "
                               "assinatura_nota_img_hash is null")
                  .AsInteger(),
              1);
    // Null comes back as an optional without a value, not as an empty image.
    EXPECT_FALSE(TImagensParametro::Carregar(*Dao(), Id).AssinaturaNota.has_value());
}
