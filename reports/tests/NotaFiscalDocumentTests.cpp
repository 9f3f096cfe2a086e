// The service invoice through the document printer: its three pages by the flags, the copy labels across two
// slips, the watermark before payment, the payment order's lines, the NFS-e code and the PDF read back.
#include <gtest/gtest.h>
#include <algorithm>
#include "DocumentSeed.h"
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"
#include "Zuv.Reports.DocumentPrinter.h"
#include "Zuv.Reports.Documentos.h"
#include "Zuv.Reports.Registration.h"
#include "Zuv.Reports.Testing.h"

using namespace DocumentSeed;
using Platform::Rtl::TValue;
using Zuv::Model::TDocumentOutput;
namespace T = Zuv::Reports::Testing;

namespace {

// Nota is the invoice with two live slips and a cancelled one, NotaUnica the one with a single
// slip. Nota and Tomador share 93001 because they key different tables. SetUp and several expected
// texts repeat these ids as literals (93101, "093101", "DAM 93102"), so a changed constant has to
// be changed there too.
constexpr int Nota = 93001, NotaUnica = 93002, Tomador = 93001;
constexpr int Dam1 = 93101, Dam2 = 93102, DamCancelado = 93103, DamUnico = 93104;
// SeedNota stores this same key on both invoices, so the two differ in their status and not in
// their key when the query code is tested.
const char* const Chave = "35503082211222333000181000000000000126010000000001";

// Deletes the invoice's rows before inserting, so a database that still holds an earlier run can
// be seeded again. The items go first because they point at the invoice. The printed code is
// derived from the id: 93001 - 93000 + 700 gives 701, and 93002 gives 702.
void SeedNota(int AId, const std::string& AAdnStatus) {
    T::Exec("delete from tb_nota_fiscal_item where id_nota_fiscal = :id", {TValue(AId)});
    T::Exec("delete from tb_nota_fiscal where id_nota_fiscal = :id", {TValue(AId)});
    T::Exec(
        "insert into tb_nota_fiscal (id_nota_fiscal, codigo_automatico, data_lancamento, data_vencimento, "
        "historico, qtd_emitida, tipo_recibo, valor_total, aliquota_base_calculo, valor_base_calculo, "
        "status, "
        "id_prestador, id_tomador, id_servico, nota_serie, iss_id, iss_tipo_valor, iss_base_calculo, "
        "iss_referencia, iss_valor, taxa_id, taxa_tipo_valor, taxa_valor, nfse_api_adn_status, "
        "nfse_api_chave_acesso) values (:id, :codigo, date '2026-03-02', date '2026-03-10', "
        "'Manutenção de computadores da secretaria', 1, 'L', 1000, 5, 1000, 'A', :prestador, :tomador, "
        "90001, "
        "'A', :iss, 'I', 1000, 5, 50, :taxa, 'V', 25, :adn, :chave)",
        {TValue(AId), TValue(AId - 93000 + 700), TValue(Contribuinte), TValue(Tomador), TValue(Receita1),
         TValue(Receita2), TValue(AAdnStatus), TValue(std::string(Chave))});
    const char* const itens[] = {"Troca de fonte", "Limpeza interna", "Formatação"};
    // The items are inserted against their print order: ordem is 3 - i, so "Troca de fonte" gets 3
    // and "Formatação" gets 1. A page that followed insertion order or id would fail the item
    // test. The ids AId * 10 + i keep the two invoices apart, 930010 to 930012 against 930020 to
    // 930022.
    for (int i = 0; i < 3; ++i)
        T::Exec("insert into tb_nota_fiscal_item (id_nf_lancamento, ordem, unidade, descricao, quantidade, "
                "valor_unitario, valor_total, id_nota_fiscal) values (:id, :ordem, 'UN', :descricao, 2, 100, "
                "200, "
                ":nota)",
                {TValue(AId * 10 + i), TValue(3 - i), TValue(std::string(itens[i])), TValue(AId)});
}

// Builds a slip with one revenue: Receita1 gives the ISS of 50.00 at 5 percent, any other revenue
// the fixed fee of 25.00 with no rate. The PDF test calls it again with the same arguments to get
// the expected codes, so its result must depend on the arguments alone.
RDam NotaSlip(int AId, int ANota, int AReceita) {
    RDam dam;
    dam.Id = AId;
    dam.Tipo = 1;
    dam.Documento = ANota;
    dam.Valor = AReceita == Receita1 ? "50.00" : "25.00";
    // Valor has to be set before this line, which copies it so that the slip's total equals its
    // single revenue.
    dam.Receitas = {{AReceita, AReceita == Receita1 ? "I" : "V", AReceita == Receita1 ? "5" : "", dam.Valor}};
    // An agreement of segment 9: the municipality's CNPJ in the barcode.
    ComCodigos(dam, {.Segmento = "9", .TipoValor = "7"});
    return dam;
}

class NotaFiscalDocument : public TDocumentTest {
protected:
    // Splits the preparation in two: the rows are inserted once per process, while the columns
    // that tests change most often are put back before each test. A test that changes anything
    // else must restore it itself, as the INSS test does.
    void SetUp() override {
        TDocumentTest::SetUp();
        static bool seeded = false;
        if (!seeded) {
            // Matching on the id updates a row left by an earlier run instead of failing on a
            // duplicate key.
            T::Exec("update or insert into tb_tomador (id_tomador, tipo, nome, cpf_cnpj, orgao_publico, "
                    "endereco_numero, id_logradouro, id_bairro) values (:id, 'J', 'Secretaria de Saúde', "
                    "'99888777000166', 'S', '100', 1, 1) matching (id_tomador)",
                    {TValue(Tomador)});
            SeedNota(Nota, "shared");
            SeedNota(NotaUnica, "");
            InsertDam(NotaSlip(Dam1, Nota, Receita1));
            InsertDam(NotaSlip(Dam2, Nota, Receita2));
            // Takes the same invoice and fee as Dam2, so only the status sets it apart. If
            // cancelled slips were printed, the invoice would give nine copies instead of six.
            RDam cancelado = NotaSlip(DamCancelado, Nota, Receita2);
            cancelado.Status = "C";
            InsertDam(cancelado);
            InsertDam(NotaSlip(DamUnico, NotaUnica, Receita1));
            seeded = true;
        }
        T::Exec("update tb_tomador set orgao_publico = 'S' where id_tomador = :id", {TValue(Tomador)});
        // Reopens the three live slips, since the watermark test marks 93101 as paid. 93103 is
        // left out on purpose of this list, because it has to stay cancelled.
        T::Exec("update tb_dam set status = 'A' where id_dam in (93101, 93102, 93104)");
        // There is no where clause, so every row of the parameters is set. The watermark starts
        // switched off, and its text is the one the watermark test expects.
        T::Exec("update tb_parametros set imp_nota_apos_pagamento = 'N', "
                "imp_nota_apos_pagamento_te = 'NOTA SEM VALOR FISCAL', exibir_multa_juros = 'N', "
                "exibir_banco_prestador = 'NF'");
    }
    // Runs the printer in preview and hands back the report it has just produced, so the tests can
    // look up items by name. The receipt type defaults to "L", the net receipt; "B" asks for the
    // gross one.
    Platform::Report::TPreparedReportPtr Print(int AId, bool ANota, bool AOP, bool ADAM, bool ASeparadas,
                                               const std::string& ARecibo = "L") {
        FPrinter.ImprimirNotaFiscal(AId, ANota, AOP, ADAM, ASeparadas, ARecibo, TDocumentOutput::Preview());
        return Last();
    }
};

} // namespace

