// The IPTU processing and issuing threads on their own connections, with the notifications drained on the
// main thread; and the decimal rules of the amounts.
#include <algorithm>
#include "IptuTestes.h"
#include "Platform.Rtl.Text.h"
#include "tax/iptu/UFuncoesImovel.h"
#include "UProcessamentoIPTU.h"
#include "Zuv.Migrations.Testing.h"

using namespace Zuv::Iptu;
using namespace Zuv::Model;
using Platform::Rtl::TDecimal;
using Platform::Rtl::TValue;
using Zuv::Iptu::Testing::RImovelTeste;
using Zuv::Iptu::Testing::RNotificacao;
using Zuv::Iptu::Testing::TExecucao;
using M = TProcessadorTipoMensagem;

namespace {

// Parses from text so that the expected amounts are exact; a double literal could already carry a
// binary rounding error.
TDecimal D(const char* texto) {
    return TDecimal::Parse(texto);
}

// RNotificacao holds its type as a plain int, so the enumerators are converted before they are
// compared.
constexpr int N(M tipo) {
    return static_cast<int>(tipo);
}

// Fixture for the two threads. A test inserts properties, creates a batch, runs it with Processar
// and, for slips, with Emitir, which takes only assessments that are already processed. Both hand
// a new thread to FExecucao, which runs it and returns its notifications in order of arrival. An
// optional action sees each notification together with the thread, so a test can cancel the run or
// change a row in the middle of it.
class Processamento : public TIptuTeste {
protected:
    Processamento() { Amb.CriarExercicio2024(); }

    // semFator leaves the property without its exemption factor. Processing such a property fails
    // with an error, which the tests use to make one assessment of a batch break.
    int Imovel(int quadra, bool isentoIptu = false, bool isentoTsu = false, bool semFator = false) {
        RImovelTeste v;
        v.Quadra = quadra;
        v.IsentoIptu = isentoIptu;
        v.IsentoTsu = isentoTsu;
        v.SemFatorIsencao = semFator;
        return Amb.NovoImovel(v);
    }
    // The text goes into the SELECT as it is, so it may be a whole expression such as "STATUS ||
    // '/' || IPTU_VALOR". A column that can be NULL needs COALESCE inside such an expression, or
    // the whole result is NULL.
    std::string Campo(int id, const std::string& coluna) {
        return Texto("SELECT " + coluna + " FROM TB_IPTU_LANCAMENTOS WHERE ID_LANCAMENTO = :ID",
                     {{"ID", TValue(id)}});
    }
    // With lancamento 0 the run covers the whole batch; with an id it covers that assessment only.
    // An exception that ends the run is not thrown from here but kept in FExecucao.Erro().
    std::vector<RNotificacao> Processar(int lote, int lancamento = 0, TExecucao::TAcao acao = nullptr) {
        return FExecucao.Executar(TProcessadorIPTU::Create(lote, lancamento), std::move(acao));
    }
    std::vector<RNotificacao> Emitir(int lote, int lancamento = 0, TExecucao::TAcao acao = nullptr) {
        return FExecucao.Executar(TEmissorIPTU::Create(lote, lancamento), std::move(acao));
    }
    // The slips of an assessment as "parcel:total:IPTU line:fee lines", by parcel number.
    std::vector<std::string> Dams(int id) {
        // Parcel number 0 is the single quota, so it comes first. The four fee lines are in the
        // order TCL, TCC, TIP, TLP.
        std::vector<std::string> linhas;
        for (const auto& v : Zuv::Iptu::Sql::Coluna(
                 *Amb.Conexao(),
                 "SELECT PARCELA_NUM || '/' || PARCELA_QTD || ':' || VALOR_TOTAL || ':' || REC1_VALOR || ':' "
                 "|| "
                 "REC2_VALOR || ',' || REC3_VALOR || ',' || REC4_VALOR || ',' || REC5_VALOR FROM TB_DAM "
                 "WHERE ID_DOCUMENTO = :ID AND ID_TIPO_DAM = 3 ORDER BY PARCELA_NUM",
                 {{"ID", TValue(id)}}))
            linhas.push_back(v.AsString());
        return linhas;
    }
    static std::vector<int> Tipos(const std::vector<RNotificacao>& notificacoes) {
        std::vector<int> tipos;
        for (const auto& n : notificacoes)
            tipos.push_back(n.Tipo);
        return tipos;
    }

    // A member and not a local of Processar, because the error of the last run is read from it
    // after the notifications have been returned.
    TExecucao FExecucao;
};

} // namespace

