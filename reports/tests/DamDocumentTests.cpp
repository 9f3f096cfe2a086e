// The single payment slip through the document printer: copies, packed revenue lines, observation lines, the
// symbols shown only with their data, the checks on bad slips and the PDF read back.
#include <gtest/gtest.h>
#include <algorithm>
#include "DocumentSeed.h"
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"
#include "Platform.Report.Data.h"
#include "Platform.Report.Testing.h"
#include "Platform.Rtl.Text.h"
#include "Platform.Di.Container.h"
#include "Zuv.Reports.DocumentPrinter.h"
#include "Zuv.Reports.Documentos.Comum.h"
#include "Zuv.Reports.Registration.h"
#include "Zuv.Reports.Testing.h"
#include "uGlobalConfig.h"

using namespace DocumentSeed;
using Platform::Report::EReportError;
using Platform::Rtl::TValue;
using Zuv::Model::TDocumentOutput;
namespace T = Zuv::Reports::Testing;
namespace RT = Platform::Report::Testing;

namespace {

// Fixture for the slip tests. Each test stores its slip with InsertDam, prints it by id and
// inspects the prepared report or the PDF.
class DamDocument : public TDocumentTest {
protected:
    void SetUp() override {
        TDocumentTest::SetUp();
        // SeedCommon does not reset these two columns, and the observation test leaves the switch
        // at "N", so they are set again before each test.
        T::Exec("update tb_parametros set exibir_multa_juros = 'S', multa_diaria = 0.33");
    }
    // Last checks that exactly one report was shown and empties the list, so Print can be called
    // repeatedly inside a loop.
    Platform::Report::TPreparedReportPtr Print(int AId, bool ASeparadas) {
        FPrinter.ImprimirDAM(AId, ASeparadas, TDocumentOutput::Preview());
        return Last();
    }
};

// The slip the tests start from. Its second revenue slot is left empty on purpose, and the other
// three add up to 100 + 30 + 20 = 150.
RDam Slip(int AId) {
    RDam dam;
    dam.Id = AId;
    dam.Tipo = 3;
    // The codes are computed from the id and the value, so the id must be set before this call;
    // changing either afterwards would leave codes that belong to another slip.
    ComCodigos(dam);
    dam.Receitas = {{Receita1, "I", "2.5", "100.00"},
                    {0, "", "", ""},
                    {Receita3, "U", "3", "30.00"},
                    {Receita4, "V", "", "20.00"}};
    return dam;
}

} // namespace

TEST_F(DamDocument, ThreeCopiesCarryTheirLabelsWithCutLinesOrAPageEach) {
    InsertDam(Slip(91001));
    struct Case {
        bool Separadas;
        std::size_t Pages, CutLines;
    };
    // Three copies on one page need two cut lines between them; with a page for each copy there is
    // nothing to cut.
    for (const Case& c : {Case{false, 1, 2}, Case{true, 3, 0}}) {
        const auto report = Print(91001, c.Separadas);
        ASSERT_TRUE(report);
        EXPECT_EQ(report->Pages.size(), c.Pages) << c.Separadas;
        // The labels are compared in print order, so copies that change places fail as well as
        // missing ones.
        EXPECT_EQ(Texts(report, "mVia"),
                  (std::vector<std::string>{"1ª Via \n(Contribuinte)", "2ª Via \n(Banco)",
                                            "3ª Via \n(Prefeitura)"}))
            << c.Separadas;
        EXPECT_EQ(Count(report, "lnCorte"), c.CutLines) << c.Separadas;
        for (const auto& page : report->Pages)
            EXPECT_FALSE(page.Items.empty());
    }
}