TEST_F(NotaFiscalDocument, ThePagesPrintByTheFlagsAndThePaymentOrderOnlyForAPublicBody) {
    struct Case {
        bool Nota, OP, DAM, Publico;
    };
    // The first four cases keep a public body and vary the flags. The last asks for all three
    // parts with a private one, where the payment order must drop out while the invoice and the
    // slips still print.
    const std::vector<Case> cases = {{true, true, true, true},
                                     {true, false, false, true},
                                     {false, true, false, true},
                                     {false, false, true, true},
                                     {true, true, true, false}};
    for (const Case& c : cases) {
        T::Exec("update tb_tomador set orgao_publico = :p where id_tomador = :id",
                {TValue(std::string(c.Publico ? "S" : "N")), TValue(Tomador)});
        const auto report = Print(Nota, c.Nota, c.OP, c.DAM, false);
        ASSERT_TRUE(report);
        const std::string label = ::testing::PrintToString(std::vector<bool>{c.Nota, c.OP, c.DAM, c.Publico});
        EXPECT_EQ(Count(report, "mNfTitulo"), c.Nota ? 1u : 0u) << label;
        EXPECT_EQ(Count(report, "mOpTitulo"), c.OP && c.Publico ? 1u : 0u) << label;
        // Six is two live slips times three copies each.
        EXPECT_EQ(Count(report, "mVia"), c.DAM ? 6u : 0u) << label;
    }
}

