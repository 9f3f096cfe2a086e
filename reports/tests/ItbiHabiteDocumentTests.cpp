// The transfer-tax declaration and the occupancy permit through the document printer: their pages by the
// flags, the watermark before payment, the placeholders of missing values, the slip's origin line and the
// PDFs read back with the slip's codes.
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <map>
#include <tuple>
#include "DocumentSeed.h"
#include "Platform.Db.Testing.h"
#include "Platform.Report.Testing.h"
#include "Platform.Rtl.Text.h"
#include "Zuv.Reports.DocumentPrinter.h"
#include "Zuv.Reports.Registration.h"
#include "Zuv.Reports.Testing.h"

using namespace DocumentSeed;
using Platform::Rtl::TValue;
using Zuv::Model::TDocumentOutput;
namespace T = Zuv::Reports::Testing;

namespace {

// The two slip numbers are repeated as literals, 93311 and 93411, in the SQL that sets their
// status, and 93301 also serves as the registry's id and the first party's id. The expected texts
// print these numbers padded to six digits, such as 093301, so a changed id has to be followed
// through the SQL and the expectations alike.
constexpr int Itbi = 93301, ItbiPublico = 93302, DamItbi = 93311, Habite = 93401, HabiteAberto = 93402,
              DamHabite = 93411;

// Each line break becomes one space, so a text broken over several lines in its box still compares
// equal to the sentence as it was stored. Texts whose breaks are part of the expectation, like the
// slip's two observation lines, are compared without it.
std::string Flat(std::string AText) {
    std::replace(AText.begin(), AText.end(), '\n', ' ');
    return AText;
}

// The database rows are seeded once and shared by the tests of this fixture, while the parameters
// and the slips' status are put back before each one. A test that changes any other seeded row
// must restore it itself, as the last test does with the registry and notary names.
class TransferAndOccupancyDocuments : public TDocumentTest {
protected:
    // The seeded slips by number.
    static inline std::map<int, RDam> Slips;
    void SetUp() override {
        TDocumentTest::SetUp();
        // The flag turns true only after the last insert, so an exception midway leaves it false
        // and the next test begins the seeding again from the top.
        static bool seeded = false;
        if (!seeded) {
            T::Exec("update or insert into tb_natureza_itbi (codigo, descricao, permitir_transmitente, "
                    "fracao_sobre_valor_venal) values ('99', 'COMPRA E VENDA', 'S', 0) matching (codigo)");
            // Both declarations point to this registry, so renaming it changes what the two of
            // them print. The name is written again in the last test's restoring destructor and
            // has to stay the same there.
            T::Exec(
                "update or insert into tb_cartorio (id_cartorio, nome) values (93301, '1º Ofício de Registro "
                "de Imóveis') matching (id_cartorio)");
            // The two declarations differ only in what the binds choose: 93301 is not financed and
            // of instrument 0, expected as PARTICULAR, and 93302 is financed and of instrument 1,
            // expected as PÚBLICO. Both store the notary's city and state, but only the public one
            // is given a notary's name below, so the private one must print its notary line empty
            // in spite of them.
            for (int id : {Itbi, ItbiPublico})
                T::Exec(
                    "insert into tb_itbi (id_itbi, data_transacao, data_vencimento, id_adquirente, "
                    "natureza_transacao, financiado, tipo_instrumento, transmitida_totalidade, "
                    "houve_corretagem, "
                    "id_cartorio, valor_transacao, cartorio_notas_municipio, cartorio_notas_uf, observacao) "
                    "values (:id, date '2026-02-14', date '2026-03-01', :adquirente, '99', :financiado, "
                    ":tipo, "
                    "'S', 'N', 93301, 250000, 'Aracaju', 'SE', 'Lei nº 1.234, artigo 5º')",
                    {TValue(id), TValue(Contribuinte), TValue(std::string(id == Itbi ? "N" : "S")),
                     TValue(id == Itbi ? 0 : 1)});
            // The public deed's notary, typed on the declaration beside the registry chosen for both.
            T::Exec("update tb_itbi set valor_financiado = 100000, cartorio_notas = '2º Ofício de Notas' "
                    "where id_itbi = :id",
                    {TValue(ItbiPublico)});
            // The other people named in the public deed: a second buyer, a second seller and the broker.
            int parte = 93301;
            // The parties take ids 93301 to 93303 in the order listed, which is also the order in
            // which the test of the other parties expects their rows. The letters A, T and C are
            // expected as ADQUIRENTE, TRANSMITENTE and CORRETOR. An empty brokerage is bound as an
            // empty TValue instead of an empty string, so just the broker's row carries an amount.
            for (const auto& [tipo, documento, nome, corretagem] :
                 {std::tuple{"A", "52998224725", "Maria Antônia Gonçalves", ""},
                  std::tuple{"T", "11444777000161", "Construtora São Tomé Ltda", ""},
                  std::tuple{"C", "39053344705", "João Corretor de Imóveis", "7500.50"}})
                T::Exec("insert into tb_itbi_contribuintes (id, id_itbi, tipo, cpf_cnpj, nome, "
                        "valor_pago_corretagem) "
                        "values (:id, :itbi, :tipo, :documento, :nome, :corretagem)",
                        {TValue(parte++), TValue(ItbiPublico), TValue(std::string(tipo)),
                         TValue(std::string(documento)), TValue(std::string(nome)),
                         *corretagem ? TValue(std::string(corretagem)) : TValue()});
            // The first permit is of type T with an end date, the second of type P with none,
            // which gives one complete and one open work from the same statement. The open one has
            // no slip, so tests print it without the slip page.
            for (int id : {Habite, HabiteAberto})
                T::Exec(
                    "insert into tb_habite (id_habite, tipo, data_emissao, data_vencimento, obra_nome, "
                    "obra_area_total, obra_qtd_unidades, obra_data_inicial, obra_data_final, numero_alvara, "
                    "id_logradouro, endereco_numero, id_bairro, cep, id_contribuinte, responsavel_tecnico, "
                    "crea_num, crea_uf, especificacao) values (:id, :tipo, date '2026-04-20', "
                    "date '2026-05-20', 'Edifício Conceição', 1234.5, 12, date '2024-01-10', :fim, "
                    "'77/2024', 1, "
                    "'300', 1, '49000000', :contribuinte, 'Engª Júlia Araújo', '12345', 'SE', 'Residencial')",
                    {TValue(id), TValue(std::string(id == Habite ? "T" : "P")),
                     id == Habite ? TValue(Platform::Rtl::EncodeDate(2026, 3, 31)) : TValue(),
                     TValue(Contribuinte)});
            // The declaration's slip of an agreement of segment 9 and value kind 9, the permit's of segment 1
            // and value kind 6, both with Pix.
            for (const auto& [dam, tipo, documento] :
                 {std::tuple{DamItbi, 4, Itbi}, std::tuple{DamHabite, 6, Habite}}) {
                // The slip's amount is also the amount of its single revenue line, so the total
                // and its parts agree. Tipo and Documento tie it to its document: 4 with the
                // declaration's id, 6 with the permit's.
                RDam slip;
                slip.Id = dam;
                slip.Tipo = tipo;
                slip.Documento = documento;
                slip.Valor = dam == DamItbi ? "5000.00" : "150.00";
                slip.Receitas = {{Receita2, "V", "", slip.Valor}};
                // The two slips get different segments and value kinds, so their codes differ and
                // a page carrying the other document's slip would fail the comparisons.
                if (dam == DamItbi)
                    ComCodigos(slip, {.Segmento = "9", .TipoValor = "9"});
                else
                    ComCodigos(slip, {.Segmento = "1", .TipoValor = "6", .Empresa = "0321"});
                InsertDam(slip);
                // The copy is taken last, when the slip is complete, because the tests compare
                // printed barcodes, typed lines and Pix codes with it. The map is static since
                // gtest builds a new fixture object for each test, while the seeding happens once.
                Slips[dam] = slip;
            }
            seeded = true;
        }
        // This runs before every test and not after, so a watermark test that stops at a failed
        // ASSERT, leaving a flag at 'S' or a slip at 'P', cannot change what the next test prints.
        T::Exec("update tb_parametros set imp_itbi_apos_pagamento = 'N', imp_itbi_apos_pagamento_te = "
                "'AGUARDANDO PAGAMENTO', imp_hab_apos_pagamento = 'N', imp_hab_apos_pagamento_te = "
                "'DOCUMENTO SEM VALOR', exibir_multa_juros = 'N', habite_texto1 = 'Certificamos que a obra "
                "atende às normas.', habite_texto2 = null");
        T::Exec("update tb_dam set status = 'A' where id_dam in (93311, 93411)");
    }
    // AItbi asks for the declaration's pages and ADAM for the slip's. The output is a preview, so
    // the prepared report can be fetched with Last() and its objects searched by name without
    // going through a PDF.
    Platform::Report::TPreparedReportPtr PrintItbi(int AId, bool AItbi, bool ADAM) {
        FPrinter.ImprimirITBI(AId, AItbi, ADAM, false, TDocumentOutput::Preview());
        return Last();
    }
    Platform::Report::TPreparedReportPtr PrintHabite(int AId, bool AHabite, bool ADAM) {
        FPrinter.ImprimirHabite(AId, AHabite, ADAM, false, TDocumentOutput::Preview());
        return Last();
    }
};

} // namespace