// An installment is the amount divided by their number and cut, not rounded, to cents, and the
// first takes what is left. For 100.01 in three: 33.336 is cut to 33.33, and the first is 100.01 -
// 2 x 33.33 = 33.35. The single quota is the amount less the discount, rounded: 90.009 gives
// 90.01.
TEST(ValoresIPTU, InstallmentsAreCutAndTheFirstCarriesTheRemainder) {
    struct Caso {
        const char *Valor, *Desconto;
        int n;
        const char *Unica, *Primeira, *Parcela;
    };
    for (const auto& c : std::vector<Caso>{{"100.00", "10", 3, "90.00", "33.34", "33.33"},
                                           {"100.01", "10", 3, "90.01", "33.35", "33.33"},
                                           {"203.99", "10", 2, "183.59", "102.00", "101.99"},
                                           {"0.05", "0", 3, "0.05", "0.03", "0.01"},
                                           {"100.00", "10", 0, "90.00", "0", "0"},
                                           // ties go to the even cent
                                           {"0.25", "10", 1, "0.22", "0.25", "0.25"},
                                           {"0.35", "10", 1, "0.32", "0.35", "0.35"}}) {
        // With n = 0 there is no division: both installment amounts are 0 and only the single
        // quota is given.
        const auto cotas = TValoresIPTU::Cotas(D(c.Valor), c.n, D(c.Desconto));
        EXPECT_EQ(cotas.Unica, D(c.Unica)) << c.Valor << " n=" << c.n;
        EXPECT_EQ(cotas.Primeira, D(c.Primeira)) << c.Valor << " n=" << c.n;
        EXPECT_EQ(cotas.Parcela, D(c.Parcela)) << c.Valor << " n=" << c.n;
        if (c.n > 0) {
            // The rule behind the remainder: the installments add up to the amount to the cent, so
            // nothing is lost or gained by paying in parts.
            EXPECT_EQ(cotas.Primeira + cotas.Parcela * TDecimal(c.n - 1),
                      TValoresIPTU::Arredondar(D(c.Valor)));
        }
    }
    // A tax below the minimum becomes the minimum cut to two decimals, so 25.999 gives 25.99 and
    // not 26.00. A tax above it is left alone.
    EXPECT_EQ(TValoresIPTU::IptuComMinimo(D("20.00"), D("25.999")), D("25.99"));
    EXPECT_EQ(TValoresIPTU::IptuComMinimo(D("203.99"), D("25.999")), D("203.99"));
    EXPECT_EQ(TValoresIPTU::DeReal(203.9944), D("203.99"));
    EXPECT_EQ(TValoresIPTU::DeReal(2399.4400000000001), D("2399.44"));
    // A formula's value goes to its two-decimal column as the database rounds it (half away from zero), while
    // the quotas keep the system's own rounding (ties to even).
    EXPECT_EQ(TValoresIPTU::DeReal(0.125), D("0.13"));
    EXPECT_EQ(TValoresIPTU::DeReal(12.345), D("12.35"));
    EXPECT_EQ(TValoresIPTU::Arredondar(D("0.125")), D("0.12"));
    struct Total {
        bool IsentoIptu, IsentoTsu;
        const char *Iptu, *Vvi, *Esperado;
    };
    // The fees are 5 + 12 + 18 + 9 = 44, and 203.99 + 44 = 247.99. Each exemption removes its own
    // part. The last two rows show a zero tax: with a property value present the total is 0 and
    // the fees are dropped too, but with a property value of 0 the fees remain.
    for (const auto& t : std::vector<Total>{{false, false, "203.99", "20399.44", "247.99"},
                                            {true, false, "203.99", "20399.44", "44"},
                                            {false, true, "203.99", "20399.44", "203.99"},
                                            {true, true, "203.99", "20399.44", "0"},
                                            {false, false, "0", "20399.44", "0"},
                                            {false, false, "0", "0", "44"}})
        EXPECT_EQ(TValoresIPTU::Total(D(t.Iptu), D("5"), D("12"), D("18"), D("9"), D(t.Vvi), t.IsentoIptu,
                                      t.IsentoTsu),
                  D(t.Esperado))
            << t.IsentoIptu << t.IsentoTsu << t.Iptu;
}

TEST_F(Processamento, ABatchOfNewIssuedAndProcessedReportsPositionsOneAndThreeOfThree) {
    for (int q = 1; q <= 3; ++q)
        Imovel(q);
    const int lote = Amb.NovoLote();
    const auto ids = Ids(lote);
    // Puts an issued assessment between a new one and a processed one. Processing passes over the
    // issued one and takes the processed one again.
    Status(ids[1], "E");
    Status(ids[2], "P");
    const auto notificacoes = Processar(lote);
    EXPECT_EQ(FExecucao.Erro(), nullptr);
    // The fields are type, position, message, assessment id and total. The total is 0 while
    // loading, before the count is known. It then counts the whole batch, the skipped assessment
    // included, which is why the positions go from 1 to 3. The outcome of an assessment carries
    // its id but neither position nor total.
    const std::vector<RNotificacao> esperadas = {
        {N(M::pmProcessandoLancamento), 0, "Carregando lançamentos...", 0, 0},
        {N(M::pmProcessamentoIniciado), 0, "", 0, 3},
        {N(M::pmProcessandoLancamento), 0, "Validando parâmetros...", 0, 3},
        {N(M::pmProcessandoLancamento), 1, "Processando lançamento " + std::to_string(ids[0]), ids[0], 3},
        {N(M::pmValidado), 0, "Lançamento OK", ids[0], 0},
        {N(M::pmProcessandoLancamento), 3, "Processando lançamento " + std::to_string(ids[2]), ids[2], 3},
        {N(M::pmValidado), 0, "Lançamento OK", ids[2], 0},
        {N(M::pmProcessamentoFinalizado), 0, "", 0, 0},
    };
    EXPECT_EQ(notificacoes, esperadas);
    EXPECT_EQ(Campo(ids[1], "STATUS"), "E");
    // The issued assessment has no land value, which shows that it was not even calculated.
    EXPECT_EQ(Campo(ids[1], "VVT_VALOR"), "<null>");
    // Two assessments of 247.99 make 495.98. The issued one is counted but adds nothing to the
    // processed amount.
    EXPECT_EQ(
        Texto("SELECT QTD_PROCESSADO || '/' || QTD_EMITIDO || '/' || VALOR_PROCESSADO FROM TB_IPTU_LOTES"),
        "2/1/495.98");
}