TEST_F(NotaFiscalDocument, TheCopyLabelRunsAcrossTheInvoicesSlips) {
    const std::vector<std::string> labels = {"1ª Via \n(Contribuinte)", "2ª Via \n(Banco)",
                                             "3ª Via \n(Prefeitura)"};
    std::vector<std::string> twice = labels;
    // The labels are expected as 1, 2, 3, 1, 2, 3: the count starts again with the second slip,
    // and the copies of one slip stay together.
    twice.insert(twice.end(), labels.begin(), labels.end());
    struct Case {
        bool Separadas;
        std::size_t Pages, CutLines;
    };
    // Together, the six copies take two pages with four cut lines, which is three copies to a page
    // and two cuts between them. Separated, each copy has its own page and there is nothing left
    // to cut.
    for (const Case& c : {Case{false, 2, 4}, Case{true, 6, 0}}) {
        const auto report = Print(Nota, false, false, true, c.Separadas);
        ASSERT_TRUE(report);
        EXPECT_EQ(Texts(report, "mVia"), twice) << c.Separadas;
        EXPECT_EQ(report->Pages.size(), c.Pages) << c.Separadas;
        EXPECT_EQ(Count(report, "lnCorte"), c.CutLines) << c.Separadas;
        // The cancelled slip is not printed; each slip names the other.
        EXPECT_EQ(Texts(report, "mNumero").front(), "093101");
        EXPECT_EQ(Texts(report, "mNumero").back(), "093102");
    }
    const auto report = Print(Nota, false, false, true, false);
    const auto observacoes = Texts(report, "memo_observacao");
    ASSERT_EQ(observacoes.size(), 6u);
    // The net value is 1.000,00 less the ISS of 50,00 and the fee of 25,00, which gives 925,00.
    // The first slip carries the ISS, so its note points to the fee on 93102; the last copy
    // belongs to 93102 and points back to 93101.
    EXPECT_EQ(observacoes.front(), "- DAM gerado pela Nota Fiscal de número 701\n"
                                   "- Código de acesso do documento: 093101\n"
                                   "- Valor Total Líquido: R$ 925,00\n"
                                   "- Taxa de Expediente lançado no DAM 93102");
    EXPECT_NE(observacoes.back().find("- ISS Próprio lançado no DAM 93101"), std::string::npos);
    // The invoice slip keeps each revenue at its own line, with the invoice's formats.
    EXPECT_EQ(Text(report, "imposto1"), "ISS Próprio");
    EXPECT_EQ(Text(report, "referencia1"), "5,00 %");
    EXPECT_EQ(Text(report, "valor1"), "50,00");
}

TEST_F(NotaFiscalDocument, TheWatermarkShowsOnlyWhenTheFlagIsSetAndTheSlipIsUnpaid) {
    struct Case {
        std::string Flag, Status;
        bool Shown;
    };
    // In the second case only 93101 is paid and 93102 stays open, yet the watermark must already
    // be gone. The third case shows that an open slip is not enough without the flag.
    for (const Case& c : {Case{"S", "A", true}, Case{"S", "P", false}, Case{"N", "A", false}}) {
        T::Exec("update tb_parametros set imp_nota_apos_pagamento = :f", {TValue(c.Flag)});
        T::Exec("update tb_dam set status = :s where id_dam = 93101", {TValue(c.Status)});
        const auto report = Print(Nota, true, false, false, false);
        ASSERT_TRUE(report);
        const auto marks = report->FindItems("memo_marca_dagua_NotaFiscal");
        ASSERT_EQ(marks.size(), c.Shown ? 1u : 0u) << c.Flag << c.Status;
        if (c.Shown) {
            std::string text = marks.front()->Text;
            // The text may be broken over lines to fit the page, so line breaks become spaces and
            // the comparison does not depend on where they fall.
            std::replace(text.begin(), text.end(), '\n', ' ');
            EXPECT_EQ(text, "NOTA SEM VALOR FISCAL");
            EXPECT_EQ(marks.front()->Font.Size, 50);
            // It covers the page height.
            EXPECT_GT(marks.front()->Height, 250);
        }
    }
}

