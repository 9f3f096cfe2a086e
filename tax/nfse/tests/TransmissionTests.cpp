// The invoice's national transmission and cancellation event, end to end: invoices of a version-58 database
// sent through the NFS-e web API facade to the local double, the user's messages recorded by the headless
// dialog form, and the invoice's transmission columns read back from the database after each attempt.
#include <gtest/gtest.h>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <typeindex>
#include <vector>
#include "DataService.NotaFiscal.h"
#include "DataService.Parametro.h"
#include "Entidades.Zuv.h"
#include "Platform.Di.ClassRegistry.h"
#include "Platform.Orm.Mapping.h"
#include "RestService.VantrelApi.h"
#include "Vantrel.Persistence.DAO.h"
#include "VantrelApiDtos.h"
#include "Vantrel.Utils.Dialog.h"
#include "VantrelApiSettings.h"
#include "Zuv.Migrations.Testing.h"
#include "Zuv.Model.Testing.h"
#include "Zuv.Nfse.Api.Exemplos.h"
#include "Zuv.Nfse.Api.Testing.h"
#include "Zuv.Nfse.Registration.h"
#include "Zof2.Crypto.OpenSSL.h"

using namespace Zuv::Model;
using Platform::Rtl::TValue;
using Vantrel::Core::THeadlessDialogForm;
using Vantrel::Persistence::TGenericDAO;
using Zuv::Migrations::Testing::Exec;
using Zuv::Migrations::Testing::Scalar;
using Zuv::Migrations::Testing::TMigratedDatabase;
using Zuv::Nfse::TNotaFiscalService;
using Zuv::Nfse::Api::Testing::TCannedAnswer;
using Zuv::Nfse::Api::Testing::TNfseApiDouble;
using Zuv::Nfse::Api::Testing::TNfseOutcome;
using Zuv::Nfse::Api::Testing::TRecordedRequest;
namespace Api = Zuv::Nfse::Api;
namespace Exemplo = Zuv::Nfse::Api::Testing::Exemplo;

namespace {

// Expected when the answer is neither a success, a recognised rejection nor still processing: an
// issued invoice whose sharing is "pending", a status word the service does not recognise, or a
// body that is no submission record.
const std::string Espera = "Nota transmitida ao ADN e aguardando processamento.";
// Expected for the status "processing" whatever its letter case, in manual and automatic mode
// alike, under the title "Informação" and not "Atenção".
const std::string Processando =
    "Nota enviada para processamento.\r\nO ADN irá concluir o processamento em instantes.";
// Expected when the environment is switched on but the client id or the secret is empty. With
// environment 0 the same calls fail silently.
const std::string Configuracao = "Integração com o ADN não configurada.\r\nInforme o Client ID e o Client "
                                 "Secret nas configurações da empresa.";
// Goes with refused credentials, whether the token service or the API refuses them. Other refusals
// show the technical details in its place.
const std::string ConferirCredenciais =
    "Confira o Client ID e o Client Secret em \"Parâmetros da Empresa\", aba "
    "\"Integração NFS-e Nacional\".";
// What a failed attempt tells of an entered invoice: it goes out again with its issue, as the list transmits
// only issued invoices by hand.
const std::string LancadaMantida =
    "A nota continua LANÇADA e será transmitida novamente ao ser emitida outra vez em \"Emitir Nota\".";
// The title the program itself gives to the code E1262. The double answers with a different raw
// text, so finding this title in the box shows that it was looked up by code and not copied from
// the answer.
const std::string TituloE1262 =
    "CNPJ não autorizado a compartilhar DF-e de outro município conveniado ao Sistema Nacional NFS-e";

// The invoice's transmission columns as the database holds them (an empty text for NULL).
struct TColunas {
    std::string Id, ExternalId, Status, AdnStatus, ChaveAcesso, LastError;
    // Colunas gives -1 here for a NULL column, so a counter lost to NULL is not mistaken for zero
    // attempts.
    int Attempts = 0;
    // The texts above turn NULL into an empty string; these flags keep the difference for the
    // columns where a test has to know that nothing was stored.
    bool HasLastAttempt = false, HasLastError = false;
};

// Fixture that gives each test its own migrated database, API double and dialog recorder, and
// plugs them into the process-wide hooks the service uses. Tests change the situation through
// Agora, ApiUrl, Parametros and Definir, run a service from Servico, then compare the recorded
// boxes and requests and the stored columns. The member order matters: ApiUrl is initialised from
// Double, so it has to be declared after it.
class Transmissao : public ::testing::Test {
protected:
    TMigratedDatabase Db{58};
    std::shared_ptr<Platform::Orm::TMappingExplorer> Explorer = Zuv::Model::Testing::ModelExplorer();
    TNfseApiDouble Double;
    std::shared_ptr<THeadlessDialogForm> Dialogos = std::make_shared<THeadlessDialogForm>();
    // Read by the settings provider whenever it is called, so a test can redirect the API in the
    // middle of its run, for example to a closed port and back, without installing a new provider.
    std::string ApiUrl = Double.ApiBaseUrl(false);
    // A fixed clock, so that a request body can be compared whole with the stored example. The
    // clock hook reads this member at the time of the call, so a new value takes effect at once.
    Platform::Rtl::TDateTime Agora = Platform::Rtl::EncodeDateTime(2026, 3, 10, 14, 35, 20, 0);
    // Raised before use, so the first invoice of a test has the id 101 and the external id
    // "ext-101".
    int ProximaNota = 100;