// The ids are read in pages of 1,000 keys: a batch one longer than a page still reaches its last assessment.
TEST_F(Processamento, ABatchLongerThanAPageOfIdsReachesItsLastAssessment) {
    Imovel(1);
    const int lote = Amb.NovoLote();
    const int modelo = Ids(lote)[0];
    std::string colunas, valores;
    // Builds both column lists of an INSERT ... SELECT from the table's actual columns, so the
    // copies stay complete when a column is added. Just two values differ from the model: the key,
    // taken from the generator, and the status 'C'.
    for (const auto& coluna : Zuv::Migrations::Testing::Columns(*Amb.Conexao(), "TB_IPTU_LANCAMENTOS")) {
        colunas += (colunas.empty() ? "" : ", ") + coluna;
        valores += (valores.empty() ? "" : ", ") + (coluna == "ID_LANCAMENTO"
                                                        ? std::string("GEN_ID(TB_IPTU_LANCAMENTOS_PK, 1)")
                                                    : coluna == "STATUS" ? std::string("'C'")
                                                                         : coluna);
    }
    // 1,000 cancelled copies before the model, which becomes the batch's last key.
    Executar("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 1000) DO BEGIN INSERT INTO "
             "TB_IPTU_LANCAMENTOS (" +
             colunas + ") SELECT " + valores +
             " FROM TB_IPTU_LANCAMENTOS "
             "WHERE ID_LANCAMENTO = " +
             std::to_string(modelo) + "; I = I + 1; END END");
    // Takes a key after those of the 1,000 copies and moves the model to it. Without this the
    // model would have the lowest key and would be found in the first page.
    const int ultimo = Inteiro("SELECT GEN_ID(TB_IPTU_LANCAMENTOS_PK, 1) FROM RDB$DATABASE");
    Executar("UPDATE TB_IPTU_LANCAMENTOS SET ID_LANCAMENTO = :NOVO WHERE ID_LANCAMENTO = :ID",
             {{"NOVO", TValue(ultimo)}, {"ID", TValue(modelo)}});
    ASSERT_EQ(Ids(lote).size(), 1001u);

    const auto notificacoes = Processar(lote);
    EXPECT_EQ(FExecucao.Erro(), nullptr);
    // The first three notifications are loading, start and parameter check, so index 3 is the
    // first assessment reported. The size is asserted first because the lines below index up to 3.
    ASSERT_GE(notificacoes.size(), 4u);
    EXPECT_EQ(notificacoes[1].Tipo, N(M::pmProcessamentoIniciado));
    EXPECT_EQ(notificacoes[1].Total, 1001);
    // The cancelled copies are passed over without a notification, keeping their positions.
    EXPECT_EQ(notificacoes[3].Tipo, N(M::pmProcessandoLancamento));
    EXPECT_EQ(notificacoes[3].Posicao, 1001);
    EXPECT_EQ(notificacoes[3].IdLancamento, ultimo);
    EXPECT_EQ(notificacoes[3].Total, 1001);
    EXPECT_EQ(notificacoes.back().Tipo, N(M::pmProcessamentoFinalizado));
    EXPECT_EQ(Campo(ultimo, "STATUS"), "P");
}

TEST_F(Processamento, TheFixtureHouseGetsItsValuesFormulasRecordsAndTwoInstallments) {
    const int imovel = Imovel(1);
    const int lote = Amb.NovoLote();
    const int id = Ids(lote)[0];
    Processar(lote, id);
    struct Caso {
        const char *Coluna, *Valor;
    };
    // The amounts follow from one another: 18000.00 + 2399.44 = 20399.44, of which 1 % is
    // 203.9944, kept as 203.99. With the fees 5, 12, 18 and 9 the total is 247.99. The last row
    // lists the revenue ids copied to the assessment.
    for (const auto& c : std::vector<Caso>{
             {"VVT_VALOR", "18000.00"},
             {"VVE_VALOR", "2399.44"},
             {"VVI_VALOR", "20399.44"},
             {"IPTU_VALOR_ORIGINAL", "203.99"},
             {"IPTU_VALOR", "203.99"},
             {"TCL_VALOR", "5.00"},
             {"TCC_VALOR", "12.00"},
             {"TIP_VALOR", "18.00"},
             {"TLP_VALOR", "9.00"},
             {"IPTU_VALOR_TOTAL", "247.99"},
             {"QTD_PARCELAS", "2"},
             {"STATUS", "P"},
             {"ISENTO_IPTU || ISENTO_TSU", "NN"},
             {"STATUS_USUARIO", "teste"},
             {"STATUS_MOTIVO", "<null>"},
             {"IPTU_ID || '/' || TCL_ID || '/' || TCC_ID || '/' || TIP_ID || '/' || TLP_ID", "1/3/4/5/2"}})
        EXPECT_EQ(Campo(id, c.Coluna), c.Valor) << c.Coluna;
    EXPECT_EQ(Campo(id, "VVI_FORMULA"), "VVI := VVT + VVE;\r\n");
    // The variables are kept as text, one per line and sorted by name, with a decimal comma and no
    // trailing zeros. These lines end in a bare carriage return, while the formula above ends in a
    // full line break.
    EXPECT_EQ(Campo(id, "VVI_VARIAVEIS"),
              "Area_Terreno = 300\rArea_Unidade = 80\rTestada_Imovel = 12\rUFM_Valor = 100\rvve = 2399,44\r"
              "vvi = 20399,44\rvvt = 18000\r");
    EXPECT_GT(Inteiro("SELECT SEQUENCIAL_PROCESSAMENTO FROM TB_IPTU_LANCAMENTOS"), 0);
    // The web access code is kept on the property.
    EXPECT_EQ(Texto("SELECT CHAR_LENGTH(SENHA_WEB) FROM TB_IMOVEL WHERE ID = :ID", {{"ID", TValue(imovel)}}),
              "10");
}

// Rate bands by land factor: each property takes the band of its own item of the exercise's factor, the
// second item's as well as the first's; an item without a band gets none.
TEST_F(Processamento, UnderTheLandFactorRateEachPropertyTakesTheBandOfItsOwnItem) {
    // The items are picked by their order of code and not by fixed ids, so the test does not
    // depend on the keys the seed gave them.
    const int primeiro =
        Inteiro("SELECT ID_ITEM FROM TI_FATOR_ITENS WHERE FATOR = 'FT_OCU' ORDER BY COD_ITEM ROWS 1");
    const int segundo =
        Inteiro("SELECT ID_ITEM FROM TI_FATOR_ITENS WHERE FATOR = 'FT_OCU' ORDER BY COD_ITEM ROWS 2 TO 2");
    const int terceiro =
        Inteiro("SELECT ID_ITEM FROM TI_FATOR_ITENS WHERE FATOR = 'FT_OCU' ORDER BY COD_ITEM ROWS 3 TO 3");
    const int casa = Imovel(1); // the fixture house is on the second occupation item
    const int outra = Imovel(2);
    const int sem = Imovel(3);
    // Guards the premise: if the fixture house were on another item, the bands below would be
    // matched to the wrong properties and the amounts would mislead.
    ASSERT_EQ(Inteiro("SELECT FATOR_OCUPACAO FROM TB_IMOVEL WHERE ID = :ID", {{"ID", TValue(casa)}}),
              segundo);
    Executar("UPDATE TB_IMOVEL SET FATOR_OCUPACAO = :I WHERE ID = :ID",
             {{"I", TValue(primeiro)}, {"ID", TValue(outra)}});
    Executar("UPDATE TB_IMOVEL SET FATOR_OCUPACAO = :I WHERE ID = :ID",
             {{"I", TValue(terceiro)}, {"ID", TValue(sem)}});
    // Switches the exercise to a rate looked up by the property's item of the named factor. The
    // other two houses were moved to the first and third items just above.
    Executar("UPDATE TB_PARAMETROS_IMOVEL_IPTU SET TIPO_ALIQUOTA_IPTU = 'F', FATOR_ALIQUOTA_IPTU = 'FT_OCU'");
    // The band covers values from 0 to 100000, so the 20399.44 of the fixture house falls inside
    // it and the item alone decides the rate.
    const auto banda = [&](int item, const char* aliquota) {
        Executar("INSERT INTO TB_IPTU_REGRA_ALIQUOTA (ID, ID_ITEM, ALIQUOTA, VALOR_VENAL_MINIMO, "
                 "VALOR_VENAL_MAXIMO, "
                 "DATA) VALUES (GEN_ID(TB_IPTU_REGRA_ALIQUOTA_PK, 1), :I, :A, 0, 100000, '2024-01-01')",
                 {{"I", TValue(item)}, {"A", TValue(D(aliquota))}});
    };
    banda(primeiro, "1.50");
    banda(segundo, "2.50");
    const int lote = Amb.NovoLote();
    const auto ids = Ids(lote);
    ASSERT_EQ(ids.size(), 3u);
    Processar(lote);
    // VVI 20399.44: 2.5 % is 509.986, 1.5 % is 305.9916.
    EXPECT_EQ(Campo(ids[0], "IPTU_VALOR || '/' || STATUS"), "509.99/P");
    EXPECT_EQ(Campo(ids[1], "IPTU_VALOR || '/' || STATUS"), "305.99/P");
    // The original value is the tax before the minimum is applied, so it shows the missing band as
    // 0; IPTU_VALOR could already have been raised to the minimum.
    EXPECT_EQ(Campo(ids[2], "IPTU_VALOR_ORIGINAL"), "0.00");
}