TEST_F(NotaFiscalDocument, TheInvoicePageFillsTheFirstPageWithEmptyItemLinesAndPrintsTheTaxes) {
    const auto report = Print(Nota, true, false, false, false);
    ASSERT_TRUE(report);
    ASSERT_EQ(report->Pages.size(), 1u);
    // Items by their order, then empty lines down to the totals and the taxes.
    EXPECT_EQ(Texts(report, "mItemDescricao"),
              (std::vector<std::string>{"Formatação", "Limpeza interna", "Troca de fonte"}));
    EXPECT_GE(Count(report, "mVazioDescricao"), 3u);
    const auto total = report->FindItems("mNfValorTotal");
    const auto lastEmpty = report->FindItems("mVazioDescricao").back();
    ASSERT_EQ(total.size(), 1u);
    // The last empty line must end at or above the totals. The 0.01 absorbs rounding in the
    // positions.
    EXPECT_GE(total.front()->Top + 0.01, lastEmpty->Top + lastEmpty->Height);
    EXPECT_EQ(Text(report, "mNfValorExtenso"), "( UM MIL REAIS )");
    EXPECT_EQ(Texts(report, "mImpostoDescricao"),
              (std::vector<std::string>{"ISS Próprio", "Taxa de Expediente"}));
    // The fee is a fixed value with neither rate nor base, so both of its columns show dashes,
    // while the ISS shows 5 percent of 1.000,00.
    EXPECT_EQ(Texts(report, "mImpostoReferencia"), (std::vector<std::string>{"5,00 %", "------"}));
    EXPECT_EQ(Texts(report, "mImpostoBase"), (std::vector<std::string>{"1.000,00", "------"}));
    EXPECT_EQ(Text(report, "mNfRegistro"), "Registro: 93001 / 701 / 1");
    EXPECT_EQ(Text(report, "mNfTomadorDoc"), "CNPJ: 99.888.777/0001-66");
}

TEST_F(NotaFiscalDocument, TheNationalCodeNamesThePublicQueryPageOnlyForASharedInvoice) {
    Zuv::Reports::TConfiguracaoDocumentos::SetPortalNfse("https://nfse.example");
    auto report = Print(Nota, true, false, false, false);
    ASSERT_EQ(Count(report, "qrNfseNacional"), 1u);
    EXPECT_EQ(report->FindItems("qrNfseNacional").front()->Payload,
              std::string("https://nfse.example/consultapublica?tpc=1&chave=") + Chave);
    // This invoice has the same key but an empty status, so the status alone must suppress both
    // the code and its text.
    report = Print(NotaUnica, true, false, false, false);
    EXPECT_EQ(Count(report, "qrNfseNacional"), 0u);
    EXPECT_EQ(Count(report, "mNfseNacional"), 0u);
}

TEST_F(NotaFiscalDocument, ThePaymentOrderListsTheWithheldRevenuesAndTheNetOrGrossReceipt) {
    auto report = Print(Nota, false, true, false, false, "L");
    ASSERT_TRUE(report);
    EXPECT_EQ(Text(report, "nome_op1"), "ISS Próprio");
    EXPECT_EQ(Text(report, "valor_op1"), "50,00");
    EXPECT_EQ(Text(report, "nome_op2"), "Taxa de Expediente");
    EXPECT_EQ(Text(report, "valor_liquido_ou_bruto"), "925,00");
    EXPECT_NE(Text(report, "memo_texto_recibo").find("a importância líquida de R$ 925,00"),
              std::string::npos);
    // With two slips on the invoice, the access code is that of the first.
    EXPECT_EQ(Text(report, "mOpAcesso"), "Acesso: 093101");
    report = Print(Nota, false, true, false, false, "B");
    // The gross receipt withholds nothing from the slips, so the first line stays empty and the
    // value is the full 1.000,00.
    EXPECT_EQ(Text(report, "nome_op1"), "");
    EXPECT_EQ(Text(report, "valor_liquido_ou_bruto"), "1.000,00");
    EXPECT_NE(Text(report, "memo_texto_recibo").find("a importância bruta de R$ 1.000,00"),
              std::string::npos);
    // The stamp follows its parameter.
    for (const char* flag : {"S", "N"}) {
        T::Exec("update tb_parametros set exibir_carimbo_op_nota = :f", {TValue(std::string(flag))});
        report = Print(Nota, false, true, false, false);
        EXPECT_EQ(Count(report, "mCarimbo1"), std::string(flag) == "S" ? 1u : 0u) << flag;
    }
}