// Each flag must bring its own pages and nothing of the other's. The title object stands for the
// document, once per print, and mVia for the slip, once for each of its three copies.
TEST_F(TransferAndOccupancyDocuments, ThePagesPrintByTheFlags) {
    struct Case {
        bool Documento, DAM;
    };
    for (const Case& c : {Case{true, true}, Case{true, false}, Case{false, true}}) {
        auto report = PrintItbi(Itbi, c.Documento, c.DAM);
        ASSERT_TRUE(report);
        EXPECT_EQ(Count(report, "mItbiTitulo"), c.Documento ? 1u : 0u);
        EXPECT_EQ(Count(report, "mVia"), c.DAM ? 3u : 0u);
        report = PrintHabite(Habite, c.Documento, c.DAM);
        ASSERT_TRUE(report);
        EXPECT_EQ(Count(report, "mHabTitulo"), c.Documento ? 1u : 0u);
        EXPECT_EQ(Count(report, "mVia"), c.DAM ? 3u : 0u);
    }
}

// The occupancy certificate's slip names its typed line "linha_digitavel" and its barcode "barra"; the
// declaration's slip keeps "Memo140" and "BarCode1". Both carry the slip's codes.
TEST_F(TransferAndOccupancyDocuments, EachSlipPageNamesItsTypedLineAndBarcodeAsItsLayoutDoes) {
    // Outra is the name used by the other layout and must be absent, which catches a slip printed
    // on the wrong page. The member Habite is reached only through c, so the plain Habite passed
    // to PrintHabite below is still the permit's id, 93401.
    struct Case {
        bool Habite;
        const char *Linha, *Barra, *Outra;
        int Dam;
    };
    for (const Case& c : {Case{true, "linha_digitavel", "barra", "Memo140", DamHabite},
                          Case{false, "Memo140", "BarCode1", "linha_digitavel", DamItbi}}) {
        SCOPED_TRACE(c.Linha);
        // Only the slip is printed here, so the counts of three come from its copies and nothing
        // on the document's pages can add to them.
        const auto report = c.Habite ? PrintHabite(Habite, false, true) : PrintItbi(Itbi, false, true);
        ASSERT_TRUE(report);
        EXPECT_EQ(Count(report, c.Linha), 3u);
        EXPECT_EQ(Count(report, c.Barra), 3u);
        EXPECT_EQ(Count(report, c.Outra), 0u);
        // The digits of a barcode are held in the item's Payload and not in its Text. The first
        // copy is compared here; the PDF test reads back the codes of all three.
        EXPECT_EQ(report->FindItems(c.Barra).front()->Payload, Slips[c.Dam].CodigoBarras);
    }
}