TEST_F(Processamento, AMissingRevenueCodeIsAParameterErrorAndNoAssessmentChanges) {
    Imovel(1);
    const int lote = Amb.NovoLote();
    // Two faults are planted at once, a missing revenue and a formula that does not parse, to show
    // that the check reports both and does not stop at the first.
    Executar("UPDATE TB_PARAMETROS SET ID_RECEITA_TLP = NULL");
    Executar("UPDATE TB_PARAMETROS_IMOVEL_IPTU SET FORMULA_TCC = 'TCC_VALOR := ;'");
    const auto notificacoes = Processar(lote);
    // Loading, start, parameter check, two errors and the end make six. The run ends as finished,
    // not as cancelled, and no position is reported because no assessment is started.
    ASSERT_EQ(notificacoes.size(), 6u);
    EXPECT_EQ(notificacoes[3],
              (RNotificacao{N(M::pmErroParametro), 0,
                            "Receita de TLP não definida nos parâmetros da empresa.", 0, 0}));
    EXPECT_EQ(notificacoes[4].Tipo, N(M::pmErroParametro));
    // rfind with start 0 can only match at the beginning, so this is a "starts with" test; the
    // rest of the interpreter's message is left open.
    EXPECT_EQ(notificacoes[4].Mensagem.rfind("Fórmula de TCC inválida: Linha 1", 0), 0u)
        << notificacoes[4].Mensagem;
    EXPECT_EQ(notificacoes[5].Tipo, N(M::pmProcessamentoFinalizado));
    EXPECT_EQ(Campo(Ids(lote)[0], "STATUS || COALESCE(VVT_VALOR, '-')"), "N-");
}

TEST_F(Processamento, ExemptionsRunawayFormulasAndTheMinimumDecideStatusAndTotal) {
    Imovel(1, true, true);
    Imovel(2, true, false);
    Imovel(3);
    const int lote = Amb.NovoLote();
    const auto ids = Ids(lote);
    // The third one's land value never ends: the interpreter's step limit gives 0, the assessment is
    // inconsistent and the run goes on.
    Executar("UPDATE TB_PARAMETROS_IMOVEL_IPTU SET FORMULA_VVT = "
             "'if AREA_TERRENO > 0 then begin while AREA_TERRENO > 0 do VVT := 1; end else VVT := 1;'");
    const auto notificacoes = Processar(lote);
    // VVI is the building alone, so the tax 23.99 is raised to the minimum 25.
    EXPECT_EQ(Campo(ids[0], "STATUS || '/' || IPTU_VALOR_TOTAL || '/' || IPTU_VALOR || '/' || VVI_VALOR"),
              "I/0.00/25.00/2399.44");
    EXPECT_EQ(Tipos(notificacoes).back(), N(M::pmProcessamentoFinalizado));
    int avisos = 0;
    for (const auto& n : notificacoes)
        if (n.Tipo == N(M::pmErroLancamento) && n.Mensagem == "VVT Zerado")
            ++avisos;
    // One notice for each of the three properties: all have land, so the endless loop is entered
    // for each and none of them ends the run.
    EXPECT_EQ(avisos, 3);

    // Both exemptions with values that raise no notice: "Z", total 0, the values kept.
    Executar("UPDATE TB_PARAMETROS_IMOVEL_IPTU SET FORMULA_VVT = :F",
             {{"F", TValue(TFuncoesCalculoIPTU::getFormulaPadrao("VVT"))}});
    // Puts the three back to new, so that the next run takes them with the restored formula.
    Executar("UPDATE TB_IPTU_LANCAMENTOS SET STATUS = 'N'");
    Processar(lote);
    EXPECT_EQ(Campo(ids[0], "STATUS || '/' || IPTU_VALOR_TOTAL || '/' || IPTU_VALOR || '/' || TLP_VALOR"),
              "Z/0.00/203.99/9.00");
    // With the tax exempt only the fees are left, 5 + 12 + 18 + 9 = 44. The assessment is still
    // processed and payable, so it keeps its two installments.
    EXPECT_EQ(Campo(ids[1], "STATUS || '/' || IPTU_VALOR_TOTAL || '/' || QTD_PARCELAS"), "P/44.00/2");
    EXPECT_EQ(Campo(ids[2], "STATUS || '/' || IPTU_VALOR_TOTAL"), "P/247.99");
    // The batch's exempt amount is what the fully exempt assessment would have cost, 203.99 + 44,
    // and not its total of 0. The one with only the tax exempt is not counted.
    EXPECT_EQ(Texto("SELECT VALOR_ISENTO || '/' || QTD_ISENTO FROM TB_IPTU_LOTES"), "247.99/1");

    // A computed tax below the minimum is raised to the minimum cut to two decimals.
    Executar(
        "UPDATE TB_PARAMETROS_IMOVEL_IPTU SET FORMULA_IPTU = 'IPTU_VALOR := 20;', VALOR_MINIMO_IPTU = 250");
    // Runs on one assessment that is already processed, with no reset to new. The tax 20 becomes
    // 250, the total is 250 + 44 = 294, and the value before the minimum stays visible in
    // IPTU_VALOR_ORIGINAL.
    Processar(lote, ids[2]);
    EXPECT_EQ(Campo(ids[2], "IPTU_VALOR_ORIGINAL || '/' || IPTU_VALOR || '/' || IPTU_VALOR_TOTAL || '/' || "
                            "QTD_PARCELAS"),
              "20.00/250.00/294.00/2");
}