TEST_F(DamDocument, RevenueLinesArePackedAndFormattedByValueKind) {
    const RDam dam = Slip(91002);
    InsertDam(dam);
    const auto report = Print(91002, false);
    ASSERT_TRUE(report);
    // Slot 2 is empty: slots 1, 3 and 4 print at lines 1 to 3 and line 4 stays blank.
    EXPECT_EQ(Text(report, "imposto1"), "ISS Próprio");
    EXPECT_EQ(Text(report, "imposto2"), "Taxa de Licença");
    EXPECT_EQ(Text(report, "imposto3"), "Multa Fiscal");
    EXPECT_EQ(Text(report, "imposto4"), "");
    // The kind of value decides the reference: "I" prints 2.5 as a percentage, "U" prints 3 as a
    // plain number with two decimals, and "V" has no reference and prints the currency sign.
    EXPECT_EQ(Text(report, "referencia1"), "2,50 %");
    EXPECT_EQ(Text(report, "referencia2"), "3,00");
    EXPECT_EQ(Text(report, "referencia3"), "R$");
    EXPECT_EQ(Text(report, "valor1"), "100,00");
    EXPECT_EQ(Text(report, "valor3"), "20,00");
    // The empty slot adds nothing: 100 + 30 + 20.
    EXPECT_EQ(Text(report, "valor_total_impostos"), "150,00");
    EXPECT_EQ(Text(report, "mParcela"), "Única");
    EXPECT_EQ(Text(report, "mVencimento"), "10/03/2026");
    // The number is padded with zeros to six digits, so 91002 gains one.
    EXPECT_EQ(Text(report, "mNumero"), "091002");
    EXPECT_EQ(Text(report, "mDocumento"), "11.222.333/0001-81");
    EXPECT_EQ(Text(report, "mDamEstado"), "ESTADO DO SERGIPE");
    EXPECT_EQ(Text(report, "mLocalPagamento"), "PREFEITURA MUNICIPAL DE SÃO JOÃO");
    // The symbols carry the slip's data, the typed line prints as stored.
    ASSERT_EQ(Count(report, "BarCode1"), 3u);
    EXPECT_EQ(report->FindItems("BarCode1").front()->Payload, dam.CodigoBarras);
    EXPECT_EQ(report->FindItems("PixQRCode").front()->Payload, dam.Pix);
    EXPECT_EQ(Text(report, "Memo140"), dam.LinhaDigitavel);
    EXPECT_EQ(Count(report, "PixLabel"), 3u);
    // No other text prints over the codes.
    for (const char* code : {"Memo140", "BarCode1", "PixQRCode"})
        EXPECT_EQ(Crossing(report, code), std::vector<std::string>{}) << code;
}

TEST_F(DamDocument, BarcodeAndPixAreHiddenWithoutTheirData) {
    struct Case {
        bool Barcode, Pix;
    };
    int id = 91010;
    // Each code is tested without the other, so hiding one cannot depend on the other being
    // absent.
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        RDam dam = Slip(++id);
        // The typed line is the barcode in digits, so the two are cleared together and must vanish
        // together. InsertDam stores the empty texts as null.
        if (!c.Barcode)
            dam.CodigoBarras.clear(), dam.LinhaDigitavel.clear();
        if (!c.Pix)
            dam.Pix.clear();
        InsertDam(dam);
        const auto report = Print(id, false);
        ASSERT_TRUE(report);
        // What is present appears once in each of the three copies, and what is absent leaves no
        // item at all.
        const std::size_t barcode = c.Barcode ? 3 : 0, pix = c.Pix ? 3 : 0;
        EXPECT_EQ(Count(report, "BarCode1"), barcode) << id;
        EXPECT_EQ(Count(report, "Memo140"), barcode) << id;
        EXPECT_EQ(Count(report, "PixQRCode"), pix) << id;
        EXPECT_EQ(Count(report, "PixLabel"), pix) << id;
    }
}

TEST_F(DamDocument, ObservationLinesShowFineInterestAndAppliedFineOrTheirRules) {
    struct Case {
        std::string Multa, Juros, Aplicada, Exibir;
        std::vector<std::string> Lines;
    };
    // With the switch at "S", a missing amount prints the rule it is charged by and a given one
    // prints the amount, so 12.50 becomes "R$ 12,50". With the switch at "N" only the code line is
    // left.
    const std::vector<Case> cases = {
        {"",
         "",
         "",
         "S",
         {"- Código: 91021", "- Multa diária de 0,33 %", "- Juros de mora calculado com base na taxa SELIC",
          "- Multa Aplicada com base no Código Tributário Municipal"}},
        {"12.50",
         "3.10",
         "7.00",
         "S",
         {"- Código: 91022", "- Juros de Mora: R$ 12,50", "- Juros: R$ 3,10", "- Multa Aplicada:R$ 7,00"}},
        {"0", "", "", "N", {"- Código: 91023"}},
    };
    // The ids run from 91021 in the order of the cases, and each expected code line names its own
    // id, so moving a case means changing its text too.
    int id = 91020;
    for (const Case& c : cases) {
        T::Exec("update tb_parametros set exibir_multa_juros = :e", {TValue(c.Exibir)});
        RDam dam = Slip(++id);
        dam.Multa = c.Multa, dam.Juros = c.Juros, dam.MultaAplicada = c.Aplicada;
        // The slip's own observation belongs in memo_historico and must not mix with the generated
        // lines of memo_observacao.
        dam.Observacao = "Parcelamento nº 7";
        InsertDam(dam);
        const auto report = Print(id, false);
        ASSERT_TRUE(report);
        // The lines are joined with single line breaks, so the comparison also fixes their order
        // and rejects blank lines between them.
        std::string expected;
        for (const std::string& line : c.Lines)
            expected += (expected.empty() ? "" : "\n") + line;
        EXPECT_EQ(Text(report, "memo_observacao"), expected) << id;
        EXPECT_EQ(Text(report, "memo_historico"), "Parcelamento nº 7");
    }
}