// The private declaration comes first, then the public one, so each line that depends on the
// instrument or the financing is seen both filled and empty, while the registry line must be the
// same in both.
TEST_F(TransferAndOccupancyDocuments, TheDeclarationPrintsTheTransactionByInstrumentAndFinancing) {
    auto report = PrintItbi(Itbi, true, true);
    ASSERT_TRUE(report);
    EXPECT_EQ(Text(report, "mItbiNumero"), "Nº 093301");
    // What the transaction has not prints empty.
    EXPECT_EQ(Text(report, "mItbiFinanciado"), "Valor financiado: ");
    EXPECT_EQ(Text(report, "mItbiInstrumento"), "Instrumento: PARTICULAR");
    // The registry chosen prints whatever the instrument; a private one has no notary.
    EXPECT_EQ(Text(report, "mItbiCartorio"), "Cartório: 1º Ofício de Registro de Imóveis");
    EXPECT_EQ(Text(report, "mItbiCartorioNotas"), "Cartório de Notas: ");
    EXPECT_EQ(Text(report, "mItbiFracao"), "Fração ideal: 1,00");
    EXPECT_EQ(Text(report, "mItbiNatureza"), "Natureza: 99 - COMPRA E VENDA");
    EXPECT_EQ(Text(report, "mItbiaDocumento"), "CNPJ: 11.222.333/0001-81");
    EXPECT_EQ(Text(report, "mItbiData"), "Data da transação: 14/02/2026");
    // The seeded 2026-02-14 is expected twice, as 14/02/2026 in the transaction line and written
    // out here. The search is for the date alone, so the city printed around it does not matter.
    EXPECT_NE(Text(report, "mItbiCidadeData").find("14 de fevereiro de 2026"), std::string::npos);
    // The declaration's number prints plain, 93301, while the access code is the slip's number
    // padded to six digits, 093311. The line break between the two is part of the expected text,
    // so Flat is not used.
    EXPECT_EQ(Texts(report, "memo_observacao").front(),
              "- DAM gerado pelo ITBI de número 93301\n- Código de acesso do documento: 093311");
    report = PrintItbi(ItbiPublico, true, false);
    EXPECT_EQ(Text(report, "mItbiFinanciado"), "Valor financiado: R$ 100.000,00");
    EXPECT_EQ(Text(report, "mItbiInstrumento"), "Instrumento: PÚBLICO");
    EXPECT_EQ(Text(report, "mItbiCartorio"), "Cartório: 1º Ofício de Registro de Imóveis");
    // The notary line joins three columns: the name, then the city and state as " - Aracaju/SE".
    // None of the suffix appears when the name is missing, as the private declaration showed
    // above.
    EXPECT_EQ(Text(report, "mItbiCartorioNotas"), "Cartório de Notas: 2º Ofício de Notas - Aracaju/SE");
}