TEST_F(Processamento, CancellingDuringTheRunCompletesTheAssessmentInWorkAndReportsCancelled) {
    for (int q = 1; q <= 3; ++q)
        Imovel(q);
    const int lote = Amb.NovoLote();
    const auto ids = Ids(lote);
    // The action cancels when the first position is announced, before that assessment is done. It
    // is finished all the same, because the request takes effect between assessments and never
    // leaves one half written.
    const auto notificacoes = Processar(lote, 0, [](const RNotificacao& n, TThreadIPTU& thread) {
        if (n.Tipo == N(M::pmProcessandoLancamento) && n.Posicao == 1)
            thread.Cancelar();
    });
    EXPECT_EQ(Campo(ids[0], "STATUS"), "P");
    EXPECT_EQ(Campo(ids[1], "STATUS"), "N");
    EXPECT_EQ(Tipos(notificacoes).back(), N(M::pmProcessamentoCancelado));
    // The batch counters are brought up to date for a cancelled run too.
    EXPECT_EQ(Texto("SELECT QTD_PROCESSADO || '/' || QTD_NOVO FROM TB_IPTU_LOTES"), "1/2");
}

// Notifications that the thread does not wait for reach the receiver as waited ones do: the same ones in the
// same order with the same assessments, for processing and issuing. A cancel in the first assessment's
// position notification stops the run after it in both ways; one in its outcome does so when waited for, and
// at the latest after the next assessment when not.
TEST_F(Processamento, NotificationsInOrderAreTheWaitedOnesAndACancelInOneStopsTheRunAsWell) {
    // Processed, both exemptions, no land value (a notice), the tax exemption alone.
    Imovel(1);
    // The four houses are meant to end in different states: "P", "Z", "I" and "P". The mix lets
    // the two ways of delivery be compared over several outcomes at once.
    Imovel(2, true, true);
    Imovel(3);
    Imovel(4, true, false);
    Executar("UPDATE TB_IMOVEL SET AREA_TERRENO = 0 WHERE INSCRICAO_QUADRA = 3");
    // What one way of delivery produced: a full processing run, the issuing of the same batch, and
    // two runs cancelled at different moments, with the states they left behind.
    struct RRodada {
        std::vector<RNotificacao> Processamento, Emissao, NaPosicao, NoResultado;
        std::string StatusNaPosicao, StatusNoResultado;
    };
    auto rodar = [&](TEntregaNotificacao AEntrega) {
        RRodada r;
        // The assessments by their place in the batch, so that two batches compare.
        std::vector<int> ids;
        // Replaces the keys by the place in the batch, as a negative number in the id field and as
        // "#1", "#2" in the messages. It reads ids by reference, so ids must already hold the keys
        // of the batch whose notifications are passed in.
        auto semIds = [&](std::vector<RNotificacao> ns) {
            for (auto& n : ns)
                for (std::size_t k = 0; k < ids.size(); ++k) {
                    if (n.IdLancamento == ids[k])
                        n.IdLancamento = -static_cast<int>(k + 1);
                    n.Mensagem = Platform::Rtl::StringReplaceAll(n.Mensagem, std::to_string(ids[k]),
                                                                 "#" + std::to_string(k + 1));
                }
            return ns;
        };
        // One letter per assessment in batch order, so "PNNN" means that only the first was
        // processed.
        auto status = [&] {
            std::string s;
            for (int id : ids)
                s += Campo(id, "STATUS");
            return s;
        };
        // A separate runner for each way of delivery, so that the setting does not touch
        // FExecucao.
        TExecucao execucao;
        execucao.Entrega(AEntrega);
        // Each run to be compared gets a new batch over the same four properties, since a batch
        // already processed would not start from new assessments.
        const int lote = Amb.NovoLote();
        ids = Ids(lote);
        r.Processamento = semIds(execucao.Executar(TProcessadorIPTU::Create(lote)));
        // Issues the batch processed just above; in the opposite order there would be nothing to
        // issue.
        r.Emissao = semIds(execucao.Executar(TEmissorIPTU::Create(lote)));
        auto cancelar = [&](M ATipo, std::vector<RNotificacao>& ANotificacoes, std::string& AStatus) {
            const int cancelado = Amb.NovoLote();
            ids = Ids(cancelado);
            ANotificacoes = semIds(execucao.Executar(
                TProcessadorIPTU::Create(cancelado), [ATipo](const RNotificacao& n, TThreadIPTU& thread) {
                    // The position has to be checked because the loading and parameter messages
                    // have the same type with position 0. Without it the run would be cancelled
                    // before its first assessment.
                    if (n.Tipo == N(ATipo) && (ATipo == M::pmValidado || n.Posicao == 1))
                        thread.Cancelar();
                }));
            AStatus = status();
        };
        cancelar(M::pmProcessandoLancamento, r.NaPosicao, r.StatusNaPosicao);
        cancelar(M::pmValidado, r.NoResultado, r.StatusNoResultado);
        return r;
    };
    // The waited run is the reference for the other one, which must give the same lists.
    const RRodada aguardada = rodar(TEntregaNotificacao::Aguardada);
    const RRodada emOrdem = rodar(TEntregaNotificacao::EmOrdem);
    EXPECT_EQ(emOrdem.Processamento, aguardada.Processamento);
    EXPECT_EQ(emOrdem.Emissao, aguardada.Emissao);
    EXPECT_EQ(emOrdem.NaPosicao, aguardada.NaPosicao);
    EXPECT_EQ(aguardada.StatusNaPosicao, "PNNN");
    EXPECT_EQ(emOrdem.StatusNaPosicao, "PNNN");
    EXPECT_EQ(aguardada.StatusNoResultado, "PNNN");
    // Without waiting, the thread may already be in the second assessment when the cancel reaches
    // it. That one is then completed as "Z", as it has both exemptions, so both results are right.
    EXPECT_TRUE(emOrdem.StatusNoResultado == "PNNN" || emOrdem.StatusNoResultado == "PZNN")
        << emOrdem.StatusNoResultado;
    // The notifications of the assessments done are the waited ones', and the run ends as cancelled.
    ASSERT_GE(emOrdem.NoResultado.size(), aguardada.NoResultado.size());
    // The last waited notification, the cancelled end, is left out because the other run may
    // report one more assessment before its own end. The size assertion above keeps std::equal
    // from reading past the shorter list.
    EXPECT_TRUE(std::equal(aguardada.NoResultado.begin(), aguardada.NoResultado.end() - 1,
                           emOrdem.NoResultado.begin()));
    EXPECT_EQ(Tipos(emOrdem.NoResultado).back(), N(M::pmProcessamentoCancelado));
    EXPECT_EQ(Tipos(aguardada.NaPosicao).back(), N(M::pmProcessamentoCancelado));
    // Every assessment is reported, the third with its notice, and the two processed ones are issued.
    EXPECT_EQ(std::count(aguardada.Processamento.begin(), aguardada.Processamento.end(),
                         RNotificacao{N(M::pmErroLancamento), 0, "VVT Zerado", -3, 0}),
              1);
    // Three opening notifications, a position and an outcome for each of the four assessments, and
    // the end: 3 + 4 x 2 + 1 = 12.
    EXPECT_EQ(aguardada.Processamento.size(), 12u);
    // Issuing has no notification for its parameter check, so with two assessments to issue it is
    // 2 + 2 x 2 + 1 = 7.
    EXPECT_EQ(aguardada.Emissao.size(), 7u);
    EXPECT_EQ(Tipos(aguardada.Emissao).back(), N(M::pmProcessamentoFinalizado));
}