TEST_F(DamDocument, AnInstallmentPrintsNumberAndCount) {
    RDam dam = Slip(91031);
    // Both numbers are padded to two digits: 2 of 10 prints as "02/10".
    dam.Parcela = 2, dam.Parcelas = 10;
    InsertDam(dam);
    const auto report = Print(91031, false);
    ASSERT_TRUE(report);
    EXPECT_EQ(Text(report, "mParcela"), "02/10");
}

TEST_F(DamDocument, ABarcodeThatIsNot44DigitsIsRefusedBeforeAnythingIsShown) {
    // One digit short, one digit long, and 44 characters with a letter at the end: the last has
    // the right length, so a check of length alone would let it through.
    for (const std::string& barcode :
         {std::string(43, '1'), std::string(45, '1'), std::string(43, '1') + "X"}) {
        RDam dam = Slip(91041);
        // Set after Slip has filled in a valid code, which leaves the barcode as the only bad
        // value. The id is the same in each round because InsertDam replaces the row.
        dam.CodigoBarras = barcode;
        InsertDam(dam);
        FShown.Reports.clear();
        // The message is examined too, so the exception is caught by hand; reaching the line after
        // the print is itself a failure.
        try {
            FPrinter.ImprimirDAM(91041, false, TDocumentOutput::Preview());
            ADD_FAILURE() << barcode;
        } catch (const EReportError& e) {
            EXPECT_NE(std::string(e.what()).find("44 dígitos"), std::string::npos) << e.what();
        }
        EXPECT_TRUE(FShown.Reports.empty());
    }
    // The column holds 500 characters; a longer payload read some other way is refused by the same check.
    Platform::Report::TRowSet rows("frDAM");
    // The check runs on a row set built by hand with just the id and the payload, so these two
    // fields are enough for it and no database row is needed.
    rows.AddField("ID_DAM", Platform::Report::TFieldKind::Integer);
    rows.AddField("PIX_QRCODE", Platform::Report::TFieldKind::Text);
    // Exactly 500 characters is the longest payload accepted.
    rows.AppendRow({TValue(7), TValue(std::string(500, 'x'))});
    EXPECT_NO_THROW(Zuv::Reports::Documentos::VerificarDAM(rows));
    // The long payload goes into a second row behind a good one, so the check has to look past the
    // first row.
    rows.AppendRow({TValue(8), TValue(std::string(501, 'x'))});
    EXPECT_THROW(Zuv::Reports::Documentos::VerificarDAM(rows), EReportError);
}

TEST_F(DamDocument, ASlipWithNoRowPrintsTheEmptyTemplate) {
    // Makes sure the id has no row, whatever an earlier run left behind.
    T::Exec("delete from tb_dam where id_dam = 91099");
    const auto report = Print(91099, false);
    ASSERT_TRUE(report);
    // A missing slip is no error: the preview still arrives and has at least one page.
    EXPECT_GE(report->Pages.size(), 1u);
}

