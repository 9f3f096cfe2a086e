// IPTU batches: a new batch over a range, the range overlap, the due-date copy, and the batch and assessment
// services with their questions, reasons and messages answered by the headless dialog form.
#include "DataService.Iptu.h"
#include "IptuTestes.h"
#include "tax/iptu/UFuncoesImovel.h"
#include "Vantrel.Exceptions.h"

using namespace Zuv::Iptu;
using namespace Zuv::Model;
using Platform::Rtl::EncodeDate;
using Platform::Rtl::TValue;
using Zuv::Iptu::Testing::RImovelTeste;

namespace {

// Fixture for the batch and assessment services. A test inserts its properties with Imovel, then
// builds a batch with Faixa or Amb.NovoLote; this order matters, because a batch takes its
// assessments at the moment it is created. Answers and reasons are queued in Amb.Dialogos() before
// the call that will ask for them. The result is read back in SQL, and the boxes shown are read
// from Caixas and Mensagens.
class Lote : public TIptuTeste {
protected:
    Lote() { Amb.CriarExercicio2024(false); }

    std::shared_ptr<IIptuLoteService> Lotes() { return Servico<IIptuLoteService>(); }
    std::shared_ptr<IIptuLancamentoService> Lancamentos() { return Servico<IIptuLancamentoService>(); }

    // Calls with the same codigo and a higher sequencial add a new version of one property instead
    // of a second property. The id returned belongs to that version, and it is the one an
    // assessment holds in ID_IMOVEL.
    int Imovel(int quadra, int codigo = 0, int sequencial = 1, const char* comando = "I") {
        RImovelTeste v;
        v.Quadra = quadra;
        v.Codigo = codigo;
        v.Sequencial = sequencial;
        v.Comando = comando;
        return Amb.NovoImovel(v);
    }
    // Builds a batch whose lower and upper locations differ only in the third of their five parts,
    // the block. The other parts are 1, as in the properties that Imovel inserts, so the block
    // alone decides what falls in the range. The three installment dates are left null on purpose;
    // the tests on due dates start from that.
    static int Faixa(int quadra1, int quadra2) {
        return TFuncoesCalculoIPTU::IncluirNovoLote(
            "LOTE", Zuv::Iptu::Testing::TIptuAmbiente::Exercicio2024(), EncodeDate(2024, 3, 10), nullptr,
            nullptr, nullptr, 1, 1, quadra1, 1, 1, 1, 1, quadra2, 1, 1);
    }
    // The batch's assessments as "property id:status", in key order.
    std::vector<std::string> Lancamentos(int lote) {
        std::vector<std::string> linhas;
        // Ordering by key shows the order in which the assessments were created, so a test can
        // check that order without knowing the keys.
        for (const auto& v :
             Zuv::Iptu::Sql::Coluna(*Amb.Conexao(),
                                    "SELECT ID_IMOVEL || ':' || STATUS FROM TB_IPTU_LANCAMENTOS "
                                    "WHERE ID_LOTE = :LOTE ORDER BY ID_LANCAMENTO",
                                    {{"LOTE", TValue(lote)}}))
            linhas.push_back(v.AsString());
        return linhas;
    }
    std::string StatusDe(int id_lancamento) {
        return Texto("SELECT STATUS FROM TB_IPTU_LANCAMENTOS WHERE ID_LANCAMENTO = :ID",
                     {{"ID", TValue(id_lancamento)}});
    }
    std::string StatusDam(int id_dam) {
        return Texto("SELECT STATUS FROM TB_DAM WHERE ID_DAM = :ID", {{"ID", TValue(id_dam)}});
    }
};

// The two inner blanks count: 4 + 1 + 2 + 1 + 7 gives exactly the minimum of 15 characters, so one
// character less must be refused.
const char* const Motivo15 = "ERRO DE CALCULO"; // 15 letters

} // namespace