// Each assessment has its own transaction. The first is already stored when the second fails, the
// second leaves nothing, and the third is not started because the failure ends the run.
TEST_F(Processamento, AFailingAssessmentRollsBackOnlyItselfAndEndsTheRunAsCancelled) {
    Imovel(1);
    const int semFator = Imovel(2, false, false, true);
    Imovel(3);
    const int lote = Amb.NovoLote();
    const auto ids = Ids(lote);
    const auto notificacoes = Processar(lote);
    EXPECT_EQ(Campo(ids[0], "STATUS"), "P");
    // The processing sequence is NULL again, so the rollback undid what the attempt had written,
    // not just the status.
    EXPECT_EQ(Campo(ids[1], "STATUS || COALESCE(SEQUENCIAL_PROCESSAMENTO, '-')"), "N-");
    EXPECT_EQ(Campo(ids[2], "STATUS"), "N");
    // The web access code written in the failed transaction went with it.
    EXPECT_EQ(
        Texto("SELECT COALESCE(SENHA_WEB, '-') FROM TB_IMOVEL WHERE ID = :ID", {{"ID", TValue(semFator)}}),
        "-");
    const std::string codigo =
        Texto("SELECT CODIGO FROM TB_IMOVEL WHERE ID = :ID", {{"ID", TValue(semFator)}});
    const std::string mensagem = "Fator de isenção de IPTU/TSU não informado no imóvel " + codigo;
    const std::vector<RNotificacao> fim(notificacoes.end() - 3, notificacoes.end());
    // The failure is reported twice: first as a notice on the assessment, without a position, then
    // as the error of the run with position 2 of 3 and the id in front of the message. The end
    // follows as cancelled.
    EXPECT_EQ(fim, (std::vector<RNotificacao>{
                       {N(M::pmErroLancamento), 0, mensagem, ids[1], 0},
                       {N(M::pmErroLancamento), 2,
                        "Erro no Processamento do lançamento " + std::to_string(ids[1]) + "\r" + mensagem,
                        ids[1], 3},
                       {N(M::pmProcessamentoCancelado), 0, "", 0, 0}}));
    EXPECT_EQ(Texto("SELECT QTD_PROCESSADO FROM TB_IPTU_LOTES"), "1");
}

TEST_F(Processamento, AnAssessmentChangedAtAnotherStationIsSkippedAndReported) {
    Imovel(1);
    Imovel(2);
    const int lote = Amb.NovoLote();
    const auto ids = Ids(lote);
    // A second connection plays the other station, so its change is made outside the run's own
    // transaction.
    auto outra = Amb.Db().Connect();
    // The change is made when the first assessment is announced, after the run has picked it but
    // before its values are written. This is the gap in which a blind update would overwrite the
    // cancellation.
    const auto notificacoes = Processar(lote, 0, [&](const RNotificacao& n, TThreadIPTU&) {
        if (n.Tipo == N(M::pmProcessandoLancamento) && n.Posicao == 1)
            Zuv::Iptu::Sql::Executar(*outra,
                                     "UPDATE TB_IPTU_LANCAMENTOS SET STATUS = 'C' WHERE ID_LANCAMENTO = :ID",
                                     {{"ID", TValue(ids[0])}});
    });
    EXPECT_EQ(Campo(ids[0], "STATUS || COALESCE(VVT_VALOR, '-')"), "C-");
    EXPECT_EQ(Campo(ids[1], "STATUS"), "P");
    // Index 4 comes after the three opening notifications and the position. A skipped assessment
    // is reported with its position, and the run goes on to the second one.
    EXPECT_EQ(notificacoes[4], (RNotificacao{N(M::pmErroLancamento), 1,
                                             "O lançamento " + std::to_string(ids[0]) +
                                                 " foi alterado em outra estação e não foi processado.",
                                             ids[0], 2}));
    // Finished and not cancelled: unlike a failing assessment, one changed elsewhere does not end
    // the run.
    EXPECT_EQ(Tipos(notificacoes).back(), N(M::pmProcessamentoFinalizado));
}