TEST_F(DamDocument, ThePdfKeepsTheAccentsAndItsCodesReadBackSoundOnEveryCopy) {
    RequireTools();
    const RDam dam = Slip(91051);
    InsertDam(dam);
    Platform::Db::Testing::TTempFolder folder("zuv-dam-pdf");
    const std::string pdf = (folder.Path() / "dam.pdf").string();
    // A copy a page, then the three copies on one page.
    for (const bool separadas : {true, false}) {
        // Both rounds write to the same path, so the second PDF replaces the first and each is
        // read before the next is made.
        FPrinter.ImprimirDAM(91051, separadas, TDocumentOutput::PdfFile(pdf));
        // Output to a file must not open a preview as well.
        EXPECT_TRUE(FShown.Reports.empty());
        if (separadas) {
            const std::string text = PdfText(pdf);
            for (const char* wanted :
                 {"Documento de Arrecadação", "1ª Via", "(Contribuinte)", "3ª Via", "ESTADO DO SERGIPE",
                  "José Conceição Ação Ltda", "BASE DE CÁLCULO", "PREFEITURA MUNICIPAL DE SÃO JOÃO",
                  "Taxa de Licença", "Pague com Pix"})
                EXPECT_NE(text.find(wanted), std::string::npos) << wanted << "\n" << text;
        }
        // PdfCodes also fails the test when the reader finds problems on a page, so the
        // comparisons below are not the only checks.
        const auto pages = PdfCodes(pdf);
        ASSERT_EQ(pages.size(), separadas ? 3u : 1u);
        // The reader may report equal symbols of one picture once.
        for (const auto& page : pages) {
            // Reducing the symbols to their distinct values and comparing with a list of one shows
            // that at least one was read and that all those read carry the same payload.
            EXPECT_EQ(Distinct(page.Barras), std::vector<std::string>{dam.CodigoBarras}) << page.Numero;
            EXPECT_EQ(Distinct(page.Pix()), std::vector<std::string>{dam.Pix}) << page.Numero;
            // Typed lines are read as text and are counted in full: one on a page of its own,
            // three when the copies share a page.
            EXPECT_EQ(page.LinhasDigitaveis(),
                      std::vector<std::string>(separadas ? 1 : 3,
                                               Zuv::Dam::Testing::LinhaNormalizada(dam.LinhaDigitavel)))
                << page.Numero;
        }
    }
}

// A slip number of seven digits is written whole into the barcode, which keeps its 44 digits: the printed
// symbol reads back with the whole number where the six-digit ones end, and its typed line beside it.
TEST_F(DamDocument, ASevenDigitSlipNumberPrintsWholeInABarcodeThatReadsBack) {
    RequireTools();
    const RDam dam = Slip(1234567);
    InsertDam(dam);
    ASSERT_EQ(dam.CodigoBarras.size(), 44u);
    // The seven digits fill offsets 27 to 33. A six-digit number ends at the same offset and
    // starts at 28, so the extra digit extends to the left and the length stays 44.
    EXPECT_EQ(dam.CodigoBarras.substr(27, 7), "1234567");
    Platform::Db::Testing::TTempFolder folder("zuv-dam-sete");
    const std::string pdf = (folder.Path() / "dam.pdf").string();
    FPrinter.ImprimirDAM(1234567, true, TDocumentOutput::PdfFile(pdf));
    // The PDF is already written, so the row can go now; deleting it ahead of the assertions means
    // a failed one does not leave it behind.
    T::Exec("delete from tb_dam where id_dam = 1234567");
    const auto pages = PdfCodes(pdf);
    ASSERT_EQ(pages.size(), 3u);
    for (const auto& page : pages) {
        EXPECT_EQ(Distinct(page.Barras), std::vector<std::string>{dam.CodigoBarras}) << page.Numero;
        EXPECT_EQ(page.LinhasDigitaveis(),
                  std::vector<std::string>{Zuv::Dam::Testing::LinhaNormalizada(dam.LinhaDigitavel)})
            << page.Numero;
        EXPECT_NE(page.Texto.find("1234567"), std::string::npos) << page.Numero;
    }
}

TEST_F(DamDocument, ARolledBackIssueLeavesThePrintCounterAsItWas) {
    InsertDam(Slip(91061));
    Platform::Db::Testing::TTempFolder folder("zuv-dam-rollback");
    const std::string pdf = (folder.Path() / "dam.pdf").string();
    // The update runs on the application's global connection, which lets the print below see a
    // change that is not committed yet.
    auto connection = Zuv::App::GlobalDBConnection();
    {
        auto transaction = connection->BeginTransaction();
        auto update = connection->CreateQuery();
        // The coalesce makes a null counter count as zero, since null + 1 would stay null.
        update->SetSQLText(
            "update tb_dam set qtd_impressao = coalesce(qtd_impressao, 0) + 1 where id_dam = :id");
        update->Params().ParamByName("id").SetValue(TValue(91061));
        update->ExecSQL();
        // The print reads the issuing transaction's own change ...
        FPrinter.ImprimirDAM(91061, false, TDocumentOutput::PdfFile(pdf));
        // The file is outside the transaction, so it exists whatever happens to the database
        // change afterwards.
        EXPECT_TRUE(std::filesystem::exists(pdf));
        // ... and the issue then fails after printing.
        transaction->Rollback();
    }
    // InsertDam stored 0 and the rollback must bring it back. A 1 would mean that printing had
    // committed the open transaction; -1 would mean that the row is gone.
    EXPECT_EQ(QtdImpressao(91061), 0);
}

