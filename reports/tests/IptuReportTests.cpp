// The IPTU booklet and payment slips on the test desktop's database: two issued assessments of one batch, at
// two cartographic locations, with their slips; asserted on the prepared report, and the PDFs of the booklet
// and of the slips of every model read back with their codes.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include "DocumentSeed.h"
#include "Platform.Db.Testing.h"
#include "Platform.Report.Export.h"
#include "Platform.Report.Testing.h"
#include "Platform.Rtl.Text.h"
#include "UDMIPTU.h"
#include "UFuncoesRelatorios.h"
#include "Zuv.Reports.Listagens.h"

using namespace DocumentSeed;
using Platform::Rtl::TValue;
using Zuv::Reports::RFiltroIptu;
using Zuv::Reports::TdmIPTU;
namespace T = Zuv::Reports::Testing;

namespace {

// The batch, the first assessment and the first property share the number 97001, in separate
// tables. The SQL below also writes 97001 as a literal, for the batch, the location factor and the
// factor item, so changing Lote here means changing those statements too.
constexpr int Lote = 97001, LancA = 97001, LancB = 97002, ImovelA = 97001, ImovelB = 97002;
// The IPTU slips' agreement: segment 1, value kind 6, company 0456; no Pix.
const Zuv::Dam::Testing::RConvenioArrecadacao ConvenioIptu{
    .Segmento = "1", .TipoValor = "6", .Empresa = "0456"};

// The values bind one per distinct name, in order of first appearance: :id appears twice (id and
// codigo) and takes one value, then :quadra. The property number '45' and the correspondence
// number '12' differ on purpose, so a test can tell which address was printed. The ten factor
// columns point at item 97001, which must be seeded first for their descriptions to be found.
// Deleting before inserting lets the seed run again on a database that already holds the row.
void InsertImovelIptu(int AId, int AQuadra) {
    T::Exec("delete from tb_imovel where id = :id", {TValue(AId)});
    T::Exec(
        "insert into tb_imovel (id, codigo, sequencial, comando, gleba, inscricao_distrito, inscricao_setor, "
        "inscricao_quadra, inscricao_lote, inscricao_unidade, proprietario_tipo, proprietario_cpf_cnpj, "
        "proprietario_nome, id_fator_localizacao, logradouro_id, logradouro_numero, logradouro_id_bairro, "
        "correspondencia_id, correspondencia_id_bairro, correspondencia_numero, correspondencia_cep, "
        "area_terreno, "
        "area_unidade, testada_imovel, senha_web, su_calcamento, su_iluminacao, su_limpeza, su_agua, "
        "su_coleta_lixo, "
        "su_esgoto, su_sarjeta, su_galeria_pluvial, su_telefone, su_fossa, su_poco, fator_ocupacao, "
        "fator_topografia, fator_situacao_terreno, fator_pedologia, fator_utilizacao, fator_patrimonio, "
        "fator_isento_iptu, fator_isento_tsu, fator_uso_imovel, fator_limitacao, data, usuario) values (:id, "
        ":id, "
        "1, 'I', 'N', 1, 1, :quadra, 1, 1, 'F', '52998224725', 'Maria José Simões', 97001, 1, '45', 1, 1, 1, "
        "'12', '49010020', 300, 80, 12, 'AB12CD34EF', 'S', 'S', 'S', 'S', 'S', 'S', 'S', 'S', 'S', 'S', 'S', "
        "97001, 97001, 97001, 97001, 97001, 97001, 97001, 97001, 97001, 97001, timestamp '2023-06-01 "
        "10:00:00', "
        "'teste')",
        {TValue(AId), TValue(AQuadra)});
}

// The amounts agree with each other and the tests read them back: 18000 + 2399.44 = 20399.44; the
// fees 5 + 12 + 18 + 9 = 44; and 203.99 + 44 = 247.99, the total. Changing one of them means
// changing the others and the expected texts "44,00", "203,99" and "247,99".
void InsertLancamento(int AId, int AImovel) {
    T::Exec("delete from tb_iptu_lancamentos where id_lancamento = :id", {TValue(AId)});
    T::Exec(
        "insert into tb_iptu_lancamentos (id_lancamento, status, status_datahora, status_usuario, id_lote, "
        "id_imovel, sequencial_processamento, qtd_parcelas, isento_iptu, isento_tsu, vvt_valor, vve_valor, "
        "vvi_valor, iptu_valor, iptu_valor_original, tcl_valor, tcc_valor, tip_valor, tlp_valor, "
        "iptu_valor_total) "
        "values (:id, 'E', timestamp '2024-02-01 09:00:00', 'teste', 97001, :imovel, 7, 3, 'N', 'S', 18000, "
        "2399.44, 20399.44, 203.99, 203.99, 5, 12, 18, 9, 247.99)",
        {TValue(AId), TValue(AImovel)});
}

// The slip's codes are left out without ABarras; the slips are kept for the checks of the printed codes.
std::map<int, RDam> Slips;

// Installment 0 is the single quota; 1 to 3 are the ordinary installments. Needs the assessment
// and its property already inserted, because the closing update looks up the property's code
// through them.
void InsertSlip(int AId, int ALancamento, int AParcela, bool ABarras, const std::string& AMulta = {}) {
    RDam dam;
    dam.Id = AId;
    dam.Tipo = 3;
    dam.Documento = ALancamento;
    dam.Status = "L";
    dam.Parcela = AParcela;
    dam.Parcelas = 3;
    // The single quota is the total less the 10% discount of the year's parameters: 247.99 x 0.90
    // = 223.191, so 223.19. An installment is a third of the total: 247.99 / 3 = 82.663, so 82.66.
    dam.Valor = AParcela == 0 ? "223.19" : "82.66";
    dam.Multa = AMulta;
    // The codes must be filled in before the slip is stored and copied to the map, so that the
    // row, the printed slip and the expected codes are the same.
    if (ABarras)
        ComCodigos(dam, ConvenioIptu, false);
    InsertDam(dam);
    Slips[AId] = dam;
    // Makes the installment value equal to the total, the condition under which the single quota
    // prints its discount notice, and ties the slip to its property's code.
    T::Exec("update tb_dam set valor_parcela = valor_total, codigo_imovel = (select i.codigo from tb_imovel "
            "i join "
            "tb_iptu_lancamentos l on l.id_imovel = i.id where l.id_lancamento = :lanc) where id_dam = :id",
            {TValue(ALancamento), TValue(AId)});
}

// Every test starts from the same seeded rows, a user holding the booklet key and a scripted
// answer to the dialog. The rows outlive each test, so a test that changes one must put it back
// before it ends.
class IptuReports : public TDocumentTest {
protected:
    void SetUp() override {
        TDocumentTest::SetUp();
        // Static, so the seed runs once per process although SetUp runs for each test. It turns
        // true only after the last insert: if an exception cuts the seed short, the next test
        // starts it over, which the deletes and the "update or insert" statements allow.
        static bool seeded = false;
        if (!seeded) {
            T::Exec(
                "update or insert into tb_fator_localizacao (id_fator_localizacao, descricao) values (97001, "
                "'ZONA IPTU') matching (id_fator_localizacao)");
            T::Exec("delete from ti_fator_itens where id_item = 97001");
            // Borrows the lowest existing factor as the item's parent, so the seed needs no fixed
            // factor id.
            T::Exec("insert into ti_fator_itens (id_item, fator, cod_item, descricao) select 97001, "
                    "min(fator), 97001, "
                    "'Residencial' from ti_fator");
            // The exercise date is the matching key and is also the batch's data_exercicio, from
            // which the printed "IPTU 2024" follows. The discount of 10 is the "10,00%" of the
            // single quota's notice.
            T::Exec(
                "update or insert into tb_parametros_imovel_iptu (data_exercicio, "
                "data_vencimento_cota_unica, "
                "exercicio_encerrado, desconto_cota_unica, tipo_aliquota_iptu, formula_vvt, formula_vve, "
                "formula_vvi, "
                "formula_iptu, formula_tcl, formula_tcc, formula_tip, formula_tlp) values (date "
                "'2024-01-01', "
                "date '2024-03-10', 'N', 10, 'U', '', '', '', '', '', '', '', '') matching (data_exercicio)");
            // The batch row carries texts that tests look for: its description ends the preview
            // titles, and dam_linha1 is printed on the slips.
            T::Exec("delete from tb_iptu_lotes where id_lote = 97001");
            T::Exec(
                "insert into tb_iptu_lotes (id_lote, descricao, data_lancamento, data_vencimento_cota_unica, "
                "faixa_inicial_distrito, faixa_final_distrito, status, status_datahora, status_usuario, "
                "data_exercicio, dam_linha1, dam_linha2) values (97001, 'LOTE IPTU', date '2024-02-01', "
                "date '2024-03-10', 1, 1, 'N', timestamp '2024-02-01 09:00:00', 'teste', date '2024-01-01', "
                "'PREFEITURA DE SÃO JOÃO', 'Após o vencimento, procure a Prefeitura.')");
            // The order matters: properties, then assessments that name them, then slips that
            // reach the property through the assessment. The properties differ in their block
            // number (1 and 2), which gives them two cartographic locations.
            InsertImovelIptu(ImovelA, 1);
            InsertImovelIptu(ImovelB, 2);
            InsertLancamento(LancA, ImovelA);
            InsertLancamento(LancB, ImovelB);
            // The first assessment has four slips, enough to overflow a booklet page, and among
            // them one with a fine (97011) and one without codes (97013). The second has two plain
            // slips. That makes six slips, five of them with codes, the counts the tests rely on.
            InsertSlip(97010, LancA, 0, true);
            InsertSlip(97011, LancA, 1, true, "1.50");
            InsertSlip(97012, LancA, 2, true);
            InsertSlip(97013, LancA, 3, false);
            InsertSlip(97020, LancB, 0, true);
            InsertSlip(97021, LancB, 1, true);
            seeded = true;
        }
        T::LoginAs("iptu_carne", {"LAN_IPTU_LANC_IMP_CARN"});
        // Stands in for the dialog about the slip's lines: it records the batch asked about and
        // answers with Responder, so no window opens and a test can play a cancellation by setting
        // Responder to false.
        TdmIPTU::SetDialogoLinhas([this](int ALote) {
            Dialogos.push_back(ALote);
            return Responder;
        });
    }
    // The installed callback holds this fixture's address and gtest destroys the fixture after
    // each test, so the callback must be removed here or a later print could call into a dead
    // object.
    void TearDown() override { TdmIPTU::SetDialogoLinhas(nullptr); }
    // The batches the dialog was opened for, in order; empty means that it was never reached.
    std::vector<int> Dialogos;
    bool Responder = true;
};

// The texts come in print order, so the indexes below follow the slips: 0 is installment 3 (no
// codes), 1 is installment 2, 2 is installment 1 (with the fine), 3 is the single quota, and 4 and
// 5 belong to the second assessment.
TEST_F(IptuReports, TheBookletGivesEachAssessmentAPageAndItsSlipsFromTheHighestInstallmentDown) {
    TdmIPTU::ImprimirCarne(Lote, 0);
    auto report = Last();
    ASSERT_TRUE(report);
    // One entry for two assessments: the dialog is asked once per batch, not once per assessment.
    EXPECT_EQ(Dialogos, std::vector<int>{Lote});
    EXPECT_EQ(Texts(report, "mCanhotoParcela"),
              (std::vector<std::string>{"PARCELA: 03", "PARCELA: 02", "PARCELA: 01", "PARCELA: ÚNICA",
                                        "PARCELA: 01", "PARCELA: ÚNICA"}));
    const auto notificacoes = Paginas(report, "mNotificacaoTitulo");
    ASSERT_EQ(notificacoes.size(), 2u);
    EXPECT_LT(notificacoes[0], notificacoes[1]);
    EXPECT_EQ(Text(report, "mNotificacaoTitulo"), "Notificação de Lançamento - IPTU 2024");
    EXPECT_EQ(Text(report, "mProprietarioDocumento"), "CPF: 529.982.247-25");
    // The correspondence CEP in its mask.
    EXPECT_NE(Text(report, "mEnderecoCorrespondencia").find("CEP: 49010-020"), std::string::npos)
        << Text(report, "mEnderecoCorrespondencia");
    // The sum of the four seeded fees, 5 + 12 + 18 + 9.
    EXPECT_EQ(Text(report, "mValorTsu"), "**VALOR TSU (R$) 44,00");
    // The slip without barcode hides it and reserves the typed line; a fine prints the charges; the single
    // quota whose total is its installment prints the discount notice.
    EXPECT_EQ(Texts(report, "mLinhaDigitavel")[0], "RESERVADO PARA O FISCO MUNICIPAL");
    // Six slips less 97013, which was stored without codes.
    EXPECT_EQ(Count(report, "BarCode1"), 5u);
    const auto observacoes = Texts(report, "mDamObservacao");
    EXPECT_EQ(observacoes[2], "Juros de Mora: R$ 1,50    Juros: R$ 0,00    Multa Aplicada: R$ 0,00");
    EXPECT_EQ(observacoes[3], "COTA ÚNICA JÁ DEDUZIDA DE 10,00%. Não receber esta cota após o vencimento.");
    EXPECT_EQ(observacoes[1], "PAGÁVEL ATÉ O VENCIMENTO NA REDE CREDENCIADA PARA RECEBIMENTO.");
    EXPECT_EQ(Text(report, "mDamLinha1"), "PREFEITURA DE SÃO JOÃO");
    // The four slips of the first assessment overflow its page: the next page repeats its notification, and
    // the second assessment's page carries only its own.
    EXPECT_EQ(Paginas(report, "mNotificacaoTituloContinuacao"),
              std::vector<std::size_t>{notificacoes[0] + 1});
    EXPECT_EQ(Text(report, "mLancamentoContinuacao"), "LANÇAMENTO Nº: 97.001");
    // Index 3 is the first assessment's fourth slip, the one pushed to the continuation page. With
    // the first notice on page 0, the continuation is page 1 and the second assessment's notice
    // starts on page 2.
    EXPECT_EQ(Paginas(report, "mCanhotoParcela")[3], notificacoes[0] + 1);
    EXPECT_EQ(notificacoes[1], notificacoes[0] + 2);

    // One assessment of the batch; a cancelled dialog prints nothing.
    TdmIPTU::ImprimirCarne(Lote, LancB);
    EXPECT_EQ(Texts(Last(), "mCanhotoParcela"), (std::vector<std::string>{"PARCELA: 01", "PARCELA: ÚNICA"}));
    // From here the dialog answers as if cancelled: the call must return false and leave no report
    // shown.
    Responder = false;
    EXPECT_FALSE(TdmIPTU::ImprimirCarne(Lote, 0));
    EXPECT_TRUE(FShown.Reports.empty());
}

TEST_F(IptuReports, TheBookletTakesTheScreensFilterBoundAndOnlyKnownColumnsForItsOrder) {
    RFiltroIptu filtro;
    // The screen's filter is a query giving the ids of the assessments to print, with its values
    // left as named parameters.
    filtro.Sql =
        "select id_lancamento from tb_iptu_lancamentos where id_imovel = :IMOVEL or status_usuario = :NOME";
    // Bound as a value, the quoted text is only a user name that matches no row, so the property
    // condition alone decides and just the second assessment prints. Pasted into the SQL between
    // quotes, it would make the condition true for every row and both would print.
    filtro.Params = {{"IMOVEL", TValue(ImovelB)}, {"NOME", TValue("x' or '1' = '1")}};
    // Only the first entry names a real column. The other two, one carrying a second statement and
    // one unknown, must be left out of the order without stopping the print.
    filtro.Ordem = {
        {"PROPRIETARIO_NOME", true}, {"ID_LANCAMENTO; DELETE FROM TB_DAM", false}, {"NAO_EXISTE", false}};
    TdmIPTU::ImprimirCarne(Lote, 0, filtro);
    auto report = Last();
    ASSERT_TRUE(report);
    EXPECT_EQ(Count(report, "mNotificacaoTitulo"), 1u);
    EXPECT_EQ(Texts(report, "mCanhotoParcela"), (std::vector<std::string>{"PARCELA: 01", "PARCELA: ÚNICA"}));
}

// Shows the page of each of the six slips, counted from 0, under each model and break flag.
TEST_F(IptuReports, TheSlipModelsFillPagesOrBreakPerLocationAndModelTwoIgnoresItsFlags) {
    struct Caso {
        int Modelo;
        bool Quebrar;
        std::vector<std::size_t> Paginas;
    };
    // Model 0 fits four slips a page and the first location has exactly four, so breaking per
    // location changes nothing. Model 1 fits three: unbroken, the fourth slip shares page 1 with
    // the second location's two; broken, it stays alone there and the second location starts on
    // page 2.
    for (const auto& c : std::vector<Caso>{{0, false, {0, 0, 0, 0, 1, 1}},
                                           {0, true, {0, 0, 0, 0, 1, 1}},
                                           {1, false, {0, 0, 0, 1, 1, 1}},
                                           {1, true, {0, 0, 0, 1, 2, 2}}}) {
        TdmIPTU::ImprimirDAMsIPTU({Lote}, false, c.Quebrar, c.Modelo);
        auto report = Last();
        ASSERT_TRUE(report);
        EXPECT_EQ(Paginas(report, "mDamDoc"), c.Paginas) << c.Modelo << " " << c.Quebrar;
    }
    // With the second argument true only the single quotas print, one for each assessment.
    TdmIPTU::ImprimirDAMsIPTU({Lote}, true, false, 0);
    EXPECT_EQ(Texts(Last(), "mCanhotoParcela"),
              (std::vector<std::string>{"PARCELA: ÚNICA", "PARCELA: ÚNICA"}));

    // The two calls differ in both flags and must still give the same stubs. The mailer's remarks
    // appear twice, once per assessment.
    TdmIPTU::ImprimirDAMsIPTU({Lote}, false, false, 2);
    auto dobravel = Last();
    TdmIPTU::ImprimirDAMsIPTU({Lote}, true, true, 2);
    auto outro = Last();
    ASSERT_TRUE(dobravel && outro);
    EXPECT_EQ(Texts(dobravel, "mCanhotoParcela"), Texts(outro, "mCanhotoParcela"));
    EXPECT_EQ(Count(dobravel, "mObservacoesMailer"), 2u);
    // A model outside 0 to 2 is refused: the call returns false and shows nothing.
    EXPECT_FALSE(TdmIPTU::ImprimirDAMsIPTU({Lote}, true, true, 3));
    EXPECT_TRUE(FShown.Reports.empty());
}

// Both stubs of every slip carry the installment: the taxpayer's and the bank's, in the booklet and in the
// three slip models alike.
TEST_F(IptuReports, TheBankStubCarriesTheInstallmentAsTheTaxpayersStubDoesInEveryLayout) {
    struct Caso {
        const char* Nome;
        std::function<void()> Imprimir;
    };
    // The folded model is called with the single-quota flag set and still has to give six slips,
    // since that model ignores it.
    const std::vector<Caso> casos = {
        {"carnê", [] { TdmIPTU::ImprimirCarne(Lote, 0); }},
        {"quatro por folha", [] { TdmIPTU::ImprimirDAMsIPTU({Lote}, false, false, 0); }},
        {"três por folha", [] { TdmIPTU::ImprimirDAMsIPTU({Lote}, false, false, 1); }},
        {"dobrável", [] { TdmIPTU::ImprimirDAMsIPTU({Lote}, true, false, 2); }},
    };
    for (const Caso& c : casos) {
        c.Imprimir();
        auto report = Last();
        ASSERT_TRUE(report) << c.Nome;
        const auto banco = Texts(report, "mDamParcela");
        EXPECT_EQ(banco.size(), 6u) << c.Nome;
        // Compares the two stubs slip by slip in print order, so a right set of installments on
        // the wrong slips would also fail.
        EXPECT_EQ(banco, Texts(report, "mCanhotoParcela")) << c.Nome;
        EXPECT_EQ(std::count(banco.begin(), banco.end(), "PARCELA: ÚNICA"), 2) << c.Nome;
        EXPECT_EQ(Crossing(report, "mDamParcela"), std::vector<std::string>{}) << c.Nome;
    }
}

// The folded mailer's address panel: the sender's lines, then the addressee, the owner at the
// correspondence address, of the assessment on that page.
TEST_F(IptuReports, TheMailersAddressPanelNamesTheOwnerAtTheCorrespondenceAddress) {
    // Puts the name back from a destructor because a failed ASSERT leaves the test early. The seed
    // does not run again, and the title test expects this owner's name on the second assessment.
    struct TDonoDeVolta {
        ~TDonoDeVolta() {
            T::Exec("update tb_imovel set proprietario_nome = 'Maria José Simões' where id = :id",
                    {TValue(ImovelB)});
        }
    } volta;
    // Blanks the second owner only: the panel must then print the placeholder on that assessment's
    // page while the first assessment's two pages keep their owner, which shows that the name
    // follows the page.
    T::Exec("update tb_imovel set proprietario_nome = '' where id = :id", {TValue(ImovelB)});
    TdmIPTU::ImprimirDAMsIPTU({Lote}, true, false, 2);
    auto report = Last();
    ASSERT_TRUE(report);
    // The first assessment's four slips take two pages, the second's one: the panel heads every page with
    // the owner of the assessment on it.
    ASSERT_EQ(Paginas(report, "mNotificacaoTitulo"), (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(Paginas(report, "mMailerNomeAno"), (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(Texts(report, "mMailerNomeAno"),
              std::vector<std::string>(3, "PREFEITURA MUNICIPAL DE SÃO JOÃO - IPTU 2024"));
    EXPECT_EQ(
        Texts(report, "mMailerProprietario"),
        (std::vector<std::string>{"Maria José Simões", "Maria José Simões", "CONTRIBUINTE NÃO INFORMADO"}));
    EXPECT_EQ(Text(report, "mMailerCnpjAno"), "CNPJ: 12345678000195 - IPTU 2024");
    const std::string logradouro = Text(report, "mMailerLogradouro");
    // rfind with position 0 tests only the start of the text. The street's name comes from shared
    // rows, so it is not compared: the length check proves that something stands between the label
    // and the number, and ", 12" is the correspondence number, not the property's 45.
    EXPECT_EQ(logradouro.rfind("LOGRADOURO: ", 0), 0u) << logradouro;
    EXPECT_GT(logradouro.size(), std::string("LOGRADOURO: , 12").size()) << logradouro;
    EXPECT_EQ(logradouro.substr(logradouro.size() - 4), ", 12") << logradouro;
    const std::string bairro = Text(report, "mMailerBairro");
    EXPECT_EQ(bairro.rfind("BAIRRO: ", 0), 0u) << bairro;
    EXPECT_GT(bairro.size(), std::string("BAIRRO: ").size());
    EXPECT_EQ(Text(report, "mMailerCepDestino"), "CEP: 49010-020");
    for (const char* linha : {"mMailerNomeAno", "mMailerProprietario", "mMailerLogradouro", "mMailerBairro",
                              "mMailerCepDestino", "mMailerCnpjAno"})
        EXPECT_EQ(Crossing(report, linha), std::vector<std::string>{}) << linha;
}

// The preview's title (and so the PDF's proposed name) is the document's: its kind, the batch or the
// assessment and what names it, never the template's name.
TEST_F(IptuReports, TheBookletAndTheSlipsAreTitledByTheirBatchOrAssessment) {
    // Gives a readable text when no report was shown, so the comparison fails with a message
    // instead of dereferencing a null report.
    const auto titulo = [this] {
        auto report = Last();
        return report ? report->Options.Title : std::string("(nothing shown)");
    };
    TdmIPTU::ImprimirCarne(Lote, 0);
    EXPECT_EQ(titulo(), "Carnês de IPTU - Lote nº 97001 - LOTE IPTU");
    TdmIPTU::ImprimirCarne(Lote, LancB);
    EXPECT_EQ(titulo(), "Carnê de IPTU - Lançamento nº 97002 - Maria José Simões");
    for (int modelo : {0, 1, 2}) {
        TdmIPTU::ImprimirDAMsIPTU({Lote}, true, false, modelo);
        EXPECT_EQ(titulo(), "DAMs de IPTU - Lote nº 97001 - LOTE IPTU") << modelo;
    }
    // With more than one batch the title turns plural and lists the numbers alone, without the
    // description that a single batch adds.
    TdmIPTU::ImprimirDAMsIPTU({Lote, Lote + 1}, true, false, 0);
    EXPECT_EQ(titulo(), "DAMs de IPTU - Lotes nº 97001, 97002");
}

// The batch's four-a-page slips and the listing of a fiscal year's IPTU slips carry the same report name:
// each launcher prints its own, whichever module registered its templates last.
TEST_F(IptuReports, TheBatchSlipsAndTheFiscalYearListingOfTheSameNameEachPrintTheirOwn) {
    // The first round runs with the templates as already registered, the second after the listings
    // are registered again, so a lookup by the shared name alone would pick the wrong template in
    // at least one of the two launches.
    for (int volta = 0; volta < 2; ++volta) {
        if (volta == 1)
            Zuv::Reports::RegisterListingTemplates(); // the listings registered after the IPTU templates
        TdmIPTU::ImprimirDAMsIPTU({Lote}, false, false, 0);
        auto slips = Last();
        ASSERT_TRUE(slips) << volta;
        EXPECT_EQ(Count(slips, "mDamDoc"), 6u) << volta;
        Zuv::Reports::TFuncoesRelatorios::ImprimirDAMsIPTU(Platform::Rtl::EncodeDate(2024, 1, 1),
                                                           Platform::Rtl::EncodeDate(2024, 12, 31), "L");
        auto listagem = Last();
        ASSERT_TRUE(listagem) << volta;
        EXPECT_EQ(Text(listagem, "mTitulo"), "RELATÓRIO DE DAM'S DE IPTU POR IMÓVEL") << volta;
        // The slip's document field exists in the batch slips and must be absent here: together
        // with the title, it shows that the listing used its own template.
        EXPECT_EQ(Count(listagem, "mDamDoc"), 0u) << volta;
    }
}

TEST_F(IptuReports, ARefusedKeyStopsTheBookletBeforeTheDialog) {
    // Replaces SetUp's login with a user who holds no keys. The empty Dialogos then shows that the
    // refusal comes before the dialog, not merely before the report.
    T::LoginAs("iptu_sem_carne", {});
    EXPECT_ANY_THROW(TdmIPTU::ImprimirCarne(Lote, 0));
    EXPECT_TRUE(Dialogos.empty());
    EXPECT_TRUE(FShown.Reports.empty());
}

TEST_F(IptuReports, TheBookletsPdfHoldsItsLinesAndEachSlipsOwnSoundCodes) {
    RequireTools();
    TdmIPTU::ImprimirCarne(Lote, LancB);
    auto report = Last();
    ASSERT_TRUE(report);
    const auto pdf = (std::filesystem::temp_directory_path() / "zuv-carne-iptu-teste.pdf").string();
    EXPECT_EQ(Crossing(report, "mLinhaDigitavel"), std::vector<std::string>{});
    EXPECT_EQ(Crossing(report, "BarCode1"), std::vector<std::string>{});
    Platform::Report::ExportPdf(*report, pdf);
    const std::string texto = PdfText(pdf);
    // The PDF text may join "fi" into its ligature.
    EXPECT_NE(texto.find("de Lançamento - IPTU 2024"), std::string::npos) << texto;
    // The location is district, sector, block, lot and unit, each padded to four digits; the 0002
    // is the second property's block. The number 97.002 below is its code with the thousands
    // separator.
    EXPECT_NE(texto.find("LOCALIZAÇÃO: 0001.0001.0002.0001.0001"), std::string::npos);
    EXPECT_NE(texto.find("INSCRIÇÃO: 97.002"), std::string::npos);
    EXPECT_NE(texto.find("VIA DO BANCO"), std::string::npos);
    EXPECT_NE(texto.find("IPTU 2024 - COTA ÚNICA"), std::string::npos);
    // Each slip of the assessment once, with its own codes and its typed line beside them.
    std::vector<std::string> barras, linhas;
    for (const auto& pagina : PdfCodes(pdf)) {
        barras.insert(barras.end(), pagina.Barras.begin(), pagina.Barras.end());
        const auto lidas = pagina.LinhasDigitaveis();
        linhas.insert(linhas.end(), lidas.begin(), lidas.end());
        EXPECT_TRUE(pagina.Pix().empty()) << pagina.Numero;
    }
    // Sorted, because the order in which codes are read from a page does not matter. The lists
    // keep repeats, so a code printed twice or missing fails as well as a wrong one. Typed lines
    // are normalized before they are compared with the ones read.
    EXPECT_EQ(Sorted(barras), Sorted({Slips[97020].CodigoBarras, Slips[97021].CodigoBarras}));
    EXPECT_EQ(Sorted(linhas), Sorted({Zuv::Dam::Testing::LinhaNormalizada(Slips[97020].LinhaDigitavel),
                                      Zuv::Dam::Testing::LinhaNormalizada(Slips[97021].LinhaDigitavel)}));
    std::filesystem::remove(pdf);
}

TEST_F(IptuReports, TheSlipsPdfOfEveryModelCarriesEachSlipsOwnSoundCodes) {
    RequireTools();
    std::vector<std::string> esperadas, linhasEsperadas;
    // Takes the expected codes from the slips as seeded, leaving out 97013, which has none; the
    // count of five guards against comparing two empty lists further down.
    for (const auto& [id, slip] : Slips)
        if (!slip.CodigoBarras.empty()) {
            esperadas.push_back(slip.CodigoBarras);
            linhasEsperadas.push_back(Zuv::Dam::Testing::LinhaNormalizada(slip.LinhaDigitavel));
        }
    ASSERT_EQ(esperadas.size(), 5u);
    Platform::Db::Testing::TTempFolder pasta("zuv-dams-iptu");
    const std::string pdf = (pasta.Path() / "dams.pdf").string();
    // Each model exports to the same path and is read back before the next pass writes it again.
    for (int modelo : {0, 1, 2}) {
        TdmIPTU::ImprimirDAMsIPTU({Lote}, false, false, modelo);
        auto report = Last();
        ASSERT_TRUE(report);
        // No other text prints over the typed line or the barcode; the four- and three-slip models keep the
        // assessment's total.
        if (modelo != 2) {
            EXPECT_EQ(Text(report, "mDamTotalIptu"), "IPTU 2024 - VALOR TOTAL IPTU (R$) 247,99") << modelo;
        }
        EXPECT_EQ(Crossing(report, "mLinhaDigitavel"), std::vector<std::string>{}) << modelo;
        EXPECT_EQ(Crossing(report, "BarCode1"), std::vector<std::string>{}) << modelo;
        Platform::Report::ExportPdf(*report, pdf);
        std::vector<std::string> barras, linhas;
        for (const auto& pagina : PdfCodes(pdf)) {
            barras.insert(barras.end(), pagina.Barras.begin(), pagina.Barras.end());
            const auto lidas = pagina.LinhasDigitaveis();
            linhas.insert(linhas.end(), lidas.begin(), lidas.end());
        }
        EXPECT_EQ(Sorted(barras), Sorted(esperadas)) << modelo;
        EXPECT_EQ(Sorted(linhas), Sorted(linhasEsperadas)) << modelo;
    }
}

} // namespace

// A situation whose name makes the factors' line longer than the notice's width ("SITUAÇÃO: ESQUINA OU DUAS
// FRENTES" above "VALOR IPTU (R$)"): read back from the PDF, no word prints over another and both lines are
// whole.
TEST_F(IptuReports, ALongFactorsLinePrintsOverNoOtherLineOfTheNotice) {
    RequireTools();
    // The item row stays in the database after the test, so it is deleted first to let the test
    // run again.
    T::Exec("delete from ti_fator_itens where id_item = 97002");
    T::Exec(
        "insert into ti_fator_itens (id_item, fator, cod_item, descricao) select 97002, min(fator), 97002, "
        "'ESQUINA OU DUAS FRENTES' from ti_fator");
    // Points the property back at the short description even when an ASSERT ends the test early,
    // so the other tests keep the usual factors line.
    struct TSituacaoDeVolta {
        ~TSituacaoDeVolta() {
            T::Exec("update tb_imovel set fator_situacao_terreno = 97001 where id = :id", {TValue(ImovelB)});
        }
    } volta;
    T::Exec("update tb_imovel set fator_situacao_terreno = 97002 where id = :id", {TValue(ImovelB)});
    TdmIPTU::ImprimirCarne(Lote, LancB);
    auto report = Last();
    ASSERT_TRUE(report);
    // The line is longer than the notice is wide: it takes a smaller print to stay on its row.
    const auto fatores = report->FindItems("mFatores");
    ASSERT_EQ(fatores.size(), 1u);
    EXPECT_LT(fatores.front()->Font.Size, 9) << fatores.front()->Text;
    Platform::Db::Testing::TTempFolder folder("zuv-carne-overprint");
    const std::string pdf = (folder.Path() / "carne.pdf").string();
    Platform::Report::ExportPdf(*report, pdf);
    const auto words = Platform::Report::Testing::PdfWords(pdf);
    ASSERT_FALSE(words.empty());
    const auto over = Platform::Report::Testing::OverprintedWords(words);
    EXPECT_TRUE(over.empty()) << Platform::Rtl::JoinStrings(over, "\n");
    // Each word gets a leading space, which is why the text searched for starts with one. Finding
    // it whole shows that the factors line was not cut and that "VALOR IPTU (R$) 203,99" follows
    // it with no word mixed in between.
    std::string all;
    for (const auto& w : words)
        all += " " + w.Text;
    EXPECT_NE(all.find(" SITUAÇÃO: ESQUINA OU DUAS FRENTES VALOR IPTU (R$) 203,99"), std::string::npos)
        << all;
}