TEST_F(Processamento, UnknownBatchOrAssessmentEndsTheRunWithABusinessError) {
    struct Caso {
        int Lote, Lancamento;
        const char* Mensagem;
    };
    Imovel(1);
    const int lote = Amb.NovoLote();
    for (const auto& c :
         std::vector<Caso>{{999999, 0, "O lote de IPTU 999999 não está cadastrado."},
                           {lote, 999999, "O lançamento de IPTU 999999 não está cadastrado."}})
        for (bool emitir : {false, true}) {
            const auto notificacoes = emitir ? Emitir(c.Lote, c.Lancamento) : Processar(c.Lote, c.Lancamento);
            // Has to be an ASSERT, because rethrowing a null exception pointer is undefined
            // behaviour.
            ASSERT_NE(FExecucao.Erro(), nullptr);
            try {
                std::rethrow_exception(FExecucao.Erro());
            } catch (const std::exception& e) {
                EXPECT_STREQ(e.what(), c.Mensagem);
            }
            // At most the loading notification is allowed: the run stops before it can report a
            // start or an end, so a receiver learns of the failure from the error alone.
            EXPECT_LE(notificacoes.size(), 1u);
        }
}

// ---- issuing ----

TEST_F(Processamento, IssuingWritesTheSingleQuotaAndInstallmentSlipsWithBarcodesOnTheirIds) {
    Imovel(1);
    Imovel(2);
    const int lote = Amb.NovoLote();
    const auto ids = Ids(lote);
    Processar(lote);
    Executar("UPDATE TB_IPTU_LOTES SET DATA_VENCIMENTO_2A_PARCELA = NULL");
    // An inconsistent assessment is left out of issuing without a notification.
    Status(ids[1], "I");
    const auto notificacoes = Emitir(lote);
    EXPECT_EQ(
        Tipos(notificacoes),
        (std::vector<int>{N(M::pmProcessandoLancamento), N(M::pmProcessamentoIniciado),
                          N(M::pmProcessandoLancamento), N(M::pmValidado), N(M::pmProcessamentoFinalizado)}));
    // The total counts only the assessments that can be issued, unlike processing, where the
    // skipped ones are part of it.
    EXPECT_EQ(notificacoes[1].Total, 1);
    EXPECT_EQ(notificacoes[2].Mensagem, "Emitindo lançamento " + std::to_string(ids[0]));
    EXPECT_EQ(notificacoes[3].Mensagem, "Emissão OK");
    // On the single quota the 10 % discount is applied to each line: 203.99 gives 183.59, the fees
    // give 4.50, 10.80, 16.20 and 8.10, and the sum is 223.19. The installments have no discount:
    // each fee is halved, the tax splits into 102.00 and 101.99, and 124.00 + 123.99 is the full
    // 247.99.
    EXPECT_EQ(Dams(ids[0]), (std::vector<std::string>{"0/2:223.19:183.59:4.50,10.80,16.20,8.10",
                                                      "1/2:124.00:102.00:2.50,6.00,9.00,4.50",
                                                      "2/2:123.99:101.99:2.50,6.00,9.00,4.50"}));
    EXPECT_TRUE(Dams(ids[1]).empty());
    EXPECT_EQ(Campo(ids[0], "STATUS"), "E");
    // The batch's missing date came from the exercise at the start of the run.
    EXPECT_EQ(Texto("SELECT DATA_VENCIMENTO FROM TB_DAM WHERE PARCELA_NUM = 2"), "10/05/2024");
    EXPECT_EQ(Texto("SELECT DATA_VENCIMENTO_2A_PARCELA FROM TB_IPTU_LOTES"), "10/05/2024");
    for (const auto& v : Zuv::Iptu::Sql::Coluna(
             *Amb.Conexao(), "SELECT ID_DAM || '|' || CODIGO_BARRAS || '|' || LINHA_DIGITAVEL || '|' "
                             "|| BASE_CALCULO_VALOR || '|' || STATUS || '|' || QTD_IMPRESSAO || '|' "
                             "|| REC1_TIPO_VALOR || '|' || ID_CONVENIO FROM TB_DAM")) {
        const auto partes = Platform::Rtl::SplitString(v.AsString(), "|");
        ASSERT_EQ(partes.size(), 8u) << v.AsString();
        ASSERT_EQ(partes[1].size(), 44u) << partes[1];
        // The six digits at offset 27 of the 44-digit barcode (19 + 8) are the slip's own id. The
        // id must therefore be known before the barcode is made. stoi drops the leading zeros for
        // the comparison.
        EXPECT_EQ(std::stoi(partes[1].substr(partes[1].size() - 25, 14).substr(8, 6)), std::stoi(partes[0]));
        // The first block of the typed line is the first eleven barcode digits, a dash and one
        // more digit. That last digit is read from the line itself, so the comparison covers the
        // eleven digits and the dash.
        EXPECT_EQ(partes[2].substr(0, 13), partes[1].substr(0, 11) + "-" + partes[2].substr(12, 1));
        EXPECT_NE(partes[2].find("  "), std::string::npos);
        // The base is the full total of the assessment on each slip, neither discounted nor split.
        EXPECT_EQ(partes[3], "247.99");
        EXPECT_EQ(partes[4] + partes[5] + partes[6], "L0V");
    }
    // The issued amount is the assessment's total counted once, not the sum of its three slips.
    EXPECT_EQ(Texto("SELECT QTD_EMITIDO || '/' || VALOR_EMITIDO FROM TB_IPTU_LOTES"), "1/247.99");
}