// The properties taken are inserted with blocks 8, 4 and 2 in that order, the reverse of what is
// expected. A batch that followed the property keys instead of the location would therefore fail.
TEST_F(Lote, ANewBatchTakesTheVersionsInForceOfTheRangeInLocationOrder) {
    const int quadra8 = Imovel(8);
    Imovel(5, 300, 1);                          // an older version of property 300...
    const int versao2 = Imovel(4, 300, 2, "A"); // ...whose version in force moved to block 4
    Imovel(6, 301, 1);
    Imovel(6, 301, 2, "C"); // cancelled
    const int quadra2 = Imovel(2);
    Imovel(20); // outside the range
    const int lote = Faixa(2, 8);
    // Property 300 appears once, with its second version. Its first version lies in block 5, also
    // inside 2 to 8, so the range alone would not keep it out.
    EXPECT_EQ(Lancamentos(lote),
              (std::vector<std::string>{std::to_string(quadra2) + ":N", std::to_string(versao2) + ":N",
                                        std::to_string(quadra8) + ":N"}));
    EXPECT_EQ(Texto("SELECT QTD_LANCAMENTOS || '/' || QTD_NOVO || '/' || STATUS_USUARIO || '/' || DESCRICAO "
                    "FROM TB_IPTU_LOTES WHERE ID_LOTE = :L",
                    {{"L", TValue(lote)}}),
              "3/3/teste/LOTE");
    // The null installment dates given by Faixa stay null: creating a batch does not fill them
    // from the exercise. Texto renders a NULL as "<null>".
    EXPECT_EQ(Texto("SELECT DATA_VENCIMENTO_1A_PARCELA FROM TB_IPTU_LOTES WHERE ID_LOTE = :L",
                    {{"L", TValue(lote)}}),
              "<null>");
    EXPECT_EQ(
        Inteiro("SELECT COUNT(*) FROM TB_IPTU_LANCAMENTOS WHERE ID_LOTE = :L AND STATUS_USUARIO = 'teste' "
                "AND STATUS_DATAHORA IS NOT NULL",
                {{"L", TValue(lote)}}),
        3);

    // A reversed range and a range without properties make an empty batch.
    for (const auto& [de, ate] : {std::pair{8, 2}, std::pair{30, 40}}) {
        // The batch row is still written for an empty result, and its count is 0 and not NULL.
        // With 8 to 2 the bounds are not swapped, although block 4 lies between them.
        const int vazio = Faixa(de, ate);
        EXPECT_TRUE(Lancamentos(vazio).empty());
        EXPECT_EQ(
            Inteiro("SELECT QTD_LANCAMENTOS FROM TB_IPTU_LOTES WHERE ID_LOTE = :L", {{"L", TValue(vazio)}}),
            0);
    }
}

TEST_F(Lote, ANullExerciseOrSingleQuotaDateIsRefusedBeforeAnyRow) {
    // This property lies inside the range 0 to 9 used below, so the zero counts at the end come
    // from the refusals and not from an empty selection.
    Imovel(1);
    const auto exercicio = Zuv::Iptu::Testing::TIptuAmbiente::Exercicio2024();
    EXPECT_THROW(TFuncoesCalculoIPTU::IncluirNovoLote("X", nullptr, EncodeDate(2024, 3, 10), nullptr, nullptr,
                                                      nullptr, 0, 0, 0, 0, 0, 9, 9, 9, 9, 9),
                 Vantrel::Core::EBusinessException);
    EXPECT_THROW(TFuncoesCalculoIPTU::IncluirNovoLote("X", exercicio, nullptr, nullptr, nullptr, nullptr, 0,
                                                      0, 0, 0, 0, 9, 9, 9, 9, 9),
                 Vantrel::Core::EBusinessException);
    // An exercise without parameters fails on the database and leaves nothing either.
    EXPECT_THROW(TFuncoesCalculoIPTU::IncluirNovoLote("X", EncodeDate(2031, 1, 1), EncodeDate(2031, 3, 10),
                                                      nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 9, 9, 9, 9,
                                                      9),
                 Platform::Db::EDatabaseError);
    // The counts have no filter, so a header row left behind by one of the three failed calls
    // would show here.
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TB_IPTU_LOTES"), 0);
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TB_IPTU_LANCAMENTOS"), 0);
}