// The closed permit is printed with its slip and the open one without, since no slip was seeded
// for 93402. The amounts follow Brazilian separators: the area 1234.5 is expected as 1.234,50.
TEST_F(TransferAndOccupancyDocuments, TheOccupancyPermitPrintsItsNumberTypeAndAPlaceholderForAnOpenEnd) {
    auto report = PrintHabite(Habite, true, true);
    ASSERT_TRUE(report);
    EXPECT_EQ(Text(report, "mHabNumero"), "Nº 093401/2026");
    EXPECT_EQ(Text(report, "mHabTipo"), "Tipo: TOTAL");
    EXPECT_EQ(Text(report, "mHabFim"), "Término: 31/03/2026");
    EXPECT_EQ(Text(report, "mHabArea"), "Área total: 1.234,50 m²");
    EXPECT_EQ(Text(report, "mHabUnidades"), "Unidades: 12");
    EXPECT_EQ(Text(report, "mHabFolha"), "Folha 1/2");
    EXPECT_EQ(Flat(Text(report, "mHabTexto1")), "Certificamos que a obra atende às normas.");
    EXPECT_EQ(Texts(report, "memo_observacao").front(),
              "- DAM gerado pelo Habite-se de número 93401\n- Código de acesso do documento: 093411");
    // An open work prints the placeholder, never a date of 1899.
    report = PrintHabite(HabiteAberto, true, false);
    EXPECT_EQ(Text(report, "mHabTipo"), "Tipo: PARCIAL");
    EXPECT_EQ(Text(report, "mHabFim"), "Término: ######");
}

