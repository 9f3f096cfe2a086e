// The IPTU batch listings, calculation record, exercise parameters and preview through their launchers, on a
// small fiscal year seeded over the schema-58 copy: six properties in two district.sector.block groups, their
// assessments in every status, slips, rule tables and factor values.
#include <algorithm>
#include <filesystem>
#include "DocumentSeed.h"
#include "Platform.Report.Export.h"
#include "reports/documents/UFuncoesImovel.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.Utils.Dialog.h"

namespace IptuListagemTests {

using namespace DocumentSeed;
using Platform::Rtl::TValue;
using Zuv::Reports::TFuncoesImovel;
namespace T = Zuv::Reports::Testing;

// Seeds a small 2022 fiscal year and checks the batch listings, calculation record, parameters and
// preview that the launchers print from it. The seed runs once per process and is written so that
// statuses, blocks, owners' names and amounts each set the listings apart. Nearly all expected
// figures can be worked out from the seed, so a changed amount or status there moves totals,
// averages and counts in several tests. Every test logs in again, launches a report and takes it
// with Last(). A test that alters shared state, such as the rate kind or the dialog form, puts it
// back.
constexpr int Lote = 95001, LoteSemIsentos = 95002;
constexpr int FatorBase = 95100; // one item per factor, FatorBase + its position; item codes from 10

// One property together with the status of its single assessment in the main batch.
struct RImovelSeed {
    int Id;
    int Quadra, LoteInscricao;
    const char* Proprietario;
    const char* Status; // of its assessment in the batch
    bool Edificacao;
};
// Listed in block and lot order, which is not the alphabetical order of the owners, so a listing
// sorted by inscription can be told from one sorted by name. The name with an apostrophe also
// checks that such text survives the way to the page. Only the second property has no building.
const RImovelSeed Imoveis[] = {
    {95001, 1, 1, "Carlos Dias", "E", true},  {95002, 1, 2, "Ana Lima", "E", false},
    {95003, 2, 1, "Bruno O'Neil", "Z", true}, {95004, 2, 2, "Davi Cancelado", "C", true},
    {95005, 2, 3, "Elisa Rocha", "E", true},  {95006, 2, 4, "Fábio Processado", "P", true}};

// The 22 factors with the property's column of each: the ten of the land first, then the twelve of the
// building.
const char* const Fatores[][2] = {{"FT_OCU", "fator_ocupacao"},
                                  {"FT_TOP", "fator_topografia"},
                                  {"FT_SIT", "fator_situacao_terreno"},
                                  {"FT_PED", "fator_pedologia"},
                                  {"FT_UTI", "fator_utilizacao"},
                                  {"FT_PAT", "fator_patrimonio"},
                                  {"FT_ISE_IPTU", "fator_isento_iptu"},
                                  {"FT_ISE_TSU", "fator_isento_tsu"},
                                  {"FT_USO", "fator_uso_imovel"},
                                  {"FT_LIM", "fator_limitacao"},
                                  {"FE_CAR", "fator_caracterizacao"},
                                  {"FE_REV", "fator_revestimento_externo"},
                                  {"FE_PIS", "fator_piso"},
                                  {"FE_FOR", "fator_forro"},
                                  {"FE_COB", "fator_cobertura"},
                                  {"FE_SAN", "fator_instalacao_sanitaria"},
                                  {"FE_POS", "fator_posicao"},
                                  {"FE_TIP", "fator_tipo_construcao"},
                                  {"FE_EST", "fator_estrutura"},
                                  {"FE_CON", "fator_estado_conservacao"},
                                  {"FE_ELE", "fator_instalacao_eletrica"},
                                  {"FE_FAC", "fator_fachada"}};

// Writes the whole fiscal year. Rows are deleted or matched by key before they are written, so the
// seed can run again over a database that already holds them. Slips go before assessments,
// assessments before batches, and properties only after the assessments that name them.
void SeedIptu() {
    T::Exec("update or insert into tb_fator_localizacao (id_fator_localizacao, descricao) values (95001, "
            "'Zona Norte') matching (id_fator_localizacao)");
    T::Exec("delete from ti_fator_itens where id_item between 95100 and 95199");
    // A factor's position sets both its item id and its item code: FT_OCU at position 0 gets 95100
    // and code 10, FE_FAC at position 21 gets 95121 and code 31. Reordering the table would change
    // both.
    for (std::size_t i = 0; i < std::size(Fatores); ++i)
        T::Exec("insert into ti_fator_itens (id_item, fator, cod_item, descricao) values (:id, :fator, :cod, "
                ":descricao)",
                {TValue(FatorBase + static_cast<int>(i)), TValue(std::string(Fatores[i][0])),
                 TValue(10 + static_cast<int>(i)), TValue("Item " + std::string(Fatores[i][0]))});
    // Only the single-payment date and the first instalment date are given; the parameters report
    // shows the missing ones as hashes. The stored 10 percent discount and rate kind 'U' are
    // checked there too.
    T::Exec(
        "update or insert into tb_parametros_imovel_iptu (data_exercicio, data_vencimento_cota_unica, "
        "data_vencimento_1a_parcela, exercicio_encerrado, desconto_cota_unica, valor_m2_terreno, "
        "valor_minimo_iptu, valor_tcc, valor_tip, valor_tlp, tipo_aliquota_iptu, formula_vvt, formula_vve, "
        "formula_vvi, formula_iptu, formula_tcl, formula_tcc, formula_tip, formula_tlp) values (date "
        "'2022-01-01', date '2022-03-10', date '2022-04-10', 'N', 10, 25.5, 30, 0.01, 0.02, 0.03, 'U', "
        "'VVT := 1;', 'VVE := 2;', 'VVI := VVT + VVE;', 'IPTU := VVI * 0.01;', 'TCL := 5;', 'TCC := 6;', "
        "'TIP := 7;', 'TLP := 8;') matching (data_exercicio)");
    T::Exec("delete from tb_dam where id_dam between 95100 and 95199");
    T::Exec("delete from tb_iptu_lancamentos where id_lote in (95001, 95002)");
    T::Exec("delete from tb_iptu_lotes where id_lote in (95001, 95002)");
    // The batch's range leaves its setor, quadra, lote and unidade parts unset at one end.
    T::Exec(
        "insert into tb_iptu_lotes (id_lote, descricao, data_lancamento, data_vencimento_cota_unica, "
        "faixa_inicial_distrito, faixa_final_distrito, faixa_final_setor, faixa_final_quadra, status, "
        "status_datahora, status_usuario, data_exercicio) values (95001, 'LOTE LISTAGENS', date "
        "'2022-02-01', "
        "date '2022-03-10', 1, 1, 2, 9, 'N', timestamp '2022-02-01 09:00:00', 'teste', date '2022-01-01')");
    // The second batch receives just one assessment, with status 'N', so it has no exempt ones;
    // the warning test needs that.
    T::Exec("insert into tb_iptu_lotes (id_lote, descricao, data_lancamento, data_vencimento_cota_unica, "
            "faixa_inicial_distrito, faixa_final_distrito, status, status_datahora, status_usuario, "
            "data_exercicio) values (95002, 'SEM ISENTOS', date '2022-02-01', date '2022-03-10', 1, 1, 'N', "
            "timestamp '2022-02-01 09:00:00', 'teste', date '2022-01-01')");
    // Counts the assessments from 1. It becomes their processing sequence and also chooses their
    // instalments and amounts.
    int k = 0;
    for (const auto& im : Imoveis) {
        // The insert below is plain, so a property left by an earlier run must go first.
        T::Exec("delete from tb_imovel where id = :id", {TValue(im.Id)});
        // Two lists grown in step, one with column names and one with values; they must stay the
        // same length and order for the insert to be valid.
        std::string colunas, valores;
        for (std::size_t i = 0; i < std::size(Fatores); ++i) {
            colunas += std::string(", ") + Fatores[i][1];
            // Positions 0 to 9 are land factors and 10 to 21 building factors. For the property
            // without a building the first ten values are 95100 to 95109 and the last twelve are
            // null.
            valores +=
                (i >= 10 && !im.Edificacao) ? std::string(", null") : ", " + std::to_string(FatorBase + i);
        }
        // The id is bound once but used twice, as id and as code. The exemption reason is 2 for
        // the property with status "Z" and null for the others. Areas and services are the same
        // for all six, so a missing building shows only in the factors.
        T::Exec(
            "insert into tb_imovel (id, codigo, sequencial, comando, gleba, inscricao_distrito, "
            "inscricao_setor, "
            "inscricao_quadra, inscricao_lote, inscricao_unidade, proprietario_tipo, proprietario_cpf_cnpj, "
            "proprietario_nome, id_fator_localizacao, logradouro_id, logradouro_numero, "
            "logradouro_id_bairro, "
            "correspondencia_id, correspondencia_id_bairro, area_terreno, area_unidade, "
            "area_total_edificacao, "
            "qtd_pavimentos_edificacao, testada_imovel, id_isencao, su_calcamento, su_iluminacao, "
            "su_limpeza, "
            "su_agua, su_coleta_lixo, su_esgoto, su_sarjeta, su_galeria_pluvial, su_telefone, su_fossa, "
            "su_poco, "
            "data, usuario" +
                colunas +
                ") values (:id, :id, 1, 'I', 'N', 1, 1, :quadra, :lote, 1, 'F', "
                "'52998224725', :nome, 95001, 1, '10', 1, 1, 1, 300, 80, 95.5, 2, 12, :isencao, 'S', 'N', "
                "'S', 'S', "
                "'S', 'N', 'S', 'N', 'N', 'N', 'N', timestamp '2022-01-05 10:00:00', 'cadastro'" +
                valores + ")",
            {TValue(im.Id), TValue(im.Quadra), TValue(im.LoteInscricao), TValue(std::string(im.Proprietario)),
             std::string(im.Status) == "Z" ? TValue(2) : TValue()});
        // The assessment takes its property's id, so a test can use 95001 for either.
        const int lanc = im.Id;
        // The values in braces are evaluated from left to right, so the instalment count and the
        // amounts already see the increased counter. Odd numbers get 0 instalments and even ones
        // 2. The first assessment has a tax of 30 and a total of 30 + 5 + 6 + 7 + 8 = 56; the
        // others have 15 and 41.
        T::Exec(
            "insert into tb_iptu_lancamentos (id_lancamento, status, status_datahora, status_usuario, "
            "id_lote, "
            "id_imovel, sequencial_processamento, qtd_parcelas, isento_iptu, isento_tsu, vvt_valor, "
            "vve_valor, "
            "vvi_valor, iptu_valor, iptu_valor_original, tcl_valor, tcc_valor, tip_valor, tlp_valor, "
            "iptu_valor_total, iptu_formula, iptu_variaveis, vvi_formula, vvi_variaveis) values (:id, "
            ":status, "
            "timestamp '2022-02-02 14:30:15', 'teste', 95001, :imovel, :seq, :parcelas, 'N', 'N', 1000, 500, "
            "1500, :iptu, :original, 5, 6, 7, 8, :total, 'IPTU := VVI * 0.01;', 'VVI=1500', 'VVI := VVT + "
            "VVE;', "
            "'VVT=1000 VVE=500')",
            {TValue(lanc), TValue(std::string(im.Status)), TValue(im.Id), TValue(++k), TValue(k % 2 ? 0 : 2),
             TValue(std::string(k == 1 ? "30" : "15")), TValue(std::string(k == 1 ? "15" : "15")),
             TValue(std::string(k == 1 ? "56" : "41"))});
    }
    // A newer assessment of the processed property in the other batch: only it counts in the preview's
    // summary.
    T::Exec(
        "insert into tb_iptu_lancamentos (id_lancamento, status, status_datahora, status_usuario, id_lote, "
        "id_imovel) values (95007, 'N', timestamp '2022-02-03 08:00:00', 'teste', 95002, 95006)");
    // The exercise's rule tables and factor values.
    T::Exec("delete from tb_iptu_regra_previo where data = date '2022-01-01'");
    // The two value ranges of the preview. The first assessment's total of 56 falls in the second
    // range and a total of 41 in the first.
    T::Exec("insert into tb_iptu_regra_previo (id, data, valor_iptu1, valor_iptu2) values (95001, date "
            "'2022-01-01', 0, 45)");
    T::Exec("insert into tb_iptu_regra_previo (id, data, valor_iptu1, valor_iptu2) values (95002, date "
            "'2022-01-01', 45.01, 100)");
    // All rates of the year are removed, not just the seeded ids, because the parameters test
    // compares the complete list.
    T::Exec("delete from tb_iptu_regra_aliquota where data = date '2022-01-01'");
    // Item -1 carries the general rate, which prints under rate kind 'U'.
    T::Exec("insert into tb_iptu_regra_aliquota (id, data, id_item, aliquota, valor_venal_minimo, "
            "valor_venal_maximo) values (95001, date '2022-01-01', -1, 1.5, 0, 9999999999999.99)");
    // This rate belongs to the item of FT_OCU and prints only under rate kind 'F'.
    T::Exec("insert into tb_iptu_regra_aliquota (id, data, id_item, aliquota, valor_venal_minimo, "
            "valor_venal_maximo) values (95002, date '2022-01-01', 95100, 2.5, 0, 50000)");
    T::Exec("delete from tb_iptu_regra_parcelas where data = date '2022-01-01'");
    // The two-instalment rule goes in first and has the lower id, yet the report must list 1
    // before 2, so the order cannot come from the ids.
    T::Exec(
        "insert into tb_iptu_regra_parcelas (id, data, qtd_parcelas, valor_iptu_minimo, valor_iptu_maximo) "
        "values (95001, date '2022-01-01', 2, 100.01, 9999999)");
    T::Exec(
        "insert into tb_iptu_regra_parcelas (id, data, qtd_parcelas, valor_iptu_minimo, valor_iptu_maximo) "
        "values (95002, date '2022-01-01', 1, 0, 100)");
    T::Exec("delete from tb_fator_valores where data = date '2022-01-01'");
    T::Exec("insert into tb_fator_valores (id, id_item, data, valor_fator) values (95001, 95100, date "
            "'2022-01-01', 1.2345)");
    T::Exec("delete from tb_fator_localizacao_valores where data = date '2022-01-01'");
    T::Exec("insert into tb_fator_localizacao_valores (id, id_fator_localizacao, data, valor_fator) values "
            "(95001, 95001, date '2022-01-01', 1.1)");
    // Slips of the issued assessments: the cancelled one stays out of the roll.
    const struct {
        int Id, Lancamento, Parcela;
        const char* Status;
    } slips[] = {{95101, 95001, 0, "L"}, {95102, 95001, 1, "L"}, {95103, 95001, 2, "C"},
                 {95104, 95002, 0, "L"}, {95105, 95005, 0, "L"}, {95106, 95005, 1, "L"}};
    // Slips exist only for three assessments with status "E". Instalment 0 is the single payment.
    for (const auto& s : slips) {
        RDam dam;
        dam.Id = s.Id;
        dam.Tipo = 3;
        // Ties the slip to its assessment.
        dam.Documento = s.Lancamento;
        dam.Status = s.Status;
        dam.Parcela = s.Parcela;
        dam.Parcelas = 2;
        // Worked from the first assessment: 56.00 less the 10 percent discount is 50.40, and half
        // of 56.00 is 28.00. The other assessments reuse the same amounts, although their total is
        // 41.
        dam.Valor = s.Parcela == 0 ? "50.40" : "28.00";
        InsertDam(dam);
        // RDam has no field for the instalment value, so it is copied from the total after the
        // insert.
        T::Exec("update tb_dam set valor_parcela = valor_total where id_dam = :id", {TValue(s.Id)});
    }
}

// Fixture for all IPTU reports: the shared fiscal year plus a user who may print every one of
// them.
class IptuListagens : public TDocumentTest {
protected:
    void SetUp() override {
        TDocumentTest::SetUp();
        static bool seeded = false;
        if (!seeded) {
            SeedIptu();
            seeded = true;
        }
        // Kept outside the once-only block because some tests log in as another user; each test
        // starts again with the full set of keys.
        T::LoginAs("iptu_listagens",
                   {"LAN_IPTU_LOTE_IMP_PROT", "LAN_IPTU_LOTE_IMP_IMOB", "LAN_IPTU_LOTE_IMP_PROP",
                    "LAN_IPTU_LOTE_IMP_BAIX", "LAN_IPTU_LANC_IMP_MEMO", "PAR_IPTU_IMP", "LAN_IPTU_IMP_PREV"});
    }
};

// Runs the five listings over the same batch and compares the chosen item in page order, so one
// table checks both which statuses a listing reads and how it sorts.
TEST_F(IptuListagens, EachBatchListingReadsItsStatusesAndPrintsTheRangeWithUnsetPartsEmpty) {
    struct Caso {
        void (*Launcher)(int);
        const char* Item;
        std::vector<std::string> Linhas;
    };
    // The delivery receipt takes only status "E". The register and the owners' report take
    // everything except the cancelled assessment, the first by inscription and the second by name.
    // The exempt listing takes only "Z". The roll prints one line per slip, so its five lines come
    // from three assessments.
    const std::vector<Caso> casos = {
        {&TFuncoesImovel::ImprimirProtocoloEntrega,
         "mProprietario",
         {"Carlos Dias", "Ana Lima", "Elisa Rocha"}},
        {&TFuncoesImovel::ImprimirCadastroImobiliario,
         "mProprietario",
         {"Carlos Dias", "Ana Lima", "Bruno O'Neil", "Elisa Rocha", "Fábio Processado"}},
        {&TFuncoesImovel::ImprimirRelatorioProprietario,
         "mProprietario",
         {"Ana Lima", "Bruno O'Neil", "Carlos Dias", "Elisa Rocha", "Fábio Processado"}},
        {&TFuncoesImovel::ImprimirImoveisIsentos, "mProprietario", {"Bruno O'Neil"}},
        {&TFuncoesImovel::ImprimirRelatorioBaixas,
         "mCota",
         {"COTA ÚNICA", "1a COTA", "COTA ÚNICA", "COTA ÚNICA", "1a COTA"}},
    };
    for (const auto& c : casos) {
        c.Launcher(Lote);
        auto report = Last();
        ASSERT_TRUE(report);
        EXPECT_EQ(Texts(report, c.Item), c.Linhas) << c.Item;
        // A result of 0 means that the text begins with the exercise, not merely that it contains
        // it.
        EXPECT_EQ(Text(report, "mLote").find("EXERCÍCIO: 2022"), 0u) << Text(report, "mLote");
        EXPECT_NE(Text(report, "mLote").find("CÓD. LOTE: 95001"), std::string::npos);
        // Each part has four digits, and an unset part leaves only its separator. The start has
        // just the district, hence "0001....", and the end has district 1, sector 2 and block 9,
        // with lot and unit empty.
        EXPECT_NE(Text(report, "mLote").find("FAIXA: 0001.... : 0001.0002.0009.."), std::string::npos)
            << Text(report, "mLote");
        EXPECT_EQ(Text(report, "mUsuario"), "Usuário: iptu_listagens");
    }
}

// The apostrophe also delimits strings in SQL and in many expression languages, so the name must
// reach the page without ending a literal or being doubled.
TEST_F(IptuListagens, AUserNameWithAQuotePrintsAsTyped) {
    T::LoginAs("iptu_d'avila",
               {"LAN_IPTU_LOTE_IMP_PROT", "LAN_IPTU_LOTE_IMP_IMOB", "LAN_IPTU_LOTE_IMP_BAIX"});
    for (auto launcher :
         {&TFuncoesImovel::ImprimirProtocoloEntrega, &TFuncoesImovel::ImprimirCadastroImobiliario,
          &TFuncoesImovel::ImprimirRelatorioBaixas}) {
        // Last() accepts exactly one report, so each launch starts from an empty list.
        FShown.Reports.clear();
        launcher(Lote);
        auto report = Last();
        ASSERT_TRUE(report);
        EXPECT_EQ(Text(report, "mUsuario"), "Usuário: iptu_d'avila");
    }
}

// The register prints a property's factors as one text, numbered 1 to 22, land first. The building
// therefore starts at 11.
TEST_F(IptuListagens, TheRegisterPrintsTwoDigitFactorCodesAndAHashForAMissingBuildingFactor) {
    TFuncoesImovel::ImprimirCadastroImobiliario(Lote);
    auto report = Last();
    ASSERT_TRUE(report);
    const auto fatores = Texts(report, "mFatores");
    // Stops the test on a wrong count, because the checks below index into the list.
    ASSERT_EQ(fatores.size(), 5u);
    EXPECT_NE(fatores[0].find("1)"), std::string::npos);
    // Ana Lima's property has no building: its twelve building factors print "#".
    EXPECT_NE(fatores[1].find("11)# 12)# 13)#"), std::string::npos) << fatores[1];
    // The first property has all 22 factors, so no number may be followed by a hash.
    EXPECT_EQ(fatores[0].find(")#"), std::string::npos) << fatores[0];
    EXPECT_NE(Text(report, "mLegendaFatores").find("22 - Fachada"), std::string::npos);
    EXPECT_EQ(Texts(report, "mStatus"), (std::vector<std::string>{"E", "E", "Z", "E", "P"}));
    // The sum of the four fees: 5 + 6 + 7 + 8.
    EXPECT_EQ(Text(report, "mTsu"), "TSU: 26,00");
    EXPECT_EQ(Text(report, "mAreaEdificacao"), "95,50");

    TFuncoesImovel::ImprimirImoveisIsentos(Lote);
    auto isentos = Last();
    ASSERT_TRUE(isentos);
    EXPECT_EQ(Text(isentos, "mMotivoIsencao"), "Motivo da Isenção: TEMPLO RELIGIOSO");
    // The exempt listing gives the reason for the exemption and leaves the factors out.
    EXPECT_EQ(Count(isentos, "mFatores"), 0u);
}

// Only status "E" counts here, which leaves two assessments in block 1 and one in block 2, so each
// block fits on its own page.
TEST_F(IptuListagens, TheReceiptAndTheRollRestartPageNumbersPerBlockAndCountTheirAssessments) {
    for (auto launcher :
         {&TFuncoesImovel::ImprimirProtocoloEntrega, &TFuncoesImovel::ImprimirRelatorioBaixas}) {
        launcher(Lote);
        auto report = Last();
        ASSERT_TRUE(report);
        ASSERT_EQ(report->Pages.size(), 2u);
        // Both pages say 1 of 1, since number and total start again with the block.
        EXPECT_EQ(Texts(report, "mPagina"), (std::vector<std::string>{"Página: 1 de 1", "Página: 1 de 1"}));
        const auto quebras = Texts(report, "mQuebra");
        ASSERT_EQ(quebras.size(), 2u);
        EXPECT_EQ(quebras[0], "Distrito: 1    Setor: 1    Quadra: 1    1 (1)");
        EXPECT_EQ(quebras[1], "Distrito: 1    Setor: 1    Quadra: 2    1 (1)");
        // Counts assessments, not slips: in the roll, block 1 has three printed slips but a
        // quantity of 2.
        EXPECT_EQ(Texts(report, "mQuantidade"),
                  (std::vector<std::string>{"* Quantidade: 2", "* Quantidade: 1"}));
        // Pages count from 0; each quantity must stand on its own block's page.
        EXPECT_EQ(Paginas(report, "mQuantidade"), (std::vector<std::size_t>{0, 1}));
    }
    // The roll's slip lines: six-digit ids, without the cancelled slip.
    TFuncoesImovel::ImprimirRelatorioBaixas(Lote);
    auto rol = Last();
    ASSERT_TRUE(rol);
    // The ids are padded to six digits. 95103 is absent because that slip is cancelled.
    EXPECT_EQ(Texts(rol, "mIdDam"),
              (std::vector<std::string>{"095101", "095102", "095104", "095105", "095106"}));
    EXPECT_EQ(Text(rol, "mTotalLancado"), "TOTAL LANÇADO: 56,00");
    EXPECT_EQ(Texts(rol, "mValorCota"),
              (std::vector<std::string>{"50,40", "28,00", "50,40", "50,40", "28,00"}));
}

// Covers three ways of printing nothing: a warning for a batch without exempt assessments, an
// exception for a batch that does not exist, and a refusal for a missing key.
TEST_F(IptuListagens, RefusalsWarningsAndUnknownBatchesPrintNothing) {
    // Records the dialogs in place of showing them, so the test can read message and icon without
    // waiting for a user.
    auto form = std::make_shared<Vantrel::Core::THeadlessDialogForm>();
    Vantrel::Core::TDialogUtils::SetDialogForm(form);
    TFuncoesImovel::ImprimirImoveisIsentos(LoteSemIsentos);
    ASSERT_EQ(form->Shown().size(), 1u);
    EXPECT_EQ(form->Shown()[0].Message, "O Lote 95002 não possui lançamentos isentos!");
    EXPECT_EQ(form->Shown()[0].Icon, Vantrel::Core::TDialogIcon::Warning);
    // The dialog form is shared by the whole process, so it is released before other code can show
    // a message through it.
    Vantrel::Core::TDialogUtils::SetDialogForm(nullptr);
    EXPECT_THROW(TFuncoesImovel::ImprimirRelatorioProprietario(95999), Vantrel::Core::EBusinessException);

    // This user holds only the owners' report key, which is why that launcher is not in the loop
    // below.
    T::LoginAs("iptu_sem_listagens", {"LAN_IPTU_LOTE_IMP_PROP"});
    for (auto launcher :
         {&TFuncoesImovel::ImprimirProtocoloEntrega, &TFuncoesImovel::ImprimirCadastroImobiliario,
          &TFuncoesImovel::ImprimirImoveisIsentos, &TFuncoesImovel::ImprimirRelatorioBaixas})
        EXPECT_ANY_THROW(launcher(Lote));
    // Covers the whole test: neither the warning nor the exceptions may have left a report behind.
    EXPECT_TRUE(FShown.Reports.empty());
}

// Exports the receipt and reads the text back from the PDF, which checks the exported file and not
// just the prepared pages.
TEST_F(IptuListagens, TheReceiptsPdfHoldsItsLines) {
    RequireTools();
    TFuncoesImovel::ImprimirProtocoloEntrega(Lote);
    auto report = Last();
    ASSERT_TRUE(report);
    const auto pdf = (std::filesystem::temp_directory_path() / "zuv-protocolo-iptu-teste.pdf").string();
    Platform::Report::ExportPdf(*report, pdf);
    const std::string texto = PdfText(pdf);
    // Removed before the checks, so a failed expectation leaves no file behind.
    std::filesystem::remove(pdf);
    EXPECT_NE(texto.find("PROTOCOLO DE ENTREGA DE DAM'S / IPTU"), std::string::npos) << texto;
    // District, sector, block, lot and unit with four digits each; lot 2 of block 1 is Ana Lima's
    // property.
    EXPECT_NE(texto.find("0001.0001.0001.0002.0001"), std::string::npos);
    EXPECT_NE(texto.find("Assinatura do Recebedor"), std::string::npos);
    EXPECT_NE(texto.find("Elisa Rocha"), std::string::npos);
}

// The launcher takes an assessment id, not a batch. Three assessments are printed: a complete one,
// one without a building and an exempt one.
TEST_F(IptuListagens, TheCalculationRecordShowsTheAssessmentItsFactorsServicesAndStoredFormulas) {
    TFuncoesImovel::ImprimirMemoriaCalculoIPTU(95001);
    auto report = Last();
    ASSERT_TRUE(report);
    EXPECT_EQ(Text(report, "mTitulo"), "MEMÓRIA DE CÁLCULO DO IPTU");
    EXPECT_EQ(Text(report, "mLancamento5"), "Processado em: 02/02/2022 às 14:30:15");
    EXPECT_EQ(Text(report, "mLancamento4"), "Status: EMITIDO");
    // Here the inscription prints without padding, unlike in the listings.
    EXPECT_EQ(Text(report, "mLancamento6"), "Localização: 1.1.1.1.1");
    EXPECT_EQ(Text(report, "mProprietarioDocumento"), "CPF: 529.982.247-25");
    // The property has no exemption reason, so hashes take its place; the exempt property at the
    // end prints the reason's id and name.
    EXPECT_EQ(Text(report, "mMotivoIsencao"), "Motivo da Isenção de IPTU / TSU: #############");
    EXPECT_EQ(Text(report, "mServico1"), "Calçamento: SIM");
    EXPECT_EQ(Text(report, "mServico2"), "Iluminação Pública: NÃO");
    EXPECT_EQ(Text(report, "mFinais6"), "Total a Cobrar: 56,00");
    EXPECT_EQ(Text(report, "mSecaoDetalhamentoVVE"), "DETALHAMENTO DO CÁLCULO: VVE");
    EXPECT_EQ(Text(report, "mFormulaIPTU"), "IPTU := VVI * 0.01;");
    // Formulas and variables are the texts stored with the assessment row.
    EXPECT_EQ(Text(report, "mVariaveisVVI"), "VVT=1000 VVE=500");
    // The calculation record has no footer line.
    EXPECT_EQ(Count(report, "mProduto"), 0u);

    TFuncoesImovel::ImprimirMemoriaCalculoIPTU(95002);
    auto semEdificacao = Last();
    ASSERT_TRUE(semEdificacao);
    EXPECT_EQ(Text(semEdificacao, "mEdificacao1"), "Caracterização: #######");
    TFuncoesImovel::ImprimirMemoriaCalculoIPTU(95003);
    EXPECT_EQ(Text(Last(), "mMotivoIsencao"), "Motivo da Isenção de IPTU / TSU: 2 - TEMPLO RELIGIOSO");
}

// Prints the parameters twice, once for each rate kind, because the kind decides which rates
// appear and whether the factor column does.
TEST_F(IptuListagens, TheParametersPrintTheGeneralRatesAndUnsetDueDatesAsHashes) {
    // The half past three is deliberate: the exercise is stored as a plain date and must be found
    // even when a time of day comes with it.
    TFuncoesImovel::ImprimirParametrosIPTU(Platform::Rtl::EncodeDateTime(2022, 1, 1, 15, 30, 0, 0));
    auto report = Last();
    ASSERT_TRUE(report);
    EXPECT_EQ(Text(report, "mDescontoCotaUnica"), "Desconto Cota Única: 10,00 %");
    EXPECT_EQ(Texts(report, "mVencimento1"), std::vector<std::string>{"Vencimento 1a parcela: 10/04/2022"});
    EXPECT_EQ(Text(report, "mVencimento2"), "Vencimento 2a parcela: ##/##/####");
    EXPECT_EQ(Text(report, "mVencimento3"), "Vencimento 3a parcela: ##/##/####");
    // Rate kind "U": only the general rate prints, without the factor column.
    EXPECT_EQ(Texts(report, "mAliquota"), std::vector<std::string>{"1,50 %"});
    EXPECT_EQ(Count(report, "mFatorAliquota"), 0u);
    EXPECT_EQ(Count(report, "mFatorAliquotaRot"), 0u);
    EXPECT_EQ(Texts(report, "mParcelas"), (std::vector<std::string>{"1", "2"}));
    const auto tipos = Texts(report, "mSecaoTipoFator");
    EXPECT_EQ(tipos,
              (std::vector<std::string>{"INFORMAÇÕES GERAIS DO TERRENO", "INFORMAÇÕES SOBRE A EDIFICAÇÃO"}));
    EXPECT_NE(std::find(Texts(report, "mValorFator").begin(), Texts(report, "mValorFator").end(), "1,2345"),
              Texts(report, "mValorFator").end());
    EXPECT_EQ(Text(report, "mFormulaTLP"), "TLP := 8;");
    EXPECT_NE(std::find(Texts(report, "mLocalizacaoValor").begin(), Texts(report, "mLocalizacaoValor").end(),
                        "1,1000"),
              Texts(report, "mLocalizacaoValor").end());

    // Rate kind "F": the rates per factor item, with the factor.
    T::Exec("update tb_parametros_imovel_iptu set tipo_aliquota_iptu = 'F' where data_exercicio = date "
            "'2022-01-01'");
    TFuncoesImovel::ImprimirParametrosIPTU(Platform::Rtl::EncodeDate(2022, 1, 1));
    auto porFator = Last();
    // Restored before the first check on this report, so a failing assertion cannot leave the
    // other tests with rate kind 'F'.
    T::Exec("update tb_parametros_imovel_iptu set tipo_aliquota_iptu = 'U' where data_exercicio = date "
            "'2022-01-01'");
    ASSERT_TRUE(porFator);
    // Only the rate of the factor item prints now; the general 1.50 is gone.
    EXPECT_EQ(Texts(porFator, "mAliquota"), std::vector<std::string>{"2,50 %"});
    EXPECT_EQ(Text(porFator, "mFatorAliquota").find(": Item FT_OCU") != std::string::npos, true)
        << Text(porFator, "mFatorAliquota");
}

// The status and fee sections have a fixed set of rows, so a status without assessments still
// prints with 0. The other expected figures follow from one assessment of 56.00 and several of
// 41.00.
TEST_F(IptuListagens, ThePreviewAlwaysHasSixStatusAndFourFeeRowsAndCountsTheLatestAssessment) {
    TFuncoesImovel::ImprimirRelatorioPrevio(Platform::Rtl::EncodeDate(2022, 1, 1));
    auto report = Last();
    ASSERT_TRUE(report);
    EXPECT_EQ(Text(report, "mTitulo"), "RELATÓRIO PRÉVIO DE IPTU - EXERCÍCIO: 2022");
    EXPECT_EQ(Texts(report, "mChavePrevioResumo"),
              (std::vector<std::string>{"EMITIDO", "PROCESSADO", "ISENTO", "INCONSISTENTE", "CANCELADO",
                                        "SEM PROCESSAMENTO"}));
    // The processed property's newer assessment (new) replaces it in the summary. Counts are "%2.0n": two
    // places wide.
    EXPECT_EQ(Texts(report, "mQtdPrevioResumo"),
              (std::vector<std::string>{" 3", " 0", " 1", " 0", " 1", " 1"}));
    // The first row is EMITIDO, and its three assessments add up to 56 + 41 + 41.
    EXPECT_EQ(Text(report, "mTotalPrevioResumo"), "138,00");
    EXPECT_EQ(Texts(report, "mChavePrevioFaixa"),
              (std::vector<std::string>{"0,00 - 45,00", "45,01 - 100,00"}));
    // Three totals of 41.00 fall in the first range and the one of 56.00 in the second; together
    // they make the 179.00 checked next.
    EXPECT_EQ(Texts(report, "mQtdPrevioFaixa"), (std::vector<std::string>{" 3", " 1"}));
    EXPECT_EQ(Text(report, "mSomaTotalPrevioFaixa"), "179,00");
    EXPECT_EQ(Texts(report, "mChavePrevioTSU"),
              (std::vector<std::string>{"TSU  - TCL", "TSU  - TCC", "TSU  - TIP", "TSU  - TLP"}));
    EXPECT_EQ(Texts(report, "mMediaPrevioTSU"), (std::vector<std::string>{"5,00", "6,00", "7,00", "8,00"}));
    EXPECT_EQ(Text(report, "mChavePrevioOcupacao"), "IPTU - Item FT_OCU");
    // Tax alone, without the fees: (30 + 15 + 15 + 15) / 4.
    EXPECT_EQ(Text(report, "mMediaPrevioOcupacao"), "18,75");
    EXPECT_EQ(Text(report, "mValorIptuTsu"), "179,00");
    // Tax and fees together: 179.00 / 4.
    EXPECT_EQ(Text(report, "mMediaIptuTsu"), "44,75");
    EXPECT_EQ(Text(report, "mQtdIptuMinimo"), " 1");
    EXPECT_EQ(Text(report, "mValorIptuMinimo"), "41,00");
    // A stored count of 0 instalments is shown as the single payment, which comes before the
    // plans.
    EXPECT_EQ(Texts(report, "mChavePrevioParcela"), (std::vector<std::string>{"COTA ÚNICA", "2 parcelas"}));
    EXPECT_EQ(Texts(report, "mChavePrevioQuadra"), (std::vector<std::string>{"1.1.1", "1.1.2"}));
    EXPECT_EQ(Texts(report, "mQtdPrevioQuadra"), (std::vector<std::string>{" 2", " 2"}));
    // Stored as 'Zona Norte' and printed in capitals.
    EXPECT_EQ(Text(report, "mChavePrevioLocalizacao"), "ZONA NORTE");
    // The installments section starts a page.
    const auto parcela = Paginas(report, "mSecaoMasterPrevioParcela");
    const auto tsu = Paginas(report, "mSecaoMasterPrevioTSU");
    ASSERT_EQ(parcela.size(), 1u);
    ASSERT_EQ(tsu.size(), 1u);
    // The fee section comes earlier, so a higher page number shows that the instalments did not
    // follow on the same page.
    EXPECT_GT(parcela[0], tsu[0]);

    // An exercise without assessments: still six and four rows, zeros, averages 0.
    TFuncoesImovel::ImprimirRelatorioPrevio(Platform::Rtl::EncodeDate(2021, 1, 1));
    auto vazio = Last();
    ASSERT_TRUE(vazio);
    EXPECT_EQ(Texts(vazio, "mQtdPrevioResumo"), (std::vector<std::string>(6, " 0")));
    EXPECT_EQ(Texts(vazio, "mMediaPrevioTSU"), (std::vector<std::string>(4, "0,00")));
    // With nothing to count the average prints as 0,00, so an empty exercise must not end in a
    // division by zero.
    EXPECT_EQ(Text(vazio, "mMediaIptuTsu"), "0,00");
}

// The user holds one batch listing key, which must not open the three reports of the exercise;
// each launch has to throw and show nothing.
TEST_F(IptuListagens, TheExerciseReportsCheckTheirKeysFirst) {
    T::LoginAs("iptu_sem_exercicio", {"LAN_IPTU_LOTE_IMP_PROT"});
    EXPECT_ANY_THROW(TFuncoesImovel::ImprimirMemoriaCalculoIPTU(95001));
    EXPECT_ANY_THROW(TFuncoesImovel::ImprimirParametrosIPTU(Platform::Rtl::EncodeDate(2022, 1, 1)));
    EXPECT_ANY_THROW(TFuncoesImovel::ImprimirRelatorioPrevio(Platform::Rtl::EncodeDate(2022, 1, 1)));
    EXPECT_TRUE(FShown.Reports.empty());
}

// Looks for headings from different sections in the PDF's text, so an export that loses one of
// those sections fails. The file is deleted before the checks.
TEST_F(IptuListagens, ThePreviewsPdfHoldsItsSections) {
    RequireTools();
    TFuncoesImovel::ImprimirRelatorioPrevio(Platform::Rtl::EncodeDate(2022, 1, 1));
    auto report = Last();
    ASSERT_TRUE(report);
    const auto pdf = (std::filesystem::temp_directory_path() / "zuv-previo-iptu-teste.pdf").string();
    Platform::Report::ExportPdf(*report, pdf);
    const std::string texto = PdfText(pdf);
    std::filesystem::remove(pdf);
    EXPECT_NE(texto.find("RESUMO GERAL DO EXERCÍCIO"), std::string::npos) << texto;
    EXPECT_NE(texto.find("SEM PROCESSAMENTO"), std::string::npos);
    EXPECT_NE(texto.find("TOTAL (IPTU + TSU)"), std::string::npos);
    EXPECT_NE(texto.find("LANÇAMENTOS POR LOGRADOURO"), std::string::npos);
}

} // namespace IptuListagemTests