TEST_F(Lote, OverlapCountsAssessmentsOfTheExerciseThatAreNotCancelledBoundsIncluded) {
    Imovel(5);
    const int lote = Faixa(5, 5);
    const auto e24 = Zuv::Iptu::Testing::TIptuAmbiente::Exercicio2024();
    struct Caso {
        int De, Ate;
        bool Conflito;
    };
    // The only assessment is in block 5. Ranges 1-5 and 5-9 touch it with one bound and conflict;
    // 1-4 and 6-9 stop one block short. The reversed 9-1 matches nothing, as when a batch is
    // created.
    for (const auto& c :
         std::vector<Caso>{{1, 5, true}, {5, 9, true}, {1, 4, false}, {6, 9, false}, {9, 1, false}})
        EXPECT_EQ(TFuncoesCalculoIPTU::ExisteConflitoLote(e24, 1, 1, c.De, 1, 1, 1, 1, c.Ate, 1, 1),
                  c.Conflito)
            << c.De << "-" << c.Ate;
    EXPECT_FALSE(
        TFuncoesCalculoIPTU::ExisteConflitoLote(EncodeDate(2025, 1, 1), 1, 1, 1, 1, 1, 1, 1, 9, 1, 1));
    // Cancelling the batch's single assessment frees the range for a new batch, though the batch
    // row itself still exists.
    Status(Ids(lote)[0], "C");
    EXPECT_FALSE(TFuncoesCalculoIPTU::ExisteConflitoLote(e24, 1, 1, 1, 1, 1, 1, 1, 9, 1, 1));
}

TEST_F(Lote, InstallmentDueDatesAreCopiedOnlyWhereABatchHasNone) {
    // No property is inserted: the copy works on the batch row alone, so an empty batch is enough.
    const int lote = Faixa(1, 1);
    Executar("UPDATE TB_IPTU_LOTES SET DATA_VENCIMENTO_2A_PARCELA = '2024-07-01' WHERE ID_LOTE = :L",
             {{"L", TValue(lote)}});
    Executar("UPDATE TB_PARAMETROS_IMOVEL_IPTU SET DATA_VENCIMENTO_3A_PARCELA = NULL");
    TFuncoesCalculoIPTU::AtualizarDataVencimentoParcelasDoLote(
        Zuv::Iptu::Testing::TIptuAmbiente::Exercicio2024());
    // One date for each case: the first was missing and comes from the exercise, the second was
    // set by hand and is kept, the third is missing on both sides and stays null. COALESCE is
    // needed because one NULL would turn the whole concatenation into NULL.
    EXPECT_EQ(Texto("SELECT DATA_VENCIMENTO_1A_PARCELA || ' ' || DATA_VENCIMENTO_2A_PARCELA || ' ' || "
                    "COALESCE(CAST(DATA_VENCIMENTO_3A_PARCELA AS VARCHAR(10)), '-') || ' ' || "
                    "DATA_VENCIMENTO_COTA_UNICA FROM TB_IPTU_LOTES WHERE ID_LOTE = :L",
                    {{"L", TValue(lote)}}),
              "2024-04-10 2024-07-01 - 2024-03-10");
}