TEST_F(NotaFiscalDocument, ThePaymentOrderDeductsTheWithheldInssOnceForEveryReceiptType) {
    // ISS 50,00 and fee 10,00 on the slips, INSS 11,00 withheld on the invoice of 1.000,00.
    T::Exec("update tb_dam set rec1_valor = 10, valor_total = 10 where id_dam = :id", {TValue(Dam2)});
    // The INSS borrows the id of the ISS revenue, yet its line must still read "INSS" and not take
    // that revenue's name.
    T::Exec("update tb_nota_fiscal set inss_id = :r, inss_tipo_valor = 'I', inss_valor = 11 where "
            "id_nota_fiscal = :id",
            {TValue(Receita1), TValue(Nota)});
    struct Case {
        const char* Recibo;
        std::vector<std::string> Linhas;
        std::string Liquido, Texto;
    };
    // Net: 1.000,00 - 50,00 - 11,00 - 10,00 = 929,00. Gross: only the INSS is deducted, giving
    // 989,00, while the receipt text still states 1.000,00. Deducting the INSS twice would give
    // 918,00 and 978,00.
    for (const Case& c : std::vector<Case>{
             {"L",
              {"ISS Próprio", "50,00", "INSS", "11,00", "Taxa de Expediente", "10,00"},
              "929,00",
              "a importância líquida de R$ 929,00 ("},
             {"B", {"INSS", "11,00", "", "", "", ""}, "989,00", "a importância bruta de R$ 1.000,00 ("}}) {
        auto report = Print(Nota, false, true, false, false, c.Recibo);
        ASSERT_TRUE(report);
        const std::vector<std::string> linhas = {Text(report, "nome_op1"), Text(report, "valor_op1"),
                                                 Text(report, "nome_op2"), Text(report, "valor_op2"),
                                                 Text(report, "nome_op3"), Text(report, "valor_op3")};
        EXPECT_EQ(linhas, c.Linhas) << c.Recibo;
        EXPECT_EQ(Text(report, "valor_liquido_ou_bruto"), c.Liquido) << c.Recibo;
        EXPECT_NE(Text(report, "memo_texto_recibo").find(c.Texto), std::string::npos) << c.Recibo;
    }
    // SetUp restores neither these slip values nor the INSS columns, and the rows are seeded only
    // once, so the test puts them back for the tests that expect 925,00.
    T::Exec("update tb_dam set rec1_valor = 25, valor_total = 25 where id_dam = :id", {TValue(Dam2)});
    T::Exec("update tb_nota_fiscal set inss_id = null, inss_tipo_valor = null, inss_valor = null "
            "where id_nota_fiscal = :id",
            {TValue(Nota)});
}

TEST_F(NotaFiscalDocument, ThePdfOfTheInvoiceWithItsSlipReadsBackWithSoundCodesOnEveryCopy) {
    RequireTools();
    Zuv::Reports::TConfiguracaoDocumentos::SetPortalNfse("https://nfse.example");
    // The invoice is seeded with an empty status, which prints no query code; the test needs one
    // in the PDF.
    T::Exec("update tb_nota_fiscal set nfse_api_adn_status = 'shared' where id_nota_fiscal = :id",
            {TValue(NotaUnica)});
    Platform::Db::Testing::TTempFolder folder("zuv-nota-pdf");
    const std::string pdf = (folder.Path() / "nota.pdf").string();
    // Calls the printer directly because Print always goes to the preview. The single slip keeps
    // the expected codes simple: one value, three copies.
    FPrinter.ImprimirNotaFiscal(NotaUnica, true, false, true, true, "L", TDocumentOutput::PdfFile(pdf));
    const std::string text = PdfText(pdf);
    for (const char* wanted :
         {"NOTA FISCAL DE SERVIÇOS AVULSA", "Manutenção de computadores da secretaria", "Formatação",
          "Secretaria de Saúde", "pela leitura deste código QR ou pela consulta da",
          "(1ª via - Prestador do serviço)", "Documento de Arrecadação", "2ª Via",
          "DAM gerado pela Nota Fiscal de número 702"})
        EXPECT_NE(text.find(wanted), std::string::npos) << wanted << "\n" << text;
    // The invoice's query code once, and each copy of the slip with the slip's own codes.
    const RDam slip = NotaSlip(DamUnico, NotaUnica, Receita1);
    const std::string nfse = std::string("https://nfse.example/consultapublica?tpc=1&chave=") + Chave;
    std::vector<std::string> barras, pix, consultas, linhas;
    // Codes are gathered over all pages, so the checks count copies without fixing which page each
    // one is on.
    for (const auto& page : PdfCodes(pdf)) {
        barras.insert(barras.end(), page.Barras.begin(), page.Barras.end());
        const auto lidas = page.LinhasDigitaveis();
        linhas.insert(linhas.end(), lidas.begin(), lidas.end());
        for (const auto& qr : page.QrCodes)
            (qr == nfse ? consultas : pix).push_back(qr);
    }
    EXPECT_EQ(consultas.size(), 1u);
    EXPECT_EQ(barras, std::vector<std::string>(3, slip.CodigoBarras));
    EXPECT_EQ(pix, std::vector<std::string>(3, slip.Pix));
    // The expected line is normalized first so that its punctuation does not matter against the
    // one read from the page.
    EXPECT_EQ(linhas, std::vector<std::string>(3, Zuv::Dam::Testing::LinhaNormalizada(slip.LinhaDigitavel)));
}