TEST_F(Processamento, ExemptIptuSlipsCarryOnlyTheFeesAndNoInstallmentsGiveTheSingleQuotaOnly) {
    Imovel(1, true, false);
    Imovel(2);
    const int lote = Amb.NovoLote();
    const auto ids = Ids(lote);
    Processar(lote);
    // The second one's total is not above the minimum now: no installments.
    Executar("UPDATE TB_PARAMETROS_IMOVEL_IPTU SET VALOR_MINIMO_IPTU = 300");
    // Clears the number of installments of the first one; a missing number is issued as none, with
    // just the single quota.
    Executar("UPDATE TB_IPTU_LANCAMENTOS SET QTD_PARCELAS = NULL WHERE ID_LANCAMENTO = :ID",
             {{"ID", TValue(ids[0])}});
    Emitir(lote);
    // The tax line stays on the slip with 0.00, and the total is the fees less the discount: 44 x
    // 0.9 = 39.60. The base checked next still includes the exempt tax.
    EXPECT_EQ(Dams(ids[0]), (std::vector<std::string>{"0/0:39.60:0.00:4.50,10.80,16.20,8.10"}));
    EXPECT_EQ(
        Texto("SELECT BASE_CALCULO_VALOR FROM TB_DAM WHERE ID_DOCUMENTO = :ID", {{"ID", TValue(ids[0])}}),
        "247.99");
    EXPECT_EQ(Dams(ids[1]), (std::vector<std::string>{"0/0:223.19:183.59:4.50,10.80,16.20,8.10"}));
    // Processing had stored 2 here. Issuing decides again with the current minimum, 247.99 against
    // 300, and writes the result back.
    EXPECT_EQ(Campo(ids[1], "QTD_PARCELAS"), "0");
}

TEST_F(Processamento, AFailedIssueRollsBackItsSlipsAndEndsLikeAFailedProcessingRun) {
    Imovel(1);
    Imovel(2);
    const int lote = Amb.NovoLote();
    const auto ids = Ids(lote);
    Processar(lote);
    // The second one's agreement cannot make a barcode.
    Executar("UPDATE TB_IPTU_LANCAMENTOS SET IPTU_ID = NULL WHERE ID_LANCAMENTO = :ID",
             {{"ID", TValue(ids[1])}});
    Executar(
        "INSERT INTO TB_CONVENIO (ID_CONVENIO, DATA, TIPO, ID_BANCO, PIX) VALUES (GEN_ID(TB_CONVENIO_PK, 1), "
        "'2024-01-01', 'FEBRABAN', (SELECT MAX(ID_BANCO) FROM TC_BANCO), 'N')");
    Executar("UPDATE TB_RECEITA SET ID_CONVENIO = (SELECT MAX(ID_CONVENIO) FROM TB_CONVENIO) WHERE "
             "ID_RECEITA = 3");
    const auto notificacoes = Emitir(lote);
    EXPECT_EQ(Campo(ids[0], "STATUS"), "E");
    EXPECT_EQ(Campo(ids[1], "STATUS"), "P");
    EXPECT_TRUE(Dams(ids[1]).empty());
    // The slips of the first one survive, because each assessment is issued in a transaction of
    // its own.
    EXPECT_EQ(Dams(ids[0]).size(), 3u);
    ASSERT_GE(notificacoes.size(), 2u);
    EXPECT_EQ(notificacoes[notificacoes.size() - 2].Tipo, N(M::pmErroLancamento));
    EXPECT_EQ(notificacoes[notificacoes.size() - 2].IdLancamento, ids[1]);
    EXPECT_EQ(Tipos(notificacoes).back(), N(M::pmProcessamentoCancelado));
    // The failed one counts as processed again, so it can be issued later once its cause is
    // removed.
    EXPECT_EQ(Texto("SELECT QTD_EMITIDO || '/' || QTD_PROCESSADO FROM TB_IPTU_LOTES"), "1/1");
}

TEST_F(Processamento, IssuingChecksItsParametersAndNeverIssuesAnAssessmentTwice) {
    Imovel(1);
    Imovel(2);
    const int lote = Amb.NovoLote();
    const auto ids = Ids(lote);
    Processar(lote);
    // As in processing, two parameters are removed together to show that each gets its own message
    // before the run ends.
    Executar(
        "UPDATE TB_PARAMETROS_IMOVEL_IPTU SET DESCONTO_COTA_UNICA = NULL, DATA_VENCIMENTO_3A_PARCELA = NULL");
    auto notificacoes = Emitir(lote);
    // Loading, start, two errors and the end. The check comes before the first assessment, so no
    // slip is written.
    ASSERT_EQ(notificacoes.size(), 5u);
    EXPECT_EQ(notificacoes[2].Mensagem,
              "Data de Vencimento da 3a parcela não está definido na tabela de parâmetros do IPTU.");
    EXPECT_EQ(notificacoes[3].Mensagem, "Desconto da cota única não definido nos parâmetros do exercício.");
    EXPECT_EQ(notificacoes[4].Tipo, N(M::pmProcessamentoFinalizado));
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TB_DAM"), 0);

    // Another station issues the first one while this run is at it: it is skipped, the second one issued.
    Executar("UPDATE TB_PARAMETROS_IMOVEL_IPTU SET DESCONTO_COTA_UNICA = 10, DATA_VENCIMENTO_3A_PARCELA = "
             "'2024-06-10'");
    auto outra = Amb.Db().Connect();
    // Marks the first one as issued when its position is announced. Only the status is written,
    // without slips, so slips found for it later could only come from this run.
    notificacoes = Emitir(lote, 0, [&](const RNotificacao& n, TThreadIPTU&) {
        if (n.Tipo == N(M::pmProcessandoLancamento) && n.Posicao == 1)
            Zuv::Iptu::Sql::Executar(*outra,
                                     "UPDATE TB_IPTU_LANCAMENTOS SET STATUS = 'E' WHERE ID_LANCAMENTO = :ID",
                                     {{"ID", TValue(ids[0])}});
    });
    EXPECT_TRUE(Dams(ids[0]).empty());
    EXPECT_EQ(Dams(ids[1]).size(), 3u);
    // Index 3 and not 4 as in processing, because issuing sends two opening notifications instead
    // of three.
    EXPECT_EQ(notificacoes[3], (RNotificacao{N(M::pmErroLancamento), 1,
                                             "O lançamento " + std::to_string(ids[0]) +
                                                 " foi alterado em outra estação e não foi emitido.",
                                             ids[0], 2}));
    EXPECT_EQ(Tipos(notificacoes).back(), N(M::pmProcessamentoFinalizado));
    // A second run finds nothing processed to issue.
    notificacoes = Emitir(lote);
    // Both are in status "E" now, so the run starts with a total of 0 and the number of slips
    // stays at 3.
    EXPECT_EQ(notificacoes[1].Total, 0);
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TB_DAM"), 3);
}