// Mind the two meanings of "P": on an assessment it is processed, the state it returns to when its
// emission is cancelled; on a slip in TB_DAM it is paid.
TEST_F(Lote, CancellingABatchsEmissionKeepsTheAssessmentWithAPaidSlipAndItsSlips) {
    for (int q = 1; q <= 3; ++q)
        Imovel(q);
    const int lote = Amb.NovoLote();
    const auto ids = Ids(lote);
    std::vector<std::vector<int>> dams;
    for (int id : ids) {
        Status(id, "E");
        dams.push_back({Amb.NovoDam(id, "L"), Amb.NovoDam(id, "L")});
    }
    // The third one's single quota is paid; its installment stays issued with it.
    Executar("UPDATE TB_DAM SET STATUS = 'P', VALOR_PAGO = 10 WHERE ID_DAM = :ID",
             {{"ID", TValue(dams[2][0])}});
    // The yes/no answer and the reason must both be queued before the call, since CancelarEmissao
    // asks for them while it runs.
    Amb.Dialogos().PushAnswer(true);
    Amb.Dialogos().PushInput(Motivo15);
    EXPECT_TRUE(TFuncoesCalculoIPTU::CancelarEmissao(lote));
    EXPECT_EQ(StatusDe(ids[0]), "P");
    EXPECT_EQ(StatusDe(ids[1]), "P");
    // One paid slip is enough to keep the assessment issued, and the call still returns true for
    // the batch because the other two were cancelled.
    EXPECT_EQ(StatusDe(ids[2]), "E");
    EXPECT_EQ(Texto("SELECT STATUS_MOTIVO FROM TB_IPTU_LANCAMENTOS WHERE ID_LANCAMENTO = :ID",
                    {{"ID", TValue(ids[0])}}),
              Motivo15);
    for (int k = 0; k < 2; ++k)
        for (int dam : dams[k])
            EXPECT_EQ(StatusDam(dam), "C") << dam;
    EXPECT_EQ(StatusDam(dams[2][0]), "P");
    EXPECT_EQ(StatusDam(dams[2][1]), "L");
    // The batch counters follow in the same call: two assessments are back to processed and one is
    // still issued.
    EXPECT_EQ(Texto("SELECT QTD_PROCESSADO || '/' || QTD_EMITIDO FROM TB_IPTU_LOTES WHERE ID_LOTE = :L",
                    {{"L", TValue(lote)}}),
              "2/1");
    const auto caixas = Caixas();
    // Three boxes in a fixed order: the question, with No as its default button, the input for the
    // reason, and the closing message that counts what was left out.
    ASSERT_EQ(caixas.size(), 3u);
    EXPECT_EQ(caixas[0].Message,
              "Cancelar a emissão de todos os lançamentos do lote " + std::to_string(lote) + "?");
    EXPECT_EQ(caixas[0].Title, "Confirmação");
    EXPECT_EQ(caixas[0].Default, Vantrel::Core::TDialogButton::bNo);
    EXPECT_TRUE(caixas[1].IsInput);
    EXPECT_EQ(caixas[1].Title, "Cancelamento de Emissão de IPTU");
    EXPECT_EQ(caixas[1].Message, "Informe o motivo do cancelamento: ");
    EXPECT_EQ(caixas[2].Title, "Atenção");
    EXPECT_EQ(caixas[2].Message,
              "Cancelamento realizado com sucesso. Porém, 1 lançamento não foi cancelado pois o "
              "DAM já se encontra pago.");
}

TEST_F(Lote, AReasonNeedsFifteenLettersWithoutTheBlanksAroundAndIsStoredAsTyped) {
    Imovel(1);
    const int lote = Amb.NovoLote();
    const int id = Ids(lote)[0];
    struct Caso {
        std::string Motivo;
        bool Aceito;
    };
    // The first reason has 20 characters but only 14 once the outer blanks are removed, so it is
    // refused. The last has 15 between its blanks and is accepted, and the blanks are stored with
    // it.
    for (const auto& c : std::vector<Caso>{{"   ERRO DE CALCUL   ", false},
                                           {"", false},
                                           {Motivo15, true},
                                           {"  " + std::string(Motivo15) + " ", true}}) {
        // An accepted round leaves the assessment processed, so each round marks it as issued
        // again and gives it a fresh slip.
        Status(id, "E");
        const int dam = Amb.NovoDam(id, "L");
        const std::size_t antes = Caixas().size();
        Amb.Dialogos().PushAnswer(true);
        Amb.Dialogos().PushInput(c.Motivo);
        EXPECT_EQ(TFuncoesCalculoIPTU::CancelarEmissao(lote, id), c.Aceito) << c.Motivo;
        EXPECT_EQ(StatusDe(id), c.Aceito ? "P" : "E") << c.Motivo;
        EXPECT_EQ(StatusDam(dam), c.Aceito ? "C" : "L") << c.Motivo;
        if (c.Aceito) {
            EXPECT_EQ(Texto("SELECT STATUS_MOTIVO FROM TB_IPTU_LANCAMENTOS WHERE ID_LANCAMENTO = :ID",
                            {{"ID", TValue(id)}}),
                      c.Motivo);
            // One assessment: no message after the change.
            EXPECT_EQ(Caixas().size(), antes + 2);
        } else {
            EXPECT_EQ(Caixas().back().Message, "O motivo deve conter, no mínimo, 15 caracteres!");
            EXPECT_EQ(Caixas().back().Title, "Erro");
        }
        // The slips go so that the next round has only its own to cancel.
        Executar("DELETE FROM TB_DAM");
    }
}