// Of the three cases only flag S with status A prints the mark. Changing either one alone, the
// status to P or the flag to N, must remove it, so neither condition is enough by itself.
TEST_F(TransferAndOccupancyDocuments, TheWatermarkShowsOnlyWhenTheFlagIsSetAndTheSlipIsUnpaid) {
    struct Case {
        std::string Flag, Status;
        bool Shown;
    };
    for (const Case& c : {Case{"S", "A", true}, Case{"S", "P", false}, Case{"N", "A", false}}) {
        // The declaration and the permit have a flag column each, and both are set together so
        // that one pass of the loop checks the two documents.
        T::Exec("update tb_parametros set imp_itbi_apos_pagamento = :f, imp_hab_apos_pagamento = :g",
                {TValue(c.Flag), TValue(c.Flag)});
        T::Exec("update tb_dam set status = :s where id_dam in (93311, 93411)", {TValue(c.Status)});
        // The slip page is not requested, yet the mark has to follow the slip's status, so the
        // status must come from the stored slip and not from a printed one.
        auto report = PrintItbi(Itbi, true, false);
        auto marks = report->FindItems("memo_marca_dagua_ITBI");
        // This has to be an ASSERT: front() below is valid only when the mark was found, and the
        // message names the flag and status of the failing case.
        ASSERT_EQ(marks.size(), c.Shown ? 1u : 0u) << c.Flag << c.Status;
        if (c.Shown) {
            EXPECT_EQ(Flat(marks.front()->Text), "AGUARDANDO PAGAMENTO");
        }
        report = PrintHabite(Habite, true, false);
        marks = report->FindItems("memo_marca_dagua_HABITE");
        ASSERT_EQ(marks.size(), c.Shown ? 1u : 0u) << c.Flag << c.Status;
        if (c.Shown) {
            EXPECT_EQ(Flat(marks.front()->Text), "DOCUMENTO SEM VALOR");
        }
    }
}

TEST_F(TransferAndOccupancyDocuments, TheOtherPartiesPrintUnderTheSellerWithTheBrokerage) {
    auto report = PrintItbi(ItbiPublico, true, false);
    ASSERT_TRUE(report);
    EXPECT_EQ(Count(report, "mItbiEnvolvidosRot"), 1u);
    EXPECT_EQ(Texts(report, "mItbiEnvolvidoTipo"),
              (std::vector<std::string>{"ADQUIRENTE", "TRANSMITENTE", "CORRETOR"}));
    EXPECT_EQ(Texts(report, "mItbiEnvolvidoNome"),
              (std::vector<std::string>{"Maria Antônia Gonçalves", "Construtora São Tomé Ltda",
                                        "João Corretor de Imóveis"}));
    // The documents are stored as bare digits and printed by length: 11 digits as 529.982.247-25
    // under CPF, 14 digits as 11.444.777/0001-61 under CNPJ.
    EXPECT_EQ(
        Texts(report, "mItbiEnvolvidoDocumento"),
        (std::vector<std::string>{"CPF: 529.982.247-25", "CNPJ: 11.444.777/0001-61", "CPF: 390.533.447-05"}));
    // The brokerage object prints in every row, empty for the buyer and the seller, so the third
    // text lines up with the third name. The stored 7500.50 is expected as R$ 7.500,50.
    EXPECT_EQ(Texts(report, "mItbiEnvolvidoCorretagem"),
              (std::vector<std::string>{"", "", "Corretagem: R$ 7.500,50"}));
    // Between the seller's block and the property, each row under the one before.
    const auto seller = report->FindItems("mItbitCidade");
    const auto rows = report->FindItems("mItbiEnvolvidoNome");
    const auto property = report->FindItems("mItbiImovelRot");
    // The sizes are asserted before the indexing below. Top grows down the page, so the chain of
    // comparisons places seller, three rows in order, and property one under another.
    ASSERT_EQ(seller.size(), 1u);
    ASSERT_EQ(property.size(), 1u);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_LT(seller[0]->Top, rows[0]->Top);
    EXPECT_LT(rows[0]->Top, rows[1]->Top);
    EXPECT_LT(rows[1]->Top, rows[2]->Top);
    EXPECT_LT(rows[2]->Top, property[0]->Top);
    // A declaration without other parties prints neither the caption nor a row.
    report = PrintItbi(Itbi, true, false);
    EXPECT_EQ(Count(report, "mItbiEnvolvidosRot"), 0u);
    EXPECT_EQ(Count(report, "mItbiEnvolvidoNome"), 0u);
    // The property caption is still expected once, which shows that the page was printed and that
    // just the block of other parties is gone.
    EXPECT_EQ(Count(report, "mItbiImovelRot"), 1u);
}