TEST_F(DamDocument, TheContainerServesThePrinterAndTheStoredLogosReachEveryCopy) {
    InsertDam(Slip(91071));
    auto connection = T::ConnectDatabase();
    auto query = connection->CreateQuery();
    query->SetSQLText("update tb_parametros set logomarca1 = :logo1, logomarca2 = :logo2");
    // The two logos have different data, and they are passed as parameters because JPEG bytes
    // cannot be written into the SQL text.
    query->Params().ParamByName("logo1").SetValue(TValue(RT::SampleJpeg()));
    query->Params().ParamByName("logo2").SetValue(TValue(RT::SampleJpeg(30, 30)));
    query->ExecSQL();
    // Resolves the printer through its interface, as a caller without the fixture's FPrinter
    // would; its preview must still arrive in FShown.
    auto printer = Platform::Di::GlobalContainer().Resolve<Zuv::Model::IDocumentPrinter>();
    ASSERT_TRUE(printer);
    FShown.Reports.clear();
    printer->ImprimirDAM(91071, false, TDocumentOutput::Preview());
    // The report is already prepared, so the logos are removed before the first assertion that
    // could end the test and leave them in the shared parameters.
    T::Exec("update tb_parametros set logomarca1 = null, logomarca2 = null");
    ASSERT_EQ(FShown.Reports.size(), 1u);
    for (const char* logo : {"logomarca_dam1", "logomarca_dam2"}) {
        const auto pictures = FShown.Reports[0]->FindItems(logo);
        // One picture for each copy and logo; an item may exist without an image, so the loop
        // below checks the image itself.
        ASSERT_EQ(pictures.size(), 3u) << logo;
        for (const auto* picture : pictures)
            EXPECT_TRUE(picture->Picture) << logo;
    }
}

TEST_F(DamDocument, ThePreviewIsTitledByTheSlipAndItsTaxpayer) {
    InsertDam(Slip(91081));
    const auto report = Print(91081, false);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->Options.Title, "DAM nº 91081 - José Conceição Ação Ltda");
}

// A revenue whose name is longer than its row ("TLL - TAXA DE LICENÇA DE LOCALIZAÇÃO E FUNCIONAMENTO" above
// "TAXA DE EXPEDIENTE"): read back from the PDF, no word of the three copies prints over another, and the
// whole name is there in each copy.
TEST_F(DamDocument, ALongRevenueNamePrintsOverNoOtherRowInAnyCopy) {
    RequireTools();
    constexpr int ReceitaLonga = 90011, ReceitaExpediente = 90012;
    // Matching on the id inserts the revenue on the first run and updates it later, so the test
    // can be repeated on the same database.
    for (const auto& [id, nome] :
         {std::pair{ReceitaLonga, "TLL - TAXA DE LICENÇA DE LOCALIZAÇÃO E FUNCIONAMENTO"},
          std::pair{ReceitaExpediente, "TAXA DE EXPEDIENTE"}})
        T::Exec("update or insert into tb_receita (id_receita, descricao, valor, possui_teto) values (:id, "
                ":descricao, "
                "0, 'N') matching (id_receita)",
                {TValue(id), TValue(std::string(nome))});
    RDam dam = Slip(91081);
    // Replaces all four slots with two neighbouring rows, the long name directly above the short
    // one, where an overflow would show. The amounts still add up to 150.
    dam.Receitas = {{ReceitaLonga, "V", "", "120.00"}, {ReceitaExpediente, "V", "", "30.00"}};
    InsertDam(dam);
    Platform::Db::Testing::TTempFolder folder("zuv-dam-overprint");
    const std::string pdf = (folder.Path() / "dam.pdf").string();
    FPrinter.ImprimirDAM(91081, false, TDocumentOutput::PdfFile(pdf));
    const auto words = RT::PdfWords(pdf);
    ASSERT_FALSE(words.empty());
    const auto over = RT::OverprintedWords(words);
    EXPECT_TRUE(over.empty()) << Platform::Rtl::JoinStrings(over, "\n");
    std::string all;
    // Joining the words with single spaces, whatever row each stands on, lets a name that wraps be
    // found as one phrase.
    for (const auto& w : words)
        all += " " + w.Text;
    std::size_t copies = 0;
    // Searches for the end of the name, the part that clipping would lose. Moving on by one from
    // each hit finds the next copy without counting the same one twice.
    for (std::size_t at = all.find(" LOCALIZAÇÃO E FUNCIONAMENTO"); at != std::string::npos;
         at = all.find(" LOCALIZAÇÃO E FUNCIONAMENTO", at + 1))
        ++copies;
    EXPECT_EQ(copies, 3u) << all;
}