TEST_F(Lote, EmissionCancellingRefusesWhatCannotBeCancelledBeforeAskingAReason) {
    Imovel(1);
    Imovel(2);
    const int lote = Amb.NovoLote();
    const auto ids = Ids(lote);
    // Nothing issued: the error after the question, and no reason is asked.
    Amb.Dialogos().PushAnswer(true);
    // Only the answer is queued, with no reason: the refusal has to come between the two.
    EXPECT_FALSE(Lotes()->CancelarEmissao(lote));
    EXPECT_EQ(Mensagens().back(), "O lote não possui lançamentos emitidos. Cancelamento não realizado!");
    // One assessment whose slip is paid.
    Status(ids[0], "E");
    Amb.NovoDam(ids[0], "P");
    Amb.Dialogos().PushAnswer(true);
    EXPECT_FALSE(Lotes()->CancelarEmissao(lote, ids[0]));
    EXPECT_EQ(Mensagens().back(),
              "Não é possível cancelar este lançamento, pois o DAM referente já foi pago!");
    // The box before the last one is the question, which names the property by its five location
    // parts padded to four digits.
    EXPECT_EQ(Caixas()[Caixas().size() - 2].Message, "Cancelar a emissão do lançamento de IPTU do imóvel "
                                                     "0001.0001.0001.0001.0001?");
    // Declined question, closed exercise, refused permission, unknown ids.
    Amb.Dialogos().PushAnswer(false);
    EXPECT_FALSE(Lotes()->CancelarEmissao(lote));
    // Goes over the boxes shown so far, refused and declined calls alike, to prove that none of
    // them reached the input for a reason.
    for (const auto& c : Caixas())
        EXPECT_FALSE(c.IsInput);
    // Unknown ids raise an exception, while a refusal that depends on the state of the data shows
    // a message and returns false.
    EXPECT_THROW(Lotes()->CancelarEmissao(lote, 999999), Vantrel::Core::EBusinessException);
    EXPECT_THROW(Lotes()->CancelarEmissao(999999, 0), Vantrel::Core::EBusinessException);
    Executar("UPDATE TB_PARAMETROS_IMOVEL_IPTU SET EXERCICIO_ENCERRADO = 'S'");
    EXPECT_FALSE(Lotes()->CancelarEmissao(lote));
    EXPECT_EQ(Mensagens().back(), "O exercício 01/01/2024 já está encerrado!");
    Amb.NegarPermissao("LAN_IPTU_LANC_CAN_EMI");
    // The exercise is still closed here, yet the call throws instead of showing that message, so
    // the permission is checked first.
    EXPECT_THROW(Lotes()->CancelarEmissao(lote), Vantrel::Core::EBusinessException);
    EXPECT_EQ(StatusDe(ids[0]), "E");
}

TEST_F(Lote, CancellingABatchNeedsItsPermissionNoIssuedAssessmentAndAReason) {
    for (int q = 1; q <= 6; ++q)
        Imovel(q);
    const int lote = Amb.NovoLote();
    const auto ids = Ids(lote);
    // A single "E" among the six is enough to refuse the batch. Once it becomes "P" below, the
    // other five states do not stand in the way.
    const char* status[] = {"N", "P", "Z", "I", "C", "E"};
    for (int k = 0; k < 6; ++k)
        Status(ids[k], status[k]);
    EXPECT_FALSE(TFuncoesCalculoIPTU::CancelarLote(lote));
    EXPECT_EQ(Mensagens().back(), "O lote não pode ser cancelado pois possui lançamentos emitidos!");
    Status(ids[5], "P");
    Amb.Dialogos().PushInput("curto");
    EXPECT_FALSE(TFuncoesCalculoIPTU::CancelarLote(lote));
    EXPECT_EQ(Texto("SELECT STATUS FROM TB_IPTU_LOTES WHERE ID_LOTE = :L", {{"L", TValue(lote)}}), "");
    // Gives the assessment that is already cancelled a reason of its own, which cancelling the
    // batch must not overwrite.
    Executar("UPDATE TB_IPTU_LANCAMENTOS SET STATUS_MOTIVO = 'ANTES' WHERE ID_LANCAMENTO = :ID",
             {{"ID", TValue(ids[4])}});
    Amb.Dialogos().PushInput(Motivo15);
    EXPECT_TRUE(TFuncoesCalculoIPTU::CancelarLote(lote));
    for (int id : ids)
        EXPECT_EQ(StatusDe(id), "C");
    EXPECT_EQ(Texto("SELECT STATUS_MOTIVO FROM TB_IPTU_LANCAMENTOS WHERE ID_LANCAMENTO = :ID",
                    {{"ID", TValue(ids[4])}}),
              "ANTES");
    // The count covers all six, including the one cancelled before the batch was.
    EXPECT_EQ(Texto("SELECT STATUS || '/' || QTD_CANCELADO FROM TB_IPTU_LOTES WHERE ID_LOTE = :L",
                    {{"L", TValue(lote)}}),
              "C/6");
    Amb.NegarPermissao("LAN_IPTU_LOTE_CAN");
    EXPECT_THROW(TFuncoesCalculoIPTU::CancelarLote(lote), Vantrel::Core::EBusinessException);
}