TEST_F(TransferAndOccupancyDocuments,
       ThePdfsOfTheDeclarationAndThePermitCarryTheirSlipsSoundCodesOnEveryCopy) {
    RequireTools();
    Platform::Db::Testing::TTempFolder folder("zuv-itbi-habite-pdf");
    // Imprimir captures the fixture to reach its printer, so the cases must not outlive the test.
    // Titulo is the first observation line of the slip, so finding it proves that the slip's pages
    // reached the file.
    struct Case {
        const char* Nome;
        int Dam;
        std::function<void(const std::string&)> Imprimir;
        const char* Titulo;
    };
    const std::vector<Case> cases = {
        {"itbi", DamItbi,
         [this](const std::string& APdf) {
             FPrinter.ImprimirITBI(Itbi, true, true, true, TDocumentOutput::PdfFile(APdf));
         },
         "DAM gerado pelo ITBI de número 93301"},
        {"habite", DamHabite,
         [this](const std::string& APdf) {
             FPrinter.ImprimirHabite(Habite, true, true, true, TDocumentOutput::PdfFile(APdf));
         },
         "DAM gerado pelo Habite-se de número 93401"},
    };
    for (const Case& c : cases) {
        const std::string pdf = (folder.Path() / (std::string(c.Nome) + ".pdf")).string();
        c.Imprimir(pdf);
        // A print to a PDF file must not open a preview as well.
        EXPECT_TRUE(FShown.Reports.empty()) << c.Nome;
        EXPECT_NE(PdfText(pdf).find(c.Titulo), std::string::npos) << c.Nome;
        // at() throws for a slip number that was never seeded, where [] would add an empty slip
        // and compare the pages with blank codes.
        const RDam& slip = Slips.at(c.Dam);
        // The document's own pages carry no code; each copy of the slip on its page carries the slip's.
        std::size_t copias = 0;
        // A page is skipped only when it has no barcode, no QR code and no typed line. One with
        // any of them counts as a copy and must then carry all three, so a slip that lost a single
        // code fails instead of being passed over.
        for (const auto& page : PdfCodes(pdf)) {
            if (page.Barras.empty() && page.QrCodes.empty() && page.LinhasDigitaveis().empty())
                continue;
            ++copias;
            // Comparing whole vectors demands exactly one barcode on the page, so a repeated or
            // extra code fails as well as a wrong one.
            EXPECT_EQ(page.Barras, std::vector<std::string>{slip.CodigoBarras})
                << c.Nome << " " << page.Numero;
            EXPECT_EQ(page.Pix(), std::vector<std::string>{slip.Pix}) << c.Nome << " " << page.Numero;
            EXPECT_EQ(page.LinhasDigitaveis(),
                      std::vector<std::string>{Zuv::Dam::Testing::LinhaNormalizada(slip.LinhaDigitavel)})
                << c.Nome << " " << page.Numero;
        }
        // Without this count a PDF with no codes at all would pass, since the loop would skip
        // every page.
        EXPECT_EQ(copias, 3u) << c.Nome;
    }
}

