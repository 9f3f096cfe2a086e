// The invoice's payment slips, issue, cancellation and undo on a version-58 database, with the real slip
// service, the document printer's calls recorded and the national environment's cancellation event answered
// by the local NFS-e API double.
#include <gtest/gtest.h>
#include <cstdlib>
#include <optional>
#include "Entidades.Zuv.h"
#include "RestService.VantrelApi.h"
#include "Vantrel.Exceptions.h"
#include "VantrelApiSettings.h"
#include "Zuv.Nfse.Api.Exemplos.h"
#include "Zuv.Nfse.Api.Testing.h"
#include "Zuv.Dam.Host.h"
#include "Zuv.Dam.Pix.Testing.h"
#include "Zuv.Nfse.Testing.h"

using namespace Zuv::Model;
using namespace Zuv::Nfse;
using namespace Zuv::Nfse::Testing;
using Zuv::Nfse::Api::Testing::TNfseApiDouble;
using Zuv::Nfse::Api::Testing::TNfseOutcome;
namespace Api = Zuv::Nfse::Api;

namespace {

// Twenty-nine characters, so it passes the fifteen-character minimum wherever a test needs the
// reason to be accepted.
const std::string SMotivo = "Nota emitida com valor errado";

// Reads slips back through the test's own connection, so what the tests compare is what the
// services committed, not what is still pending in their transaction.
class EmissaoNota : public TNotaFiscalDatabase {
protected:
    // One slip row as the database holds it: its revenue ids in line order, total, status, print count.
    struct RDamLido {
        std::vector<int> Receitas;
        std::string Total, Status;
        int QtdImpressao;
    };
    // Returns the invoice's slips of type 1 in id order, so index 0 is the slip with the lowest
    // id. An invoice without slips gives an empty vector.
    std::vector<RDamLido> Dams(int ANota) {
        std::vector<RDamLido> dams;
        for (const auto& r : Zuv::Migrations::Testing::Rows(
                 Sql(),
                 "SELECT REC1_ID, REC2_ID, REC3_ID, REC4_ID, REC5_ID, VALOR_TOTAL, STATUS, QTD_IMPRESSAO "
                 "FROM TB_DAM WHERE ID_DOCUMENTO = :N AND ID_TIPO_DAM = 1 ORDER BY ID_DAM",
                 {TValue(ANota)})) {
            RDamLido d;
            // Empty lines are skipped, so the vector's length is the number of filled lines. A gap
            // between two lines would not show here; EachSlipLineCarriesItsGroupWhole checks the
            // positions.
            for (int i = 0; i < 5; ++i)
                if (!r[i].IsNull())
                    d.Receitas.push_back(r[i].AsInteger());
            // Kept as text so that the comparison covers the scale as well: "65.00" is expected,
            // not "65".
            d.Total = r[5].AsDecimal().ToString();
            d.Status = r[6].AsString();
            // A NULL count becomes -1, so a test that expects 0 fails if the column was left
            // unset.
            d.QtdImpressao = r[7].IsNull() ? -1 : r[7].AsInteger();
            dams.push_back(d);
        }
        return dams;
    }
    int QtdEmitida(int ANota) {
        return Valor("SELECT QTD_EMITIDA FROM TB_NOTA_FISCAL WHERE ID_NOTA_FISCAL = ?", {TValue(ANota)})
            .AsInteger();
    }
    // The four print choices stay fixed and only the receipt type varies. On a first issue the
    // type given here gives way to the one stored on the invoice; a reprint uses it.
    void Emitir(int ANota, const std::string& ATipo = "L") {
        Servico()->EmitirNotaFiscal(ANota, true, true, true, false, ATipo);
    }
};

// The ADN's answers come from the local double of the NFS-e web API.
class CancelamentoAdn : public EmissaoNota {
protected:
    // Lives as long as the fixture object. The settings provider set in SetUp reads its addresses
    // through this, so TearDown has to remove the provider before the double is destroyed.
    TNfseApiDouble Double;
    // Points the API at the local double and fixes everything process-wide that a request depends
    // on: time zone, clock, cached token and the credentials in the parameters row. TearDown puts
    // the process-wide part back.
    void SetUp() override {
        if (const char* tz = std::getenv("TZ"))
            FZona = tz;
        // POSIX writes the offset with the sign reversed: "<-03>3" is a zone named -03, three
        // hours behind UTC, without daylight saving. The C library's local time uses it after
        // tzset.
        setenv("TZ", "<-03>3", 1);
        tzset();
        Api::SetVantrelApiSettingsProvider([this] {
            return Api::TVantrelApiSettings{Double.ApiBaseUrl(false), Double.AuthBaseUrl(false), "ZUV12D",
                                            "1.46.5"};
        });
        // The fixed moment lies two days after the date NotaCompartilhada gives its invoices, so
        // results do not depend on the day the tests run.
        Api::TVantrelApi::SetRelogio([] { return Platform::Rtl::EncodeDateTime(2026, 3, 12, 9, 0, 5, 250); });
        // The token cache outlives a test. Without this, a token obtained by an earlier test could
        // be reused and the token request counts would be wrong.
        Api::ClearCachedAccessToken();
        // A facade created without arguments takes its credentials from this row, so they have to
        // match what the double accepts.
        Exec("UPDATE TB_PARAMETROS SET NFSE_ADN_API_AMBIENTE = 2, NFSE_ADN_API_CLIENT_ID = ?, "
             "NFSE_ADN_API_CLIENT_SECRET = ?",
             {TValue(std::string(TNfseApiDouble::DefaultClientId)),
              TValue(std::string(TNfseApiDouble::DefaultClientSecret))});
    }
    // Undoes the process-wide settings of SetUp, because later tests in the same process would
    // otherwise meet a fixed clock and a provider that refers to a destroyed fixture.
    void TearDown() override {
        Api::SetVantrelApiSettingsProvider({});
        Api::TVantrelApi::SetRelogio({});
        Api::ClearCachedAccessToken();
        // An unset TZ must be removed again, not set to an empty string, which the C library does
        // not treat as the same thing.
        if (FZona)
            setenv("TZ", FZona->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // Builds an invoice that was issued once and shared with the ADN, with one open slip, and
    // returns its id. The access key needs its own update because RNovaNota has no field for it.
    // Repeated calls give different invoices with the same key.
    int NotaCompartilhada() {
        RNovaNota n;
        n.Status = "E";
        n.Data = "2026-03-10";
        n.QtdEmitida = 1;
        n.AdnStatus = "shared";
        const int id = NovaNota(n);
        Exec("UPDATE TB_NOTA_FISCAL SET NFSE_API_CHAVE_ACESSO = ? WHERE ID_NOTA_FISCAL = ?",
             {TValue(std::string(Api::Testing::Exemplo::ChaveAcesso)), TValue(id)});
        NovoDam(id, "L");
        return id;
    }

private:
    // Empty when TZ was not set before the test, which differs from a TZ set to an empty string.
    std::optional<std::string> FZona;
};

} // namespace

TEST_F(EmissaoNota, SlipsFollowTheReceiptType) {
    struct Case {
        const char* Tipo;
        std::vector<std::vector<int>> Receitas;
        std::vector<std::string> Totais;
    };
    // The invoice carries ISS 50.00, the fee 15.00 and IRPF 20.00. Type "S" puts the income tax on
    // a slip of its own, 50.00 + 15.00 = 65.00 and 20.00; "B" and "L" put all three on one slip of
    // 85.00.
    for (const Case& c : std::vector<Case>{{"S", {{ReceitaIss, TaxaV}, {ReceitaIrpf}}, {"65.00", "20.00"}},
                                           {"B", {{ReceitaIss, TaxaV, ReceitaIrpf}}, {"85.00"}},
                                           {"L", {{ReceitaIss, TaxaV, ReceitaIrpf}}, {"85.00"}}}) {
        RNovaNota n;
        n.TipoRecibo = c.Tipo;
        n.Ir = "20.00";
        const int nota = NovaNota(n);
        Servico()->SalvarDAM(nota);
        const auto dams = Dams(nota);
        // Has to stop the test on a mismatch, since the loop below indexes the expected lists by
        // the slips found.
        ASSERT_EQ(dams.size(), c.Receitas.size()) << c.Tipo;
        for (std::size_t i = 0; i < dams.size(); ++i) {
            EXPECT_EQ(dams[i].Receitas, c.Receitas[i]) << c.Tipo << i;
            EXPECT_EQ(dams[i].Total, c.Totais[i]) << c.Tipo << i;
            EXPECT_EQ(dams[i].Status, "L");
            // Saving a slip does not count as printing it; the count rises with an issue.
            EXPECT_EQ(dams[i].QtdImpressao, 0);
        }
    }
    // Without any revenue no slip is saved; an unknown invoice does nothing.
    RNovaNota vazia;
    // Income tax and INSS are left out by default, so clearing these two leaves the invoice with
    // no charge at all.
    vazia.Iss = vazia.Taxa = "";
    const int semReceita = NovaNota(vazia);
    Servico()->SalvarDAM(semReceita);
    EXPECT_TRUE(Dams(semReceita).empty());
    EXPECT_NO_THROW(Servico()->SalvarDAM(424242));
    // A revenue group without its value is refused, and nothing is saved.
    const int incompleta = NovaNota();
    // Only the fee's value is removed and the ISS group stays complete. The empty result below
    // therefore shows that the valid group is not saved on its own either.
    Exec("UPDATE TB_NOTA_FISCAL SET TAXA_VALOR = NULL WHERE ID_NOTA_FISCAL = ?", {TValue(incompleta)});
    EXPECT_THROW(Servico()->SalvarDAM(incompleta), Vantrel::Core::EBusinessException);
    EXPECT_TRUE(Dams(incompleta).empty());
}

// Each group of the invoice goes onto its slip line whole, in order: revenue, value type, base, reference,
// value; the lines after the last stay empty.
TEST_F(EmissaoNota, EachSlipLineCarriesItsGroupWhole) {
    RNovaNota n;
    n.TipoRecibo = "B";
    n.Ir = "20.00";
    const int nota = NovaNota(n);
    Servico()->SalvarDAM(nota);
    std::vector<std::string> linhas;
    for (const auto& r : Zuv::Migrations::Testing::Rows(
             Sql(),
             "SELECT REC1_ID, REC1_TIPO_VALOR, REC1_BASE_CALCULO, REC1_REFERENCIA, REC1_VALOR, "
             "REC2_ID, REC2_TIPO_VALOR, REC2_BASE_CALCULO, REC2_REFERENCIA, REC2_VALOR, "
             "REC3_ID, REC3_TIPO_VALOR, REC3_BASE_CALCULO, REC3_REFERENCIA, REC3_VALOR, "
             "REC4_ID, REC4_TIPO_VALOR, REC4_BASE_CALCULO, REC4_REFERENCIA, REC4_VALOR, "
             "REC5_ID, REC5_TIPO_VALOR, REC5_BASE_CALCULO, REC5_REFERENCIA, REC5_VALOR "
             "FROM TB_DAM WHERE ID_DOCUMENTO = :N AND ID_TIPO_DAM = 1",
             {TValue(nota)}))
        for (int l = 0; l < 5; ++l) {
            std::string texto;
            for (int c = 0; c < 5; ++c) {
                // The 25 columns come flat, five per line: line l, column c is at l * 5 + c, so
                // REC3_VALOR is 2 * 5 + 4 = 14.
                const TValue& v = r[static_cast<std::size_t>(l * 5 + c)];
                texto += (c ? "|" : "") + (v.IsNull() ? std::string("-") : v.AsString());
            }
            linhas.push_back(texto);
        }
    // Five lines mean exactly one slip; a second one would make ten.
    ASSERT_EQ(linhas.size(), 5u);
    EXPECT_EQ(linhas[0], std::to_string(ReceitaIss) + "|I|1000.00|5.00|50.00");
    // A fee of value type V has no base: the base is 0.00 and the reference repeats the value.
    EXPECT_EQ(linhas[1], std::to_string(TaxaV) + "|V|0.00|15.00|15.00");
    // The value is the invoice's own 20.00, although 1.50 % of 1000.00 would be 15.00: the slip
    // copies the stored group and does not recalculate it.
    EXPECT_EQ(linhas[2], std::to_string(ReceitaIrpf) + "|I|1000.00|1.50|20.00");
    EXPECT_EQ(linhas[3], "-|-|-|-|-");
    EXPECT_EQ(linhas[4], "-|-|-|-|-");
}

TEST_F(EmissaoNota, AnIssueCountsSetsTheStatusAndPrintsInOneTransaction) {
    RNovaNota n;
    // The stored type differs from the "B" passed to Emitir, so the recorded print shows which of
    // the two was used.
    n.TipoRecibo = "S";
    const int nota = NovaNota(n);
    Emitir(nota, "B");
    EXPECT_EQ(Status(nota), "E");
    EXPECT_EQ(QtdEmitida(nota), 1);
    // Type "S" still gives a single slip here, because the invoice has no income tax to separate.
    ASSERT_EQ(Dams(nota).size(), 1u);
    EXPECT_EQ(Dams(nota)[0].QtdImpressao, 1);
    ASSERT_EQ(Impressora().Notas.size(), 1u);
    const auto& impressa = Impressora().Notas[0];
    // The printer reads the issue's own uncommitted changes, with the invoice's stored receipt type.
    EXPECT_EQ(impressa.StatusVisto, "E");
    EXPECT_EQ(impressa.QtdEmitidaVista, 1);
    EXPECT_EQ(impressa.TipoRecibo, "S");
    EXPECT_TRUE(Mensagens().empty()); // dated 2025: no transmission, no question

    // A reprint counts again, makes no new slip and takes the dialog's receipt type.
    Emitir(nota, "B");
    EXPECT_EQ(QtdEmitida(nota), 2);
    ASSERT_EQ(Dams(nota).size(), 1u);
    EXPECT_EQ(Dams(nota)[0].QtdImpressao, 2);
    EXPECT_EQ(Impressora().Notas.back().TipoRecibo, "B");
}

TEST_F(EmissaoNota, WithTheIntegrationOffA2026InvoiceAsksAndNoLeavesItEnteredWithItsSlip) {
    RNovaNota n;
    n.Data = "2026-02-10";
    const int nota = NovaNota(n);
    // Answers are queued before the call, since the headless form replies from its queue while the
    // service is running.
    Dialogos().PushAnswer(false);
    Emitir(nota);
    const auto caixas = Dialogos().Shown();
    ASSERT_EQ(caixas.size(), 1u);
    EXPECT_EQ(caixas[0].Title, "ATENÇÃO!");
    EXPECT_TRUE(caixas[0].IsQuestion);
    EXPECT_EQ(caixas[0].Default, Vantrel::Core::TDialogButton::bNo);
    // rfind from position 0 with result 0 tests that the message starts with this text; the rest
    // of it is left open.
    EXPECT_EQ(caixas[0].Message.rfind(
                  "Integração com o ADN desabilitada.\r\n\r\nDe acordo com a Lei Complementar", 0),
              0u);
    EXPECT_EQ(Status(nota), "L");
    EXPECT_EQ(QtdEmitida(nota), 0);
    // The slip is made before the question is asked, so answering no stops the issue but leaves
    // the slip in place.
    EXPECT_EQ(Dams(nota).size(), 1u);
    EXPECT_TRUE(Impressora().Notas.empty());

    // The second attempt finds the slip of the first and uses it, so there is still one slip after
    // the issue.
    Dialogos().PushAnswer(true);
    Emitir(nota);
    EXPECT_EQ(Status(nota), "E");
    EXPECT_EQ(Dams(nota).size(), 1u);
    EXPECT_EQ(Impressora().Notas.size(), 1u);
}

TEST_F(EmissaoNota, AFailingDocumentOrAMissingPermissionIssuesNothing) {
    const int nota = NovaNota();
    // The print comes after the status and count have changed inside the transaction, so "L" and 0
    // below show that the failure rolled both back.
    Impressora().FalharProxima = true;
    EXPECT_ANY_THROW(Emitir(nota));
    EXPECT_EQ(Status(nota), "L");
    EXPECT_EQ(QtdEmitida(nota), 0);
    // The slip made before the transaction stays, uncounted.
    ASSERT_EQ(Dams(nota).size(), 1u);
    EXPECT_EQ(Dams(nota)[0].QtdImpressao, 0);

    NegarPermissao("LAN_NF_EMI");
    const int outra = NovaNota();
    // Written as try and catch, since the message must name the permission key and EXPECT_THROW
    // would check only the type.
    try {
        Emitir(outra);
        ADD_FAILURE() << "the issue must check its permission";
    } catch (const Vantrel::Core::EBusinessException& e) {
        EXPECT_EQ(e.Message(), "Permissão negada: LAN_NF_EMI");
    }
    EXPECT_THROW(Servico()->DialogoEmissao(outra, true), Vantrel::Core::EBusinessException);
    // The permission is checked before the slip is made, so a refused issue leaves no slip behind
    // either.
    EXPECT_TRUE(Dams(outra).empty());
    EXPECT_THROW(Emitir(424242), Vantrel::Core::EBusinessException);
}

TEST_F(EmissaoNota, TheIssueDialogProposesTheChoicesAndIssuesWithTheChosenOnes) {
    Exec("UPDATE TB_PARAMETROS SET IMPRIMIR_OP = 'N'");
    RNovaNota n;
    n.TipoRecibo = "L";
    const int nota = NovaNota(n);
    std::vector<ROpcoesEmissaoNota> propostas;
    // Stands in for the print dialog: it records each proposal, cancels the first time, and the
    // second time returns the proposal with the slip switched on and on a separate sheet.
    TNotaFiscalService::SetDialogoImpressao(
        [&](const ROpcoesEmissaoNota& AOpcoes) -> std::optional<ROpcoesEmissaoNota> {
            propostas.push_back(AOpcoes);
            if (propostas.size() == 1)
                return std::nullopt; // cancelled
            auto escolha = AOpcoes;
            escolha.ImprimirDam = true;
            escolha.DamFolhaSeparada = true;
            return escolha;
        });
    // The second argument becomes the proposed ImprimirNota. This call is cancelled by the
    // callback, so the invoice stays "L".
    Servico()->DialogoEmissao(nota, true);
    EXPECT_EQ(Status(nota), "L");
    Servico()->DialogoEmissao(nota, false);
    ASSERT_EQ(propostas.size(), 2u);
    EXPECT_EQ(propostas[0].TipoRecibo, "L");
    EXPECT_TRUE(propostas[0].ImprimirNota);
    // Follows IMPRIMIR_OP = 'N' in the parameters row, while the receipt type is proposed from the
    // invoice.
    EXPECT_FALSE(propostas[0].ImprimirOp);
    EXPECT_FALSE(propostas[1].ImprimirNota);
    EXPECT_EQ(Status(nota), "E");
    ASSERT_EQ(Impressora().Notas.size(), 1u);
    EXPECT_TRUE(Impressora().Notas[0].Dam);
    // DamFolhaSeparada reaches the printer as Vias, and ImprimirNota keeps the proposed false
    // because the callback did not change it.
    EXPECT_TRUE(Impressora().Notas[0].Vias);
    EXPECT_FALSE(Impressora().Notas[0].Nota);
}

TEST_F(EmissaoNota, CancellationNeedsAReasonAndNoPaidSlip) {
    RNovaNota n;
    n.Status = "E";
    n.QtdEmitida = 1;
    const int nota = NovaNota(n);
    const int dam = NovoDam(nota, "L");
    // Fourteen letters among blanks are refused; fifteen are kept as typed.
    Dialogos().PushInput("   abcdefghijklmn   ");
    EXPECT_FALSE(Servico()->CancelarNota(nota));
    EXPECT_EQ(Mensagens().back(), "Erro: O motivo deve conter, no mínimo, 15 caracteres!");
    EXPECT_EQ(Status(nota), "E");
    Dialogos().PushInput("  abcdefghijklmno ");
    EXPECT_TRUE(Servico()->CancelarNota(nota));
    EXPECT_EQ(Status(nota), "C");
    EXPECT_EQ(Valor("SELECT CANCELAMENTO_MOTIVO FROM TB_NOTA_FISCAL WHERE ID_NOTA_FISCAL = ?", {TValue(nota)})
                  .AsString(),
              "  abcdefghijklmno ");
    EXPECT_FALSE(
        Valor("SELECT CANCELAMENTO_DATA FROM TB_NOTA_FISCAL WHERE ID_NOTA_FISCAL = ?", {TValue(nota)})
            .IsNull());
    EXPECT_EQ(Valor("SELECT STATUS FROM TB_DAM WHERE ID_DAM = ?", {TValue(dam)}).AsString(), "C");

    // Undone: issued before, so "E" again with its slip.
    Dialogos().PushInput(SMotivo);
    EXPECT_TRUE(Servico()->DesfazerCancelamentoNota(nota));
    EXPECT_EQ(Status(nota), "E");
    EXPECT_EQ(Valor("SELECT STATUS FROM TB_DAM WHERE ID_DAM = ?", {TValue(dam)}).AsString(), "L");

    // The slip is marked paid directly in the table. The reason is long enough, so the refusal can
    // come only from the payment.
    Exec("UPDATE TB_DAM SET STATUS = 'P' WHERE ID_DAM = ?", {TValue(dam)});
    Dialogos().PushInput(SMotivo);
    EXPECT_FALSE(Servico()->CancelarNota(nota));
    EXPECT_EQ(Mensagens().back(),
              "Erro: Não é possível cancelar esta nota, pois o DAM referente já foi pago!");
    EXPECT_EQ(Status(nota), "E");
}

TEST_F(EmissaoNota, UndoingReturnsToEnteredUnlessTheInvoiceWasIssued) {
    // Entered, without slips.
    const int semDam = NovaNota();
    Dialogos().PushInput(SMotivo);
    EXPECT_TRUE(Servico()->CancelarNota(semDam));
    Dialogos().PushInput(SMotivo);
    EXPECT_TRUE(Servico()->DesfazerCancelamentoNota(semDam));
    EXPECT_EQ(Status(semDam), "L");
    // Entered with the slip of an issue that stopped at the transmission gate: its slip comes back, it stays
    // "L".
    const int parada = NovaNota();
    const int dam = NovoDam(parada, "L");
    Dialogos().PushInput(SMotivo);
    EXPECT_TRUE(Servico()->CancelarNota(parada));
    Dialogos().PushInput(SMotivo);
    EXPECT_TRUE(Servico()->DesfazerCancelamentoNota(parada));
    EXPECT_EQ(Status(parada), "L");
    EXPECT_EQ(Valor("SELECT STATUS FROM TB_DAM WHERE ID_DAM = ?", {TValue(dam)}).AsString(), "L");

    // One key covers both cancelling and undoing, and the refusal leaves the status as it was.
    NegarPermissao("LAN_NF_CAN");
    EXPECT_THROW(Servico()->CancelarNota(parada), Vantrel::Core::EBusinessException);
    EXPECT_THROW(Servico()->DesfazerCancelamentoNota(parada), Vantrel::Core::EBusinessException);
    EXPECT_EQ(Status(parada), "L");
}

TEST_F(CancelamentoAdn, ASharedInvoiceIsCancelledOnlyWhenTheAdnRegistersTheEvent) {
    struct Case {
        const char* Nome;
        TNfseOutcome Resposta;
        bool Resultado;
        std::string Status, StatusDam;
    };
    // The invoice and its slip move together: both become "C" once the event is registered, and
    // both stay as they were while it is processing or rejected.
    for (const Case& c : std::vector<Case>{
             {"processing", TNfseOutcome::Processing(2), false, "E", "L"},
             {"rejected", TNfseOutcome::Rejected("E0840", "Evento já registrado"), false, "E", "L"},
             {"registered", TNfseOutcome::Registered(), true, "C", "C"}}) {
        const int nota = NotaCompartilhada();
        Double.SetNextEventOutcome(c.Resposta);
        Dialogos().PushInput(SMotivo);
        EXPECT_EQ(Servico()->CancelarNota(nota), c.Resultado) << c.Nome;
        EXPECT_EQ(Status(nota), c.Status) << c.Nome;
        EXPECT_EQ(Dams(nota).at(0).Status, c.StatusDam) << c.Nome;
    }
    // One event per cancellation, including the two that did not succeed, so no attempt was sent
    // twice.
    EXPECT_EQ(Double.EventCount(), 3);
    // A cancellation the ADN registered is not undone here.
    const int nota = NotaCompartilhada();
    Double.SetNextEventOutcome(TNfseOutcome::Registered());
    Dialogos().PushInput(SMotivo);
    ASSERT_TRUE(Servico()->CancelarNota(nota));
    // Empties the list of boxes, so that the comparison below sees only what the undo shows.
    Mensagens();
    EXPECT_FALSE(Servico()->DesfazerCancelamentoNota(nota));
    EXPECT_EQ(Mensagens(),
              (std::vector<std::string>{"Erro: Não é possível desfazer o cancelamento desta nota, pois o "
                                        "cancelamento foi registrado no ADN!"}));
    EXPECT_EQ(Status(nota), "C");
    EXPECT_EQ(Dams(nota).at(0).Status, "C");
}

TEST_F(CancelamentoAdn, AFacadeWithoutArgumentsTakesTheCredentialsOfTheParametersRowAtItsCreation) {
    // The credentials are read now, not at the first request; the rest of the test depends on
    // this.
    const auto doRegistro = Api::CreateVantrelApi();
    EXPECT_NE(nullptr, doRegistro->GetTenantProfile());
    EXPECT_EQ(1, Double.TokenRequestCount());

    // The row changes: a facade made now carries the new credentials, one made before keeps the old ones.
    Exec("UPDATE TB_PARAMETROS SET NFSE_ADN_API_CLIENT_ID = 'outro-municipio', "
         "NFSE_ADN_API_CLIENT_SECRET = 'outro-segredo'");
    Double.SetClient("outro-municipio", "outro-segredo");
    // With the old token still cached, the next call would succeed without ever presenting the new
    // credentials.
    Api::ClearCachedAccessToken();
    EXPECT_NE(nullptr, Api::CreateVantrelApi()->GetTenantProfile());
    EXPECT_EQ(2, Double.TokenRequestCount());
    Api::ClearCachedAccessToken();
    // The older facade has to ask for a token again, with credentials the double no longer
    // accepts.
    EXPECT_THROW(doRegistro->GetTenantProfile(), Api::EOpenApiClientException);

    // Without credentials in the row nothing is requested.
    Exec("UPDATE TB_PARAMETROS SET NFSE_ADN_API_CLIENT_ID = NULL, NFSE_ADN_API_CLIENT_SECRET = NULL");
    // Counted afresh, because the failed call above may itself have added a request.
    const int pedidos = Double.TokenRequestCount();
    EXPECT_THROW(Api::CreateVantrelApi()->GetTenantProfile(), Api::ENfseValidationException);
    EXPECT_EQ(pedidos, Double.TokenRequestCount());
}

TEST_F(EmissaoNota, TheSlipOfAnIssueCarriesTheIssAgreementsBarcodeAndItsPixCode) {
    Zuv::Dam::Testing::TPixServiceDouble pix;
    // Changes a copy of the current host and sets it back, so only the Pix configuration is
    // replaced and the other settings stay.
    auto host = Zuv::Dam::DamHost();
    host.PixConfiguracao = [&pix] { return pix.Configuracao(); };
    Zuv::Dam::SetDamHost(host);
    Exec("UPDATE TB_PARAMETROS SET CNPJ = '12345678000199'");
    // MATCHING on the code updates a bank 001 that already exists instead of adding a second one;
    // the agreement below finds its bank by that code.
    Exec("UPDATE OR INSERT INTO TC_BANCO (ID_BANCO, CODIGO, DESCRICAO) VALUES (90, '001', 'BANCO DO BRASIL') "
         "MATCHING (CODIGO)");
    Exec("INSERT INTO TB_CONVENIO (ID_CONVENIO, DATA, TIPO, FEBRABAN_PRODUTO, FEBRABAN_SEGMENTO, "
         "FEBRABAN_VALOR, "
         "FEBRABAN_EMPRESA, NUMERO_CONVENIO, ID_BANCO, PIX) VALUES (91, '2024-01-01', 'FEBRABAN', '8', '1', "
         "'6', "
         "'0123', '123456', (SELECT ID_BANCO FROM TC_BANCO WHERE CODIGO = '001'), 'S')");
    // The agreement is tied to the ISS revenue alone, yet the slip takes it as a whole, although
    // it also carries the fee line.
    Exec("UPDATE TB_RECEITA SET ID_CONVENIO = 91 WHERE ID_RECEITA = ?", {TValue(ReceitaIss)});
    const int nota = NovaNota();
    Emitir(nota);
    const auto linhas =
        Zuv::Migrations::Testing::Rows(Sql(),
                                       "SELECT ID_CONVENIO, PIX, CODIGO_BARRAS, LINHA_DIGITAVEL, PIX_QRCODE "
                                       "FROM TB_DAM WHERE ID_DOCUMENTO = :N",
                                       {TValue(nota)});
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_EQ(linhas[0][0].AsInteger(), 91);
    EXPECT_EQ(linhas[0][1].AsString(), "S");
    // 44 digits is the length of a FEBRABAN collection barcode; the typed line is longer because
    // of its check digits.
    EXPECT_EQ(linhas[0][2].AsString().size(), 44u);
    EXPECT_NE(linhas[0][3].AsString().find("  "), std::string::npos); // blocks separated by two blanks
    EXPECT_FALSE(linhas[0][4].IsNull());
    // One slip leads to exactly one request to the Pix service during the issue.
    EXPECT_EQ(pix.Requisicoes().size(), 1u);
    EXPECT_EQ(Status(nota), "E");
}