TEST_F(Lote, CancellingOneAssessmentStoresItsReasonAndRefusesAnIssuedOne) {
    Imovel(1);
    Imovel(2);
    const int lote = Amb.NovoLote();
    const auto ids = Ids(lote);
    // The second round cancels an assessment that is already cancelled. This is accepted and
    // replaces the reason, which is stored here behind "Motivo: ", unlike the reason of a
    // cancelled emission.
    for (const char* motivo : {"PRIMEIRO MOTIVO DADO", "SEGUNDO MOTIVO DADO"}) {
        Amb.Dialogos().PushAnswer(true);
        Amb.Dialogos().PushInput(motivo);
        TFuncoesCalculoIPTU::CancelarLancamento(0, ids[0]);
        EXPECT_EQ(StatusDe(ids[0]), "C");
        EXPECT_EQ(Texto("SELECT STATUS_MOTIVO FROM TB_IPTU_LANCAMENTOS WHERE ID_LANCAMENTO = :ID",
                        {{"ID", TValue(ids[0])}}),
                  std::string("Motivo: ") + motivo);
        EXPECT_EQ(Mensagens().back(), "Cancelamento realizado com sucesso!");
    }
    // The counter is 1 after two cancellations, because it counts cancelled assessments and not
    // calls.
    EXPECT_EQ(Inteiro("SELECT QTD_CANCELADO FROM TB_IPTU_LOTES WHERE ID_LOTE = :L", {{"L", TValue(lote)}}),
              1);
    Status(ids[1], "E");
    Lancamentos()->CancelarLancamento(ids[1]);
    EXPECT_EQ(Mensagens().back(),
              "Não é possível cancelar o lançamento selecionado, pois o mesmo já foi emitido!");
    EXPECT_EQ(StatusDe(ids[1]), "E");
    EXPECT_THROW(Lancamentos()->CancelarLancamento(999999), Vantrel::Core::EBusinessException);
}

// Unlike the copy that fills only missing dates, this update overwrites the batch's dates with
// those of the exercise, empty ones included.
TEST_F(Lote, DueDatesFromTheExerciseAfterTheQuestionAndTheBatchIsRefreshedEitherWay) {
    Imovel(1);
    const int lote = Faixa(1, 1);
    Executar("UPDATE TB_PARAMETROS_IMOVEL_IPTU SET DATA_VENCIMENTO_COTA_UNICA = '2024-03-20', "
             "DATA_VENCIMENTO_3A_PARCELA = NULL");
    // A wrong counter is planted to make the refresh visible: it must be back at 1 even when the
    // question is declined.
    Executar("UPDATE TB_IPTU_LOTES SET QTD_NOVO = 99, DATA_VENCIMENTO_3A_PARCELA = '2024-09-09'");
    Amb.Dialogos().PushAnswer(false);
    EXPECT_FALSE(Lotes()->AtualizarVencimentoLote(lote));
    EXPECT_EQ(Inteiro("SELECT QTD_NOVO FROM TB_IPTU_LOTES"), 1);
    Amb.Dialogos().PushAnswer(true);
    EXPECT_TRUE(Lotes()->AtualizarVencimentoLote(lote));
    // The single quota moves from 03-10 to 03-20, and the batch's own third date is cleared
    // because the exercise has none.
    EXPECT_EQ(Texto("SELECT DATA_VENCIMENTO_COTA_UNICA || ' ' || DATA_VENCIMENTO_1A_PARCELA || ' ' || "
                    "COALESCE(CAST(DATA_VENCIMENTO_3A_PARCELA AS VARCHAR(10)), '-') FROM TB_IPTU_LOTES"),
              "2024-03-20 2024-04-10 -");
    EXPECT_EQ(Caixas().back().Message,
              "Deseja atualizar as datas de vencimento de acordo com os parâmetros do "
              "exercício?\rCód. Lote: " +
                  std::to_string(lote) + "\rExercício: 01/01/2024\r");
    Executar("UPDATE TB_IPTU_LOTES SET STATUS = 'C'");
    EXPECT_FALSE(Lotes()->AtualizarVencimentoLote(lote));
    EXPECT_EQ(Mensagens().back(),
              "O lote já está cancelado! Impossível realizar atualização de data de vencimento.");
}