// Read back from the PDF: a transaction without financing (its financed value stored as 0) and of a private
// instrument prints its financed value and its notary empty, never as a row of "#"; the registry of deeds,
// chosen for either instrument, and a public deed's notary, each of a name as long as its field takes, print
// whole; no word prints over another.
TEST_F(TransferAndOccupancyDocuments, APrintedValueIsWholeOrEmptyNeverARowOfHashMarks) {
    RequireTools();
    const std::string registro =
        "CARTÓRIO DO 1º OFÍCIO DE REGISTRO DE IMÓVEIS, TÍTULOS E DOCUMENTOS DA COMARCA DE LAGARTO";
    const std::string notas =
        "1º TABELIONATO DE NOTAS E REGISTRO CIVIL DAS PESSOAS NATURAIS E JURÍDICAS DE SÃO CRISTÓVÃO";
    // size() counts UTF-8 bytes and an accented letter takes two, so a name within 100 bytes has
    // fewer than 100 characters here. The names can be lengthened only while these two checks
    // hold.
    ASSERT_LE(registro.size(), 100u);
    ASSERT_LE(notas.size(), 100u);
    // The destructor puts the seeded values back even when an ASSERT leaves the test early, which
    // is why the object is declared before the updates. Seeding runs once, so SetUp would not undo
    // them. The financed value goes back to null because the insert never set it.
    struct TDeVolta {
        ~TDeVolta() {
            T::Exec(
                "update tb_cartorio set nome = '1º Ofício de Registro de Imóveis' where id_cartorio = 93301");
            T::Exec("update tb_itbi set valor_financiado = null where id_itbi = :id", {TValue(Itbi)});
            T::Exec("update tb_itbi set cartorio_notas = '2º Ofício de Notas' where id_itbi = :id",
                    {TValue(ItbiPublico)});
        }
    } volta;
    T::Exec("update tb_cartorio set nome = :nome where id_cartorio = 93301", {TValue(registro)});
    // The declaration test prints the same line from a null; here a stored zero must come out
    // empty too.
    T::Exec("update tb_itbi set valor_financiado = 0 where id_itbi = :id", {TValue(Itbi)});
    T::Exec("update tb_itbi set cartorio_notas = :nome where id_itbi = :id",
            {TValue(notas), TValue(ItbiPublico)});
    Platform::Db::Testing::TTempFolder folder("zuv-itbi-pdf");
    struct Case {
        int Id;
        std::vector<std::string> Wanted;
    };
    for (const Case& c : {Case{Itbi,
                               {"Valor financiado:", "Instrumento: PARTICULAR", "Cartório: " + registro,
                                "Cartório de Notas:"}},
                          Case{ItbiPublico,
                               {"Valor financiado: R$ 100.000,00", "Cartório: " + registro,
                                "Cartório de Notas: " + notas + " - Aracaju/SE"}}}) {
        SCOPED_TRACE(c.Id);
        const std::string pdf = (folder.Path() / ("itbi" + std::to_string(c.Id) + ".pdf")).string();
        FPrinter.ImprimirITBI(c.Id, true, false, false, TDocumentOutput::PdfFile(pdf));
        const auto words = Platform::Report::Testing::PdfWords(pdf);
        ASSERT_FALSE(words.empty());
        const auto over = Platform::Report::Testing::OverprintedWords(words);
        EXPECT_TRUE(over.empty()) << Platform::Rtl::JoinStrings(over, "\n");
        // Every word is preceded by one space and the line breaks of the page disappear, so a name
        // wrapped over two lines is still found as one text. The space put before each wanted text
        // makes it start at a word.
        std::string all;
        for (const auto& w : words)
            all += " " + w.Text;
        // Nothing seeded for these declarations contains a "#", so one found anywhere on the page
        // comes from a value that did not fit or had no content.
        EXPECT_EQ(all.find('#'), std::string::npos) << all;
        for (const std::string& wanted : c.Wanted)
            EXPECT_NE(all.find(" " + wanted), std::string::npos) << wanted << "\n" << all;
    }
}