    // Installs the hooks before the municipality's credentials are written, so that by the time a
    // test body starts no setting, clock or token of an earlier test is in use.
    void SetUp() override {
        // FZona stays empty when the variable was not set, which tells TearDown to remove the
        // variable and not to set it to an empty text.
        if (const char* tz = std::getenv("TZ"))
            FZona = tz;
        // POSIX notation: a zone named "-03", three hours behind UTC, with no daylight saving. It
        // needs no time zone files, so local times come out the same on any machine. The C library
        // takes up the new value with tzset.
        setenv("TZ", "<-03>3", 1);
        tzset();
        Zof::RegisterOpenSSLCryptoEngine(); // new external ids are random
        Vantrel::Core::TDialogUtils::SetDialogForm(Dialogos);
        // The lambda holds the fixture's pointer and builds the settings anew on each call, which
        // is what makes a later change of ApiUrl visible.
        Api::SetVantrelApiSettingsProvider([this] {
            return Api::TVantrelApiSettings{ApiUrl, Double.AuthBaseUrl(false), "ZUV12D", "1.46.5"};
        });
        Api::TVantrelApi::SetRelogio([this] { return Agora; });
        // The token cache outlives a fixture. A token left by an earlier test would spare the
        // token request and hide a refusal of the credentials.
        Api::ClearCachedAccessToken();
        Cadastros();
        Parametros(2, TNfseApiDouble::DefaultClientId, TNfseApiDouble::DefaultClientSecret);
    }
    // The provider and the clock hold a pointer to this fixture, so they have to be taken out
    // before it is destroyed; a later call would otherwise reach a dead object. The cached token
    // goes too, as the double that issued it ends with the test.
    void TearDown() override {
        Vantrel::Core::TDialogUtils::SetDialogForm(nullptr);
        Api::SetVantrelApiSettingsProvider({});
        Api::TVantrelApi::SetRelogio({});
        Api::ClearCachedAccessToken();
        if (FZona)
            setenv("TZ", FZona->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    Platform::Db::IDBConnection& Sql() { return *Db.Connection(); }

    // The example's provider of Curitiba, taker of Londrina and construction service of item 07.02.
    void Cadastros() {
        // Rows go in from the referenced to the referring: cities, then streets and
        // neighbourhoods, then the service, then the provider and the taker. Id 10 stands for the
        // Curitiba side and id 11 for the Londrina side; the taker itself has id 10 but points to
        // street and neighbourhood 11.
        Exec(Sql(), "INSERT INTO TC_CIDADE (ID_CIDADE, CODIGO, DESCRICAO, UF) VALUES (10, '4106902', "
                    "'CURITIBA', 'PR')");
        Exec(Sql(), "INSERT INTO TC_CIDADE (ID_CIDADE, CODIGO, DESCRICAO, UF) VALUES (11, '4113700', "
                    "'LONDRINA', 'PR')");
        Exec(Sql(), "INSERT INTO TB_LOGRADOURO (ID_LOGRADOURO, DESCRICAO, ID_LOGRADOURO_TIPO, ID_CIDADE) "
                    "VALUES (10, 'Rua XV de Novembro', 1, 10)");
        // The accented name is bound as a parameter, which keeps the statement text plain ASCII.
        // The other accented names below are passed the same way.
        Exec(Sql(),
             "INSERT INTO TB_LOGRADOURO (ID_LOGRADOURO, DESCRICAO, ID_LOGRADOURO_TIPO, ID_CIDADE) "
             "VALUES (11, :D, 1, 11)",
             {TValue(std::string("Avenida Higienópolis"))});
        Exec(Sql(), "INSERT INTO TB_BAIRRO (ID_BAIRRO, DESCRICAO, ID_CIDADE) VALUES (10, 'Centro', 10)");
        Exec(Sql(), "INSERT INTO TB_BAIRRO (ID_BAIRRO, DESCRICAO, ID_CIDADE) VALUES (11, 'Centro', 11)");
        // An UPDATE, because the migrated database already holds the item; the example's wording
        // replaces its description so that the posted body can match the example.
        Exec(Sql(), "UPDATE TI_LCP116 SET DESCRICAO = :D WHERE CODIGO = '07.02'",
             {TValue(std::string(Exemplo::DescricaoItem))});
        Exec(Sql(),
             "INSERT INTO TB_SERVICO (ID_SERVICO, CODIGO_SERVICO, DESCRICAO, ISS_ALIQUOTA, INSS_COBRANCA, "
             "TAXA_COBRANCA, REDUCAO_BASE_CALCULO) VALUES (10, '07.02', :D, 5, 'N', 'N', 0)",
             {TValue(std::string("Obras de construção civil"))});
        // The provider starts outside the Simples Nacional. The test of invalid data switches that
        // flag and the company size to make the invoice's data inconsistent.
        Exec(
            Sql(),
            "INSERT INTO TB_CONTRIBUINTE (ID_CONTRIBUINTE, STATUS, TIPO, CPF_CNPJ, REGIME_TRIBUTACAO, NOME, "
            "NOME_FANTASIA, INSCRICAO_MUNICIPAL, SIMPLES_NACIONAL, CEP, ENDERECO_NUMERO, ID_LOGRADOURO, "
            "ID_BAIRRO, ID_SERVICO, REGIME_ESPECIAL_TRIBUTACAO) VALUES (10, '02', 'J', '11222333000181', 1, "
            "'Construtora Exemplo Ltda', 'Exemplo Obras', '123456', 'N', '80020310', '1000', 10, 10, 10, 0)");
        Exec(Sql(),
             "INSERT INTO TB_TOMADOR (ID_TOMADOR, TIPO, NOME, ENDERECO_NUMERO, CEP, CPF_CNPJ, ORGAO_PUBLICO, "
             "ID_LOGRADOURO, ID_BAIRRO) VALUES (10, 'J', :N, '500', '86010000', '11444777000161', 'N', 11, "
             "11)",
             {TValue(std::string("Comércio de Materiais Tomador S.A."))});
    }

    // The municipality's environment and credentials (the secret as a row stored before protection keeps it).
    void Parametros(int AAmbiente, const std::string& AClientId, const std::string& ASecret) {
        // There is no WHERE: the statement relies on the parameters row that the migrated database
        // already holds and changes it in place. Environment 0 means switched off; 1 and 2 both
        // lead on to the check of the credentials.
        Exec(Sql(),
             "UPDATE TB_PARAMETROS SET NFSE_ADN_API_AMBIENTE = :A, NFSE_ADN_API_CLIENT_ID = :I, "
             "NFSE_ADN_API_CLIENT_SECRET = :S",
             {TValue(AAmbiente), TValue(AClientId), TValue(ASecret)});
    }

    // The example invoice ("L", 10/03/2026) under the external id "ext-<id>" of an earlier attempt; its id.
    int NovaNota(const std::string& AStatus = "L", const std::string& AData = "2026-03-10") {
        const int id = ++ProximaNota;
        // The amounts agree with each other: 5 percent of the base of 1000 gives the ISS of 50.
        // The attempt counter starts at 0 and not NULL, so one attempt reads back as 1.
        Exec(Sql(),
             "INSERT INTO TB_NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_AUTOMATICO, DATA_LANCAMENTO, "
             "DATA_VENCIMENTO, "
             "HISTORICO, QTD_EMITIDA, TIPO_RECIBO, VALOR_TOTAL, VALOR_BASE_CALCULO, ISS_TIPO_VALOR, "
             "ISS_REFERENCIA, ISS_VALOR, ISS_ID, STATUS, ID_PRESTADOR, ID_TOMADOR, ID_SERVICO, NOTA_SERIE, "
             "NFSE_API_EXTERNAL_ID, NFSE_API_ATTEMPTS) VALUES (:ID, :ID2, :DATA, :DATA2, :H, 0, 'L', 1000, "
             "1000, "
             "'I', 5, 50, 1, :ST, 10, 10, 10, '1', :EXT, 0)",
             {TValue(id), TValue(id), TValue(AData), TValue(AData), TValue(std::string(Exemplo::Historico)),
              TValue(AStatus), TValue("ext-" + std::to_string(id))});
        return id;
    }
    // A column name cannot be a bound parameter, so it is joined into the statement; the callers
    // pass literal names. An empty TValue() sets the column to NULL, which is how a test takes
    // away an external id or an access key.
    void Definir(int ANota, const std::string& AColuna, const TValue& AValor) {
        Exec(Sql(), "UPDATE TB_NOTA_FISCAL SET " + AColuna + " = :V WHERE ID_NOTA_FISCAL = :ID",
             {AValor, TValue(ANota)});
    }

    // Reads through the fixture's connection and not through the service, so the result is what
    // was really stored. The order of the selected columns has to match the indexes r[0] to r[7]
    // below.
    TColunas Colunas(int ANota) {
        const auto rows = Zuv::Migrations::Testing::Rows(
            Sql(),
            "SELECT NFSE_API_ID, NFSE_API_EXTERNAL_ID, NFSE_API_STATUS, NFSE_API_ADN_STATUS, "
            "NFSE_API_CHAVE_ACESSO, NFSE_API_LAST_ERROR, NFSE_API_ATTEMPTS, NFSE_API_LAST_ATTEMPT_AT "
            "FROM TB_NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID",
            {TValue(ANota)});
        TColunas c;
        // With no such invoice the defaults are returned: empty texts, zero attempts and false
        // flags, the same as for an invoice that was not yet tried apart from its external id.
        if (rows.empty())
            return c;
        const auto& r = rows[0];
        const auto text = [](const TValue& v) { return v.IsNull() ? std::string() : v.AsString(); };
        c.Id = text(r[0]);
        c.ExternalId = text(r[1]);
        c.Status = text(r[2]);
        c.AdnStatus = text(r[3]);
        c.ChaveAcesso = text(r[4]);
        c.LastError = text(r[5]);
        c.HasLastError = !r[5].IsNull();
        c.Attempts = r[6].IsNull() ? -1 : r[6].AsInteger();
        c.HasLastAttempt = !r[7].IsNull();
        return c;
    }

    // A service as the invoice list holds it: its own data-access object and parameters service.
    std::shared_ptr<TNotaFiscalService> Servico() {
        // A new service on every call, with separate data-access objects for the parameters and
        // the invoices. Two transmissions in a test therefore share no service object: what the
        // second knows of the first comes from the database, apart from process-wide state such as
        // the cached token.
        auto parametros = std::make_shared<Zuv::Registers::TParametroService>(
            std::make_shared<TGenericDAO<TParametro>>(true, Db.Connect(), Explorer));
        return std::make_shared<TNotaFiscalService>(
            std::make_shared<TGenericDAO<TNotaFiscal>>(true, Db.Connect(), Explorer), parametros);
    }
    // True does not mean that something was sent: an invoice already shared, or one the automatic
    // mode passes over, also gives true. A test that cares has to look at the requests or the
    // columns as well.
    bool Transmitir(int ANota, bool AManual) { return Servico()->AdnTransmitirNota(ANota, AManual); }

    // The boxes shown since the last call, as "<title>: <message>".
    std::vector<std::string> Mensagens() {
        // Takes the recorder's whole list and returns the part after the FVistas boxes handed out
        // before. With 3 boxes shown and FVistas at 2 it returns the third and sets FVistas to 3.
        // A call consumes what it returns, so a second call in a row gives an empty list.
        std::vector<std::string> shown;
        for (const auto& box : Dialogos->Shown())
            shown.push_back(box.Title + ": " + box.Message);
        std::vector<std::string> novas(shown.begin() + static_cast<std::ptrdiff_t>(FVistas), shown.end());
        FVistas = shown.size();
        return novas;
    }
    // Leaves out the requests to the token service, so that the counts in the tests do not depend
    // on whether a token was cached. Here rfind with position 0 is a "starts with" test.
    std::vector<TRecordedRequest> ApiRequests() {
        std::vector<TRecordedRequest> api;
        for (auto& r : Double.Requests())
            if (r.Path.rfind("/api/", 0) == 0)
                api.push_back(std::move(r));
        return api;
    }
    // Gets the token before a canned answer is queued, so that the answer reaches the API's first request.
    void TokenEmCache() {
        Api::GetCachedAccessToken(TNfseApiDouble::DefaultClientId, TNfseApiDouble::DefaultClientSecret);
        // The token request is forgotten too, so a test can still demand that the double saw no
        // request whatever.
        Double.ClearRequests();
    }

private:
    // The TZ value found by SetUp; no value means that the variable was not set.
    std::optional<std::string> FZona;
    // How many of the recorded boxes Mensagens has already returned.
    std::size_t FVistas = 0;
};

// A list of one message. Comparing it with Mensagens() checks the text and also that no second box
// was shown.
std::vector<std::string> Uma(const std::string& AMensagem) {
    return {AMensagem};
}

} // namespace

// Follows one invoice through the normal path: look up its external id, find nothing, post it,
// store the answer. It then checks that a shared invoice is left alone.
TEST_F(Transmissao, TheExampleInvoiceIsPostedAsTheExampleSubmissionAndStoredAsShared) {
    const int nota = NovaNota();
    // Replaces "ext-101" with the example's external id, which is part of the posted body and of
    // the lookup's query.
    Definir(nota, "NFSE_API_EXTERNAL_ID", TValue(std::string(Exemplo::ExternalId)));
    EXPECT_TRUE(Transmitir(nota, true));
    EXPECT_EQ(Uma("Informação: Nota transmitida ao ADN com sucesso."), Mensagens());
    const auto requests = ApiRequests();
    // One lookup and one post. The token request is filtered out by ApiRequests, so the indexes
    // below count API calls alone.
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ("GET", requests[0].Method);
    // "%24" is the percent-encoded "$" of the OData paging options. The query is compared as text,
    // so the order of its parameters counts too.
    EXPECT_EQ(std::string("%24top=1&%24skip=0&%24inlinecount=false&external_id=") + Exemplo::ExternalId,
              requests[0].Query);
    EXPECT_EQ("POST", requests[1].Method);
    // The body is compared as text, so a change in field order, number format or time zone breaks
    // this line even when the JSON would mean the same.
    EXPECT_EQ(Exemplo::SubmissaoJson, requests[1].Body);
    for (const auto& r : requests)
        EXPECT_EQ(0u, r.Header("Authorization").rfind("Bearer ", 0)) << r.Path;

    const TColunas c = Colunas(nota);
    EXPECT_FALSE(c.Id.empty());
    EXPECT_EQ(Exemplo::ExternalId, c.ExternalId);
    EXPECT_EQ("issued", c.Status);
    EXPECT_EQ("shared", c.AdnStatus);
    EXPECT_FALSE(c.ChaveAcesso.empty());
    EXPECT_EQ(1, c.Attempts);
    EXPECT_TRUE(c.HasLastAttempt);
    EXPECT_FALSE(c.HasLastError);

    // Shared: a second manual transmission says so and calls nothing; the automatic one is silent.
    Double.ClearRequests();
    // The return value stays true, as the goal is already reached. The counter checked below stays
    // at 1, because an attempt that sends nothing is not counted here.
    EXPECT_TRUE(Transmitir(nota, true));
    EXPECT_EQ(Uma("Informação: Esta nota já foi transmitida ao ADN.\r\nNão é necessário reenviá-la."),
              Mensagens());
    EXPECT_TRUE(Transmitir(nota, false));
    EXPECT_TRUE(Mensagens().empty());
    EXPECT_TRUE(Double.Requests().empty());
    EXPECT_EQ(1, Colunas(nota).Attempts);
}

// Checks the two conditions of the automatic mode, status "L" and a date from 2026 on, and that a
// manual transmission is bound by neither of them.
TEST_F(Transmissao, TheAutomaticModeSendsOnlyOpenInvoicesOf2026AndLater) {
    struct Case {
        const char* status;
        const char* data;
        bool manual;
        bool enviada;
    };
    // The second and third rows stand on both sides of the limit: 31/12/2025 is passed over and
    // 01/01/2026 is sent. The last two rows repeat the refused combinations by hand, and both are
    // sent.
    for (const auto& c : std::vector<Case>{{"E", "2026-03-10", false, false},
                                           {"L", "2025-12-31", false, false},
                                           {"L", "2026-01-01", false, true},
                                           {"E", "2026-03-10", true, true},
                                           {"L", "2025-12-31", true, true}}) {
        Double.ClearRequests();
        const int nota = NovaNota(c.status, c.data);
        const std::string which = std::string(c.status) + " " + c.data + (c.manual ? " manual" : "");
        // Expected for the invoices passed over as well: leaving one out is no failure to the
        // caller.
        EXPECT_TRUE(Transmitir(nota, c.manual)) << which;
        EXPECT_EQ(c.enviada, !ApiRequests().empty()) << which;
        EXPECT_EQ(c.enviada ? 1 : 0, Colunas(nota).Attempts) << which;
        EXPECT_EQ(c.enviada ? "shared" : "", Colunas(nota).AdnStatus) << which;
        // A success is told to the user only after a manual transmission. The automatic one
        // succeeds silently, and an invoice passed over shows nothing either.
        EXPECT_EQ(c.enviada && c.manual ? 1u : 0u, Mensagens().size()) << which;
    }
}

// Runs the connection check, the transmission and the cancellation under the same incomplete
// settings, because each of them has to stop by itself before any request.
TEST_F(Transmissao, AConfigurationMissingOrSwitchedOffSendsNothing) {
    const int nota = NovaNota();
    struct Case {
        int ambiente;
        const char* id;
        const char* secret;
        bool mensagem;
    };
    // Environment 0 is a choice and gives no box. An environment that is switched on with half of
    // the credentials is a mistake, which the clerk is told about.
    for (const auto& c :
         std::vector<Case>{{0, TNfseApiDouble::DefaultClientId, TNfseApiDouble::DefaultClientSecret, false},
                           {2, TNfseApiDouble::DefaultClientId, "", true},
                           {1, "", TNfseApiDouble::DefaultClientSecret, true}}) {
        Parametros(c.ambiente, c.id, c.secret);
        EXPECT_FALSE(Servico()->CheckADNConnection()) << c.ambiente << c.id;
        EXPECT_EQ(c.mensagem ? Uma("Informação: " + Configuracao) : std::vector<std::string>{}, Mensagens());
        EXPECT_FALSE(Transmitir(nota, true));
        EXPECT_EQ(c.mensagem ? Uma("Informação: " + Configuracao) : std::vector<std::string>{}, Mensagens());
        auto evento = Servico()->Find(TValue(nota));
        EXPECT_FALSE(Servico()->AdnCancelarNota(evento, Exemplo::Motivo));
        // The cancellation shows one box in the same cases; here the count is compared and not the
        // text.
        EXPECT_EQ(c.mensagem ? 1u : 0u, Mensagens().size());
    }
    // The unfiltered list is used on purpose: not even a token was asked for. The counter at 0
    // shows that the settings are checked before an attempt is counted.
    EXPECT_TRUE(Double.Requests().empty());
    EXPECT_EQ(0, Colunas(nota).Attempts);
    Parametros(2, TNfseApiDouble::DefaultClientId, TNfseApiDouble::DefaultClientSecret);
    EXPECT_TRUE(Servico()->CheckADNConnection());
    EXPECT_TRUE(Mensagens().empty());
}

// Sends one new invoice for each outcome and checks the return value, the boxes and the stored
// columns together. The result is true only where the answer is both issued and shared.
TEST_F(Transmissao, EveryAnswerIsStoredAndJudged) {
    // E1262 has an explanation of its own, so the box leaves out the technical details. The raw
    // text of the answer is still found in the stored error.
    const std::string semDetalhes =
        "Atenção: A nota foi rejeitada pelo Ambiente Nacional (ADN).\r\n\r\nMotivo: E1262 - " + TituloE1262 +
        "\r\n\r\nVerifique se o prestador está estabelecido neste município. "
        "Prestadores estabelecidos em outros municípios devem emitir a NFS-e no seu "
        "município de origem, ainda que o tomador do serviço esteja localizado neste município.";
    // The title used where the code has none of its own, as for E0014 below, and also where the
    // answer brings no code.
    const std::string padrao = "Erro no compartilhamento com o Ambiente Nacional (ADN)";
    const std::string dica =
        "Verifique os dados informados e tente novamente. Caso o problema persista, entre em "
        "contato com o suporte.";
    struct Case {
        const char* name;
        TNfseOutcome outcome;
        bool manual, resultado;
        std::vector<std::string> mensagens;
        const char* status; // as stored
        const char* adnStatus;
    };
    // The status is stored with the letter case in which it came. "PROCESSING" is judged like
    // "processing", whereas "Rejected" gets the waiting message and stores no error. The rows in
    // automatic mode show that silence is kept for success: an unfinished answer is told in that
    // mode too.
    const std::vector<Case> cases{
        {"issued shared, automatic", TNfseOutcome::IssuedShared(), false, true, {}, "issued", "shared"},
        {"processing", TNfseOutcome::Processing(3), true, false, Uma("Informação: " + Processando),
         "processing", ""},
        {"PROCESSING", TNfseOutcome::Raw("PROCESSING", ""), false, false, Uma("Informação: " + Processando),
         "PROCESSING", ""},
        {"Rejected", TNfseOutcome::Raw("Rejected", ""), false, false, Uma("Atenção: " + Espera), "Rejected",
         ""},
        {"ISSUED pending", TNfseOutcome::Raw("ISSUED", "pending"), true, false, Uma("Atenção: " + Espera),
         "ISSUED", "pending"},
        {"rejected E1262", TNfseOutcome::Rejected("E1262", "CNPJ 11222333000181 de outro município"), true,
         false, Uma(semDetalhes), "rejected", ""},
        {"error E0014", TNfseOutcome::Error("E0014", "DPS duplicada"), true, false,
         Uma("Atenção: A nota foi rejeitada pelo Ambiente Nacional (ADN).\r\n\r\nMotivo: E0014 - " + padrao +
             "\r\n\r\n" + dica + "\r\n\r\nDetalhes técnicos: DPS duplicada"),
         "error", ""},
        {"rejected without last_error", TNfseOutcome::WithoutLastError("rejected"), true, false,
         Uma("Atenção: A nota foi rejeitada pelo Ambiente Nacional (ADN).\r\n\r\nMotivo:  - " + padrao +
             "\r\n\r\n" + dica),
         "rejected", ""},
    };
    // Runs parallel to the cases by index, so a new case needs its entry at the same position. An
    // entry reads "code - title | raw: text"; without a last_error the code is empty and the raw
    // part falls away, which leaves " - " and the default title. An empty entry means that the
    // column stays NULL.
    const std::vector<std::string> logs{"",
                                        "",
                                        "",
                                        "",
                                        "",
                                        "E1262 - " + TituloE1262 +
                                            " | raw: CNPJ 11222333000181 de outro município",
                                        "E0014 - " + padrao + " | raw: DPS duplicada",
                                        " - " + padrao};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // Set before the transmission, as the double applies it to the submission about to be
        // made. The new invoice of each round keeps the expected counter at 1.
        Double.SetNextOutcome(c.outcome);
        const int nota = NovaNota();
        EXPECT_EQ(c.resultado, Transmitir(nota, c.manual)) << c.name;
        EXPECT_EQ(c.mensagens, Mensagens()) << c.name;
        const TColunas col = Colunas(nota);
        EXPECT_EQ(c.status, col.Status) << c.name;
        EXPECT_EQ(c.adnStatus, col.AdnStatus) << c.name;
        EXPECT_FALSE(col.Id.empty()) << c.name;
        EXPECT_EQ("ext-" + std::to_string(nota), col.ExternalId) << c.name;
        EXPECT_EQ(1, col.Attempts) << c.name;
        EXPECT_EQ(logs[i], col.LastError) << c.name;
        EXPECT_EQ(!logs[i].empty(), col.HasLastError) << c.name;
    }
}

// The post is answered with success but with a body that cannot be read as a submission. The user
// reads the waiting message, while the column keeps the actual reason.
TEST_F(Transmissao, AnAnswerThatIsNoSubmissionRecordIsStoredAsAnErrorAndNothingElseChanges) {
    const int nota = NovaNota();
    TokenEmCache();
    // Answers the lookup: nothing is found under the external id, so the service goes on to post.
    TCannedAnswer vazia;
    vazia.Body = R"({"data":[]})";
    // Answers the post: a 201 whose body is valid JSON but an array and no object.
    TCannedAnswer estranha;
    estranha.Status = 201;
    estranha.Body = "[1,2]";
    // The double hands out queued answers in order, so the lookup's has to be queued before the
    // post's. The token is already cached; otherwise its request would take the first one.
    Double.QueueAnswer(vazia);
    Double.QueueAnswer(estranha);
    EXPECT_FALSE(Transmitir(nota, true));
    EXPECT_EQ(Uma("Atenção: " + Espera), Mensagens());
    const TColunas c = Colunas(nota);
    EXPECT_EQ("", c.Id);
    EXPECT_EQ("", c.Status);
    // The external id stays although the answer could not be read, so a later attempt can still
    // ask for a submission the service may have made.
    EXPECT_EQ("ext-" + std::to_string(nota), c.ExternalId);
    EXPECT_EQ("Resposta inválida da API de NFS-e.", c.LastError);
    EXPECT_EQ(1, c.Attempts);
}

// Compares what the next attempt does with two stored states: an unfinished submission is read
// again, a rejected one is replaced.
TEST_F(Transmissao, ASubmissionStillProcessingIsConsultedAndAFinishedOneIsMadeAnew) {
    // Processing: the next attempt reads the submission by its id and never posts again.
    Double.SetNextOutcome(TNfseOutcome::Processing(1));
    const int nota = NovaNota();
    EXPECT_FALSE(Transmitir(nota, false));
    // The id given by the API, stored although the transmission returned false; the next attempt
    // reads the submission under it.
    const std::string id = Colunas(nota).Id;
    Double.ClearRequests();
    EXPECT_TRUE(Transmitir(nota, false));
    auto requests = ApiRequests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("GET", requests[0].Method);
    EXPECT_EQ("/api/nfse/" + id, requests[0].Path);
    // Still the one submission of the first attempt. A second post would give the same invoice two
    // submissions.
    EXPECT_EQ(1, Double.SubmissionCount());
    EXPECT_EQ("shared", Colunas(nota).AdnStatus);
    EXPECT_EQ(2, Colunas(nota).Attempts);

    // Rejected: the next attempt clears the submission and posts a new one under a new external id.
    Double.SetNextOutcome(TNfseOutcome::Rejected("E0014", "DPS duplicada"));
    // A second invoice, so that the ids and the counter of the first do not mix with the rejected
    // one's.
    const int rejeitada = NovaNota();
    EXPECT_FALSE(Transmitir(rejeitada, true));
    const TColunas antes = Colunas(rejeitada);
    Mensagens();
    Double.ClearRequests();
    EXPECT_TRUE(Transmitir(rejeitada, true));
    requests = ApiRequests();
    // The lookup comes before the post even for an external id that was just made; the path is the
    // same as for an invoice sent for the first time.
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ("GET", requests[0].Method);
    EXPECT_EQ("POST", requests[1].Method);
    const TColunas depois = Colunas(rejeitada);
    EXPECT_NE(antes.Id, depois.Id);
    EXPECT_NE(antes.ExternalId, depois.ExternalId);
    // The 32 lower-case hexadecimal digits are a 128-bit id written without hyphens, clearly
    // different from the "ext-<id>" the invoice began with.
    EXPECT_EQ(32u, depois.ExternalId.size());
    EXPECT_EQ(std::string::npos, depois.ExternalId.find_first_not_of("0123456789abcdef"));
    // The id in the body has to be the stored one. If the two differed, a later lookup would not
    // find this submission.
    EXPECT_NE(std::string::npos, requests[1].Body.find("\"external_id\":\"" + depois.ExternalId + "\""));
    EXPECT_EQ("shared", depois.AdnStatus);
    // The error of the rejected attempt is cleared by the success, while the counter goes on from
    // 1 to 2.
    EXPECT_FALSE(depois.HasLastError);
    EXPECT_EQ(2, depois.Attempts);
}

// Covers the three ways into a first transmission: an external id the API already knows, one whose
// lookup gives no single answer, and none at all.
TEST_F(Transmissao, AnExternalIdIsLookedUpBeforePostingAndAnInvoiceWithoutOneGetsANewId) {
    // One submission already has the external id: it is taken, nothing is posted.
    const int nota = NovaNota();
    const std::string existente = Double.AddSubmission("ext-" + std::to_string(nota));
    EXPECT_TRUE(Transmitir(nota, false));
    EXPECT_EQ(existente, Colunas(nota).Id);
    // The 1 is the submission put into the double beforehand, so the invoice was linked to it
    // without a post.
    EXPECT_EQ(1, Double.SubmissionCount());

    // Two hits (an API that ignores the page size) are no answer: the invoice is posted.
    const int duas = NovaNota();
    // A known external id, so that both records of the canned list carry the very id that is asked
    // for; they are set aside for being two and not for being foreign.
    Definir(duas, "NFSE_API_EXTERNAL_ID", TValue(std::string("ext-duas")));
    TokenEmCache();
    TCannedAnswer listagem;
    listagem.Body = R"({"data":[{"id":"a","external_id":"ext-duas","status":"issued"},)"
                    R"({"id":"b","external_id":"ext-duas","status":"issued"}]})";
    Double.QueueAnswer(listagem);
    EXPECT_TRUE(Transmitir(duas, false));
    // The submission added at the start plus the one posted now. The two records of the canned
    // list were not made in the double, so they do not count.
    EXPECT_EQ(2, Double.SubmissionCount());
    EXPECT_NE("a", Colunas(duas).Id);

    // No external id: a new compact id is made and sent.
    const int nova = NovaNota();
    Definir(nova, "NFSE_API_EXTERNAL_ID", TValue());
    Double.ClearRequests();
    EXPECT_TRUE(Transmitir(nova, false));
    const std::string gerado = Colunas(nova).ExternalId;
    EXPECT_EQ(32u, gerado.size());
    EXPECT_EQ(std::string::npos, gerado.find_first_not_of("0123456789abcdef"));
    // The external id is the last parameter of the query, so the text from its name to the end has
    // to be exactly the generated id. It is the lookup, the first request, that already carries
    // it.
    EXPECT_EQ("external_id=" + gerado,
              ApiRequests()[0].Query.substr(ApiRequests()[0].Query.find("external_id=")));
}

// Has the lookup refused with one HTTP status after another and checks the three forms of the
// message: refused credentials, other refusals with their details, and server failures.
TEST_F(Transmissao, RefusedAndFailedRequestsAreShownAndStored) {
    struct Case {
        int status;
        const char* motivo;
    };
    // No text in motivo marks the 5xx answers, which are told as a failure of communication and
    // not as a refusal. 418 has no wording of its own and shows the general one for refusals.
    for (const auto& c : std::vector<Case>{{400, "Dados inválidos na nota."},
                                           {401, "Credenciais inválidas ou sem permissão."},
                                           {403, "Credenciais inválidas ou sem permissão."},
                                           {404, "Recurso não encontrado no ADN."},
                                           {418, "Solicitação rejeitada pelo servidor."},
                                           {500, nullptr},
                                           {503, nullptr}}) {
        const int nota = NovaNota();
        TokenEmCache();
        TCannedAnswer recusa;
        recusa.Status = c.status;
        recusa.Body = R"({"error":"recusada )" + std::to_string(c.status) + R"("})";
        // The same answer is queued twice, here and before the transmission. The first is spent on
        // a direct call that shows the exact text of the exception, so the expected column and box
        // can be built from it and need not repeat its wording.
        Double.QueueAnswer(recusa);
        std::string erro;
        try {
            Api::CreateVantrelApi(TNfseApiDouble::DefaultClientId, TNfseApiDouble::DefaultClientSecret)
                ->ConsultarNotaPorExternalId("x");
        } catch (const Api::EOpenApiClientException& e) {
            erro = e.Message();
        }
        // Stops the test if the direct call did not throw: erro would be empty, and the
        // comparisons below would be made against the wrong text.
        ASSERT_NE(std::string::npos, erro.find("recusada " + std::to_string(c.status))) << erro;
        Double.QueueAnswer(recusa);
        // One queued answer is enough, as the refused lookup ends the attempt. The submission
        // count of 0 at the end confirms that no post followed.
        EXPECT_FALSE(Transmitir(nota, true)) << c.status;
        const TColunas col = Colunas(nota);
        EXPECT_EQ(1, col.Attempts) << c.status;
        EXPECT_EQ("", col.Status) << c.status;
        if (c.status == 401 || c.status == 403) {
            // Refused credentials are told without the service's answer, which stays with the attempt.
            EXPECT_EQ(std::string(c.motivo) + " " + erro, col.LastError) << c.status;
            EXPECT_EQ(Uma("Atenção: Não foi possível transmitir a nota ao ADN.\r\n" + std::string(c.motivo) +
                          "\r\n" + ConferirCredenciais + "\r\n\r\n" + LancadaMantida),
                      Mensagens())
                << c.status;
        } else if (c.motivo) {
            EXPECT_EQ(std::string(c.motivo) + " " + erro, col.LastError) << c.status;
            EXPECT_EQ(Uma("Atenção: Não foi possível transmitir a nota ao ADN.\r\n" + std::string(c.motivo) +
                          "\r\n\r\nDetalhes: " + erro),
                      Mensagens())
                << c.status;
        } else {
            // A server failure is stored under the heading for communication failures, and its box
            // has the title "Erro" where the refusals have "Atenção".
            EXPECT_EQ("Falha de comunicação com o ADN. " + erro, col.LastError) << c.status;
            EXPECT_EQ(Uma("Erro: Falha ao transmitir a nota ao ADN.\r\nVerifique sua conexão e tente "
                          "novamente.\r\n\r\n"
                          "Detalhes: " +
                          erro),
                      Mensagens())
                << c.status;
        }
        // The stored error is built from the exception's text, so this makes sure that the client
        // secret did not slip into the column with it.
        EXPECT_EQ(std::string::npos, col.LastError.find(TNfseApiDouble::DefaultClientSecret));
    }
    EXPECT_EQ(0, Double.SubmissionCount());
}

// A client id or secret the token service refuses when an entered invoice is issued: the clerk reads that the
// credentials were refused and how the invoice goes out again, never the service's answer ("Request failed",
// "status: 401", its JSON), which stays with the attempt.
TEST_F(Transmissao, RefusedCredentialsAreToldWithoutTheServicesAnswerAndTheInvoiceStaysLancada) {
    struct Caso {
        const char* Nome;
        std::string ClientId, Secret;
    };
    for (const Caso& c : std::vector<Caso>{{"unknown client id", "outro-municipio", "segredo-de-teste"},
                                           {"wrong secret", TNfseApiDouble::DefaultClientId, "errado"}}) {
        SCOPED_TRACE(c.Nome);
        // A cached token would carry the transmission past the token service, and the wrong
        // credentials would not be noticed.
        Api::ClearCachedAccessToken();
        Parametros(2, c.ClientId, c.Secret);
        const int nota = NovaNota();
        // The automatic mode, as when an invoice is issued. A failure shows its box in this mode
        // too.
        EXPECT_FALSE(Transmitir(nota, false));
        const auto mensagens = Mensagens();
        ASSERT_EQ(1u, mensagens.size());
        EXPECT_EQ("Atenção: Não foi possível transmitir a nota ao ADN.\r\nCredenciais inválidas ou sem "
                  "permissão.\r\n" +
                      ConferirCredenciais + "\r\n\r\n" + LancadaMantida,
                  mensagens[0]);
        for (const char* tecnico : {"Request failed", "status:", "invalid_client", "Response", "Detalhes"})
            EXPECT_EQ(std::string::npos, mensagens[0].find(tecnico)) << tecnico;
        const TColunas col = Colunas(nota);
        EXPECT_EQ(0u, col.LastError.rfind("Credenciais inválidas ou sem permissão. ", 0)) << col.LastError;
        // The service's own code is kept for support in the column, although the box must not show
        // it.
        EXPECT_NE(std::string::npos, col.LastError.find("invalid_client")) << col.LastError;
        EXPECT_EQ(std::string::npos, col.LastError.find(c.Secret)) << col.LastError;
        EXPECT_EQ(
            "L", Scalar(Sql(), "SELECT STATUS FROM TB_NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID", {TValue(nota)})
                     .AsString());
    }
    EXPECT_EQ(0, Double.SubmissionCount());
}

// An issued invoice that could not be sent says where it is sent again: the list's "Transmitir Nota".
TEST_F(Transmissao, AFailedAttemptOfAnIssuedInvoicePointsToTransmitirNota) {
    // Status "E" is what changes the closing sentence of the box; an invoice with status "L" gets
    // LancadaMantida.
    const int nota = NovaNota("E");
    TokenEmCache();
    // The token is cached from the live double first, so the refused connection is the API's and
    // not the token service's.
    ApiUrl = TNfseApiDouble::ClosedPortUrl() + "/api/";
    EXPECT_FALSE(Transmitir(nota, true));
    const auto mensagens = Mensagens();
    ASSERT_EQ(1u, mensagens.size());
    const std::string fim =
        "\r\n\r\nA nota continua EMITIDA e pode ser transmitida novamente em \"Transmitir Nota\".";
    // Guards the subtraction below: with a message shorter than the ending the unsigned difference
    // would wrap round, and substr would throw instead of showing the message.
    ASSERT_GT(mensagens[0].size(), fim.size());
    EXPECT_EQ(fim, mensagens[0].substr(mensagens[0].size() - fim.size())) << mensagens[0];
}

// Breaks the connection after the external id was made and then repairs it. The second attempt has
// to use the same id, because after a lost answer the client cannot know whether the submission
// was made.
TEST_F(Transmissao, ATransportFailureKeepsTheExternalIdAndTheNextAttemptLooksItUp) {
    const int nota = NovaNota();
    Definir(nota, "NFSE_API_EXTERNAL_ID", TValue());
    TokenEmCache();
    ApiUrl = TNfseApiDouble::ClosedPortUrl() + "/api/";
    EXPECT_FALSE(Transmitir(nota, false));
    const auto mensagens = Mensagens();
    ASSERT_EQ(1u, mensagens.size());
    EXPECT_NE(std::string::npos, mensagens[0].find(LancadaMantida)) << mensagens[0];
    const TColunas falha = Colunas(nota);
    // The invoice began with no external id, so the new one was stored although the request
    // failed.
    EXPECT_EQ(32u, falha.ExternalId.size());
    EXPECT_EQ(1, falha.Attempts);
    // The technical text is kept with the attempt, never shown.
    EXPECT_EQ(0u, falha.LastError.rfind("Falha de comunicação com o ADN. Error sending the request to ", 0))
        << falha.LastError;
    EXPECT_EQ(std::string::npos, mensagens[0].find("Error sending")) << mensagens[0];
    EXPECT_EQ("", falha.Id);

    // The same invoice with a working address. No new provider is needed, since the installed one
    // reads ApiUrl on each call.
    ApiUrl = Double.ApiBaseUrl(false);
    EXPECT_TRUE(Transmitir(nota, false));
    const auto requests = ApiRequests();
    ASSERT_EQ(2u, requests.size());
    // The retry asks for the id stored by the failed attempt before it posts, which is how a
    // submission that did get through would be found.
    EXPECT_EQ("%24top=1&%24skip=0&%24inlinecount=false&external_id=" + falha.ExternalId, requests[0].Query);
    EXPECT_EQ("POST", requests[1].Method);
    const TColunas depois = Colunas(nota);
    EXPECT_EQ(falha.ExternalId, depois.ExternalId);
    EXPECT_EQ(2, depois.Attempts);
    EXPECT_FALSE(depois.HasLastError);
}

// The national service that never answers (the token service or the API holding its answer) or that cannot be
// reached: the requests ran through the installed wait, off the calling thread; the clerk reads in Portuguese
// that the invoice stays "LANÇADA" and can be sent again, with no network text; the invoice keeps its state.
TEST_F(Transmissao, ANetworkFailureRunsOffTheCallersThreadAndTellsInPortugueseThatTheInvoiceStaysLancada) {
    // The time limits belong to this concrete factory and not to the general one, so the test
    // stops here if another kind is installed as the default.
    auto fabrica = std::dynamic_pointer_cast<Api::THttpRestRequestFactory>(Api::DefaultRequestFactory());
    ASSERT_NE(nullptr, fabrica);
    // The factory is shared by the whole process; its limits are kept to be put back at the end.
    const Api::THttpClientTimeouts prazos = fabrica->Timeouts();
    fabrica->SetTimeouts({std::chrono::milliseconds(2000), std::chrono::milliseconds(400)});
    std::vector<std::string> esperas;
    bool noChamador = false;
    // Stands in for the waiting window: records the message, runs the call on another thread and
    // waits for it. The lambda refers to local variables, so it has to be removed before the test
    // returns. The checks in the loop are EXPECT for that reason too: a failed ASSERT would return
    // at once and skip the two restoring calls at the end.
    TNotaFiscalService::SetEsperaServico(
        [&](const std::function<void()>& AChamada, const std::string& AMensagem) {
            esperas.push_back(AMensagem);
            const auto chamador = std::this_thread::get_id();
            std::exception_ptr erro;
            std::thread([&] {
                // Stays false as long as the call runs on the new thread. The check of esperas
                // below is needed with it, since the flag would also be false if the wait had not
                // been used.
                noChamador = std::this_thread::get_id() == chamador;
                try {
                    AChamada();
                } catch (...) {
                    // An exception that leaves a thread's function ends the program, so it is
                    // carried over and thrown again on the calling thread, where the service can
                    // turn it into a message.
                    erro = std::current_exception();
                }
            }).join();
            if (erro)
                std::rethrow_exception(erro);
        });
    TCannedAnswer lenta;
    lenta.Slow = true;
    struct Caso {
        const char* Nome;
        // Decides who holds the slow answer: with a cached token the first request goes to the
        // API, without one to the token service.
        bool TokenEmCache;
        bool Lenta;
        std::string Url;
        std::string Motivo;
    };
    const std::string semResposta = "O serviço da NFS-e nacional não respondeu dentro do tempo limite.";
    for (const Caso& c :
         std::vector<Caso>{{"token service silent", false, true, Double.ApiBaseUrl(false), semResposta},
                           {"API silent", true, true, Double.ApiBaseUrl(false), semResposta},
                           {"connection refused", true, false, TNfseApiDouble::ClosedPortUrl() + "/api/",
                            "Não foi possível conectar ao serviço da NFS-e nacional: a conexão foi recusada "
                            "ou o endereço não foi "
                            "encontrado."}}) {
        SCOPED_TRACE(c.Nome);
        // Drops the token of the round before, so that the first request of the round depends on
        // the flag alone.
        Api::ClearCachedAccessToken();
        if (c.TokenEmCache)
            TokenEmCache();
        if (c.Lenta)
            Double.QueueAnswer(lenta);
        ApiUrl = c.Url;
        esperas.clear();
        const int nota = NovaNota();
        EXPECT_FALSE(Transmitir(nota, true));
        // Lets the double finish the answers it still holds once the client has given up, so that
        // none of them reaches into the next round.
        Double.ReleaseSlowAnswers();
        // One attempt goes through one wait, so the clerk sees a single waiting message.
        EXPECT_EQ(std::vector<std::string>{"Transmitindo a nota ao ambiente nacional da NFS-e..."}, esperas);
        EXPECT_FALSE(noChamador);
        EXPECT_EQ(Uma("Atenção: Não foi possível transmitir a nota ao ADN.\r\n" + c.Motivo + "\r\n\r\n" +
                      LancadaMantida),
                  Mensagens());
        const TColunas col = Colunas(nota);
        EXPECT_EQ(0u, col.LastError.rfind("Falha de comunicação com o ADN. ", 0)) << col.LastError;
        EXPECT_EQ(
            "L", Scalar(Sql(), "SELECT STATUS FROM TB_NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID", {TValue(nota)})
                     .AsString());
        EXPECT_EQ("", col.Id);
    }
    // Puts back the process-wide limits and wait. TearDown does not know of either, so later tests
    // would otherwise run with them.
    fabrica->SetTimeouts(prazos);
    TNotaFiscalService::SetEsperaServico(nullptr);
    EXPECT_EQ(0, Double.SubmissionCount());
}

// Without the API's address in "instalacao.ini" the clerk reads which key to add, and the invoice stays as it
// was.
TEST_F(Transmissao, MissingInstallationAddressesAreToldWithTheKeyToAdd) {
    // Replaces the fixture's provider for this test with one that has no API address; TearDown
    // removes it like the usual one.
    Api::SetVantrelApiSettingsProvider([this] {
        return Api::TVantrelApiSettings{"", Double.AuthBaseUrl(false), "ZUV12D", "1.46.5"};
    });
    const int nota = NovaNota();
    EXPECT_FALSE(Transmitir(nota, true));
    const auto mensagens = Mensagens();
    ASSERT_EQ(1u, mensagens.size());
    // Looks for the parts a clerk needs, the key, the section, the file and the invoice's state,
    // and leaves the wording between them free.
    for (const char* parte :
         {"\"NfseApiUrl\"", "[Instalacao]", "\"instalacao.ini\"", "A nota continua LANÇADA"})
        EXPECT_NE(std::string::npos, mensagens[0].find(parte)) << parte << ": " << mensagens[0];
    EXPECT_EQ(0u, mensagens[0].rfind("Atenção: ", 0)) << mensagens[0];
    // The missing address is noticed before a token is asked for, as the unfiltered list is empty.
    EXPECT_TRUE(Double.Requests().empty());
}

// Compares two kinds of bad data that stop the invoice before it is sent: one is explained in a
// box, the other comes back to the caller as an exception.
TEST_F(Transmissao, InvalidInvoiceDataSendNothing) {
    // A Simples Nacional optant of a size that is not MEI, ME or EPP: shown, counted, no error stored.
    Exec(Sql(), "UPDATE TB_CONTRIBUINTE SET SIMPLES_NACIONAL = 'S', PORTE_EMPRESA = 3");
    const int nota = NovaNota();
    // The token is fetched here and its request forgotten, so the empty list of requests below
    // speaks for the transmission alone.
    TokenEmCache();
    EXPECT_FALSE(Transmitir(nota, true));
    const auto mensagens = Mensagens();
    ASSERT_EQ(1u, mensagens.size());
    EXPECT_EQ(0u, mensagens[0].rfind(
                      "Atenção: Não foi possível transmitir a nota ao ADN.\r\nDados inválidos na nota."
                      "\r\n\r\nDetalhes: Inconsistência nos dados do prestador: foi marcado como "
                      "optante pelo Simples Nacional",
                      0))
        << mensagens[0];
    EXPECT_EQ(1, Colunas(nota).Attempts);
    EXPECT_FALSE(Colunas(nota).HasLastError);
    EXPECT_TRUE(Double.Requests().empty());

    // A city the IBGE table does not hold: stored and raised to the caller.
    Exec(Sql(), "UPDATE TB_CONTRIBUINTE SET SIMPLES_NACIONAL = 'N'");
    // Changes the code of the provider's city to one that the lookup by IBGE code does not find.
    // The provider's other data were made valid again just before, so this is the one reason left
    // to fail.
    Exec(Sql(), "UPDATE TC_CIDADE SET CODIGO = '4106999' WHERE ID_CIDADE = 10");
    // The error is stored and the attempt counted before the exception leaves the service, as the
    // next two checks show. No box appears; telling the user is left to the caller.
    EXPECT_ANY_THROW(Transmitir(nota, true));
    EXPECT_EQ("Município não encontrado para o código IBGE \"4106999\".", Colunas(nota).LastError);
    EXPECT_EQ(2, Colunas(nota).Attempts);
    EXPECT_TRUE(Mensagens().empty());
    EXPECT_TRUE(Double.Requests().empty());
}

// Sends the event for one invoice under six outcomes and checks the result, the box and the body.
// Success needs an event that is registered and shared.
TEST_F(Transmissao, TheCancellationEventIsJudgedAndChangesNoColumn) {
    // The event's own date and time, which the body has to match. The clock hook reads Agora when
    // it is called, so setting it here is enough.
    Agora = Platform::Rtl::EncodeDateTime(2026, 3, 12, 9, 0, 5, 250);
    const int nota = NovaNota();
    // The access key and the shared state are written straight into the columns, so the event can
    // be tested without a transmission before it.
    Definir(nota, "NFSE_API_CHAVE_ACESSO", TValue(std::string(Exemplo::ChaveAcesso)));
    Definir(nota, "NFSE_API_ADN_STATUS", TValue(std::string("shared")));
    const TColunas antes = Colunas(nota);
    struct Case {
        const char* name;
        TNfseOutcome outcome;
        bool resultado;
        std::string mensagem;
    };
    for (const auto& c : std::vector<Case>{
             {"registered", TNfseOutcome::Registered(), true,
              "Informação: Evento de cancelamento transmitido ao ADN com sucesso."},
             {"processing", TNfseOutcome::Processing(2), false,
              "Informação: Evento de cancelamento enviado para processamento.\r\nO ADN irá concluir o "
              "processamento em "
              "instantes."},
             {"rejected", TNfseOutcome::Rejected("E0840", "Evento já registrado"), false,
              "Atenção: O evento de cancelamento da nota foi rejeitado pelo ADN.\r\nVerifique os detalhes e "
              "tente "
              "novamente após corrigir os dados.\r\n\r\nDetalhes: Evento já registrado"},
             {"error without last_error", TNfseOutcome::WithoutLastError("error"), false,
              "Atenção: O evento de cancelamento da nota foi rejeitado pelo ADN.\r\nVerifique os detalhes e "
              "tente "
              "novamente após corrigir os dados.\r\n\r\nDetalhes: "},
             {"Registered", TNfseOutcome::Raw("REGISTERED", "SHARED"), true,
              "Informação: Evento de cancelamento transmitido ao ADN com sucesso."},
             {"registered pending", TNfseOutcome::Raw("registered", "pending"), false,
              "Atenção: Evento de cancelamento transmitido ao ADN e aguardando processamento."}}) {
        // Events have a setting of their own in the double, apart from SetNextOutcome for
        // submissions.
        Double.SetNextEventOutcome(c.outcome);
        Double.ClearRequests();
        auto servico = Servico();
        // The reason is passed with blanks around it, while the expected body holds it without
        // them: it has to be trimmed before it is sent.
        EXPECT_EQ(c.resultado, servico->AdnCancelarNota(servico->Find(TValue(nota)),
                                                        "  " + std::string(Exemplo::Motivo) + " "))
            << c.name;
        EXPECT_EQ(Uma(c.mensagem), Mensagens()) << c.name;
        const auto requests = ApiRequests();
        // A single request: unlike a submission, the event is posted without a lookup before it.
        ASSERT_EQ(1u, requests.size()) << c.name;
        EXPECT_EQ(Exemplo::CancelamentoJson, requests[0].Body) << c.name;
        EXPECT_EQ(0u, requests[0].Header("Authorization").rfind("Bearer ", 0));
    }
    const TColunas depois = Colunas(nota);
    EXPECT_EQ(antes.Status, depois.Status);
    EXPECT_EQ(antes.AdnStatus, depois.AdnStatus);
    EXPECT_EQ(antes.Attempts, depois.Attempts);
    EXPECT_EQ(antes.LastError, depois.LastError);
}

// Checks the three ways a cancellation ends without a judged event: a refusal or server failure
// with its details, refused credentials without them, and an invoice that has no access key.
TEST_F(Transmissao, RefusedCancellationEventsAndAMissingAccessKeyGiveFalse) {
    const int nota = NovaNota();
    Definir(nota, "NFSE_API_CHAVE_ACESSO", TValue(std::string(Exemplo::ChaveAcesso)));
    struct Case {
        int status;
        std::string mensagem;
    };
    // 409 shows the general wording for refusals, and 502 the title "Erro" with the advice to
    // check the connection, the same division as in a transmission.
    for (const auto& c : std::vector<Case>{
             {400, "Atenção: Não foi possível transmitir o evento de cancelamento ao ADN.\r\nDados inválidos "
                   "na nota."},
             {404, "Atenção: Não foi possível transmitir o evento de cancelamento ao ADN.\r\nRecurso não "
                   "encontrado no "
                   "ADN."},
             {409, "Atenção: Não foi possível transmitir o evento de cancelamento ao ADN.\r\nSolicitação "
                   "rejeitada "
                   "pelo servidor."},
             {502,
              "Erro: Falha ao transmitir o evento de cancelamento ao ADN.\r\nVerifique sua conexão e tente "
              "novamente."}}) {
        TokenEmCache();
        TCannedAnswer recusa;
        recusa.Status = c.status;
        recusa.Body = R"({"error":"recusado"})";
        Double.QueueAnswer(recusa);
        auto servico = Servico();
        EXPECT_FALSE(servico->AdnCancelarNota(servico->Find(TValue(nota)), Exemplo::Motivo)) << c.status;
        const auto mensagens = Mensagens();
        ASSERT_EQ(1u, mensagens.size()) << c.status;
        // Fixes the beginning of the box up to the details. What follows is the exception's text,
        // of which the next line asks only that it holds the service's answer.
        EXPECT_EQ(0u, mensagens[0].rfind(c.mensagem + "\r\n\r\nDetalhes: ", 0)) << mensagens[0];
        EXPECT_NE(std::string::npos, mensagens[0].find("recusado")) << mensagens[0];
    }
    // Refused credentials: said so, without the service's answer, and the invoice is not cancelled.
    for (const int status : {401, 403}) {
        TokenEmCache();
        TCannedAnswer recusa;
        recusa.Status = status;
        // The answer carries texts that would stand out in the box. The comparison below is with
        // the whole message, so none of them can appear.
        recusa.Body = R"({"error":"invalid_client","detalhe":"recusado"})";
        Double.QueueAnswer(recusa);
        auto servico = Servico();
        EXPECT_FALSE(servico->AdnCancelarNota(servico->Find(TValue(nota)), Exemplo::Motivo)) << status;
        EXPECT_EQ(Uma("Atenção: Não foi possível transmitir o evento de cancelamento ao ADN.\r\nCredenciais "
                      "inválidas ou sem permissão.\r\n" +
                      ConferirCredenciais + "\r\n\r\nA nota não foi cancelada."),
                  Mensagens())
            << status;
    }
    // Without an access key nothing is sent.
    Definir(nota, "NFSE_API_CHAVE_ACESSO", TValue());
    // Forgets the requests of the refused events above, so that the empty list below belongs to
    // this last call.
    Double.ClearRequests();
    auto servico = Servico();
    EXPECT_FALSE(servico->AdnCancelarNota(servico->Find(TValue(nota)), Exemplo::Motivo));
    EXPECT_EQ(Uma("Atenção: Não foi possível transmitir o evento de cancelamento ao ADN.\r\nDados inválidos "
                  "na nota."
                  "\r\n\r\nDetalhes: A nota não possui a chave de acesso da NFS-e nacional."),
              Mensagens());
    EXPECT_TRUE(ApiRequests().empty());
    // Counts over the whole test: none of the refused requests left an event in the double.
    EXPECT_EQ(0, Double.EventCount());
}

// Checks that the container finds the invoice service by the contract other code asks for, and
// that registering twice does no harm.
TEST(NfseRegistration, TheInvoiceServiceAnswersTheInvoicesDataServiceContract) {
    Zuv::Nfse::RegisterNfseClasses();
    Zuv::Nfse::RegisterNfseClasses(); // a second call adds nothing
    const auto classes = Platform::Di::ClassRegistry().Implementing(
        std::type_index(typeid(Vantrel::Persistence::IDataService<TNotaFiscal>)));
    // One entry, although the classes were registered twice; a second entry would make the choice
    // of the implementation ambiguous.
    ASSERT_EQ(1u, classes.size());
    EXPECT_NE(std::string::npos, classes.front()->QualifiedName().find("TNotaFiscalService"));
    EXPECT_TRUE(classes.front()->CanCreate());
}

// The attempt's time is the database server's, as every other time the invoice stores. (This fixture's
// database runs inside the test process, so its clock is the workstation's: the test pins down the source of
// the time, the server's CURRENT_TIMESTAMP, read within the same attempt.)
TEST_F(Transmissao, TheAttemptTimeIsTheServersClock) {
    const int nota = NovaNota();
    // RDB$DATABASE is Firebird's system table with exactly one row, the usual way to select a
    // plain expression. This is the lower limit for the attempt's time.
    const auto antes =
        Zuv::Migrations::Testing::Rows(Sql(), "SELECT CURRENT_TIMESTAMP FROM RDB$DATABASE", {});
    EXPECT_TRUE(Transmitir(nota, true));
    // The stored time and the server's present clock come from one statement. The attempt has to
    // lie between the reading before the transmission and this one, both taken from the same
    // clock.
    const auto linhas = Zuv::Migrations::Testing::Rows(
        Sql(),
        "SELECT NFSE_API_LAST_ATTEMPT_AT, CURRENT_TIMESTAMP FROM TB_NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID",
        {TValue(nota)});
    ASSERT_EQ(1u, linhas.size());
    ASSERT_FALSE(linhas[0][0].IsNull());
    const Platform::Rtl::TDateTime tentativa = linhas[0][0].AsDateTime();
    EXPECT_GE(tentativa, antes.at(0).at(0).AsDateTime());
    EXPECT_LE(tentativa, linhas[0][1].AsDateTime());
}