TEST_F(Lote, SlipLinesAndTheBatchOfAnAssessment) {
    Imovel(1);
    const int lote = Amb.NovoLote();
    auto lotes = Lotes();
    EXPECT_EQ(lotes->Linha1(lote), "");
    EXPECT_EQ(lotes->Linha2(lote),
              "Após vencimento, solicite a 2ª via nos postos de atendimento ou no site da Prefeitura.");
    // A line made of blanks is stored as typed but counts as not given when read, so a blank
    // second line brings back the standard text. A line with text keeps its outer blanks.
    lotes->AlterarLinhasDAM(lote, "   ", "  Pague em dia  ");
    EXPECT_EQ(Texto("SELECT DAM_LINHA1 FROM TB_IPTU_LOTES"), "   ");
    EXPECT_EQ(lotes->Linha1(lote), "");
    EXPECT_EQ(lotes->Linha2(lote), "  Pague em dia  ");
    lotes->AlterarLinhasDAM(lote, "Linha um", " ");
    EXPECT_EQ(lotes->Linha1(lote), "Linha um");
    EXPECT_EQ(lotes->Linha2(lote),
              "Após vencimento, solicite a 2ª via nos postos de atendimento ou no site da Prefeitura.");
    EXPECT_EQ(lotes->FindByLancamento(Ids(lote)[0])->IdLote(), lote);
    EXPECT_THROW(lotes->FindByLancamento(999999), Vantrel::Core::EBusinessException);
    EXPECT_THROW(lotes->Linha1(999999), Vantrel::Core::EBusinessException);
}

TEST_F(Lote, CountsOfABatchAndTheLastItbiNatureCodeAsANumber) {
    Imovel(1);
    Imovel(2);
    const int lote = Amb.NovoLote();
    Status(Ids(lote)[0], "Z");
    auto imoveis = Servico<IImovelService>();
    EXPECT_EQ(imoveis->qtdLancamentos(lote), 2);
    EXPECT_EQ(imoveis->qtdLancamentosPorStatus(lote, "Z"), 1);
    EXPECT_EQ(imoveis->qtdLancamentosPorStatus(lote, "E"), 0);

    // The expected last code is the row count, which holds only while the seeded codes run from 1
    // without gaps.
    const int seeded = Inteiro("SELECT COUNT(*) FROM TB_NATUREZA_ITBI");
    EXPECT_EQ(TFuncoesITBI::getUltimoCodigoNaturezaITBI(), seeded);
    Executar(
        "INSERT INTO TB_NATUREZA_ITBI (CODIGO, DESCRICAO, PERMITIR_TRANSMITENTE, FRACAO_SOBRE_VALOR_VENAL) "
        "VALUES ('9', 'NOVE', 'S', 0)");
    Executar(
        "INSERT INTO TB_NATUREZA_ITBI (CODIGO, DESCRICAO, PERMITIR_TRANSMITENTE, FRACAO_SOBRE_VALOR_VENAL) "
        "VALUES ('XX', 'TEXTO', 'S', 0)");
    // The new '9' does not become the last code, so codes are compared as numbers: as text it
    // would sort after '10'. 'XX' is no number and is passed over.
    EXPECT_EQ(TFuncoesITBI::getUltimoCodigoNaturezaITBI(), seeded);
    Executar("DELETE FROM TB_NATUREZA_ITBI WHERE CODIGO NOT IN ('9', 'XX')");
    EXPECT_EQ(TFuncoesITBI::getUltimoCodigoNaturezaITBI(), 9);
    Executar("DELETE FROM TB_NATUREZA_ITBI");
    EXPECT_EQ(TFuncoesITBI::getUltimoCodigoNaturezaITBI(), 0);
}
