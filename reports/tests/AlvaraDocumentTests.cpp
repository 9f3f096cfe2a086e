// The business permit through the document printer: pages by the flags, opening hours, activities, the always
// present overlay, the slip's origin line and the PDF read back.
#include <gtest/gtest.h>
#include <algorithm>
#include "DocumentSeed.h"
#include "Platform.Db.Testing.h"
#include "Zuv.Reports.DocumentPrinter.h"
#include "Zuv.Reports.Documentos.Comum.h"
#include "Zuv.Reports.Registration.h"
#include "Zuv.Reports.Testing.h"

using namespace DocumentSeed;
using Platform::Rtl::TValue;
using Zuv::Model::TDocumentOutput;
namespace T = Zuv::Reports::Testing;

namespace {

// Both ids have five digits, and the tests expect them padded to six in print: "093201/2026" for
// the permit and "093211" for the slip's access code.
constexpr int Alvara = 93201, DamAlvara = 93211;

// The fixture seeds one permit, its activities and its slip, then lets each test print them
// through the inherited printer. Tests may change the parameters and the slip's status freely,
// because SetUp puts both back.
class AlvaraDocument : public TDocumentTest {
protected:
    void SetUp() override {
        TDocumentTest::SetUp();
        // GoogleTest builds a new fixture object for each test, so the flag is static to keep the
        // plain inserts below from repeating the same ids. It is set only after the last insert.
        static bool seeded = false;
        if (!seeded) {
            T::Exec("update or insert into tb_alvara_tipo (id_tipo_alvara, descricao) values (93201, "
                    "'LOCALIZAÇÃO E FUNCIONAMENTO') matching (id_tipo_alvara)");
            // The weekday text holds two blocks of ten characters, the Saturday text one, and
            // Sunday is null. The count of 3 is the number expected after the slash in "Registro:
            // 93201 / 3".
            T::Exec(
                "insert into tb_alvara (id_alvara, data_lancamento, data_vencimento, data_inicio, data_fim, "
                "observacao, qtd_impressao, horario_funcionamento_sem, horario_funcionamento_sab, "
                "horario_funcionamento_dom, status, id_tipo_alvara, id_contribuinte) values (:id, "
                "date '2026-01-05', date '2026-01-31', date '2026-01-05', date '2026-12-31', "
                "'Atividade sem atendimento ao público', 3, 'X0800X1200X1400X1800', 'X0800X1200', null, 'A', "
                "93201, :contribuinte)",
                {TValue(Alvara), TValue(Contribuinte)});
            // Exactly one activity is marked "S" and prints as the principal one; the two marked
            // "N" are expected in the secondary list in id order.
            const struct {
                int Id;
                const char *Cnae, *Descricao, *Principal;
            } cnaes[] = {{93201, "6209-1/00", "Suporte técnico em informática", "S"},
                         {93202, "9511-8/00", "Reparação de computadores", "N"},
                         {93203, "4751-2/01", "Comércio de suprimentos de informática", "N"}};
            for (const auto& c : cnaes)
                T::Exec("insert into tb_alvara_cnae (id, alvara_id, cnae, descricao, principal) values (:id, "
                        ":a, :c, "
                        ":d, :p)",
                        {TValue(c.Id), TValue(Alvara), TValue(std::string(c.Cnae)),
                         TValue(std::string(c.Descricao)), TValue(std::string(c.Principal))});
            RDam dam;
            dam.Id = DamAlvara;
            dam.Tipo = 2;
            // Documento ties the slip to the permit, which is what the printed origin line "DAM
            // gerado pelo Alvará" refers to.
            dam.Documento = Alvara;
            dam.Receitas = {{Receita3, "V", "", "150.00"}};
            // The codes are completed before the insert and before the copy into Slip, so the
            // stored row and the values the PDF test expects are the same.
            ComCodigos(dam, {.Segmento = "1", .TipoValor = "8", .Empresa = "77"});
            InsertDam(dam);
            Slip = dam;
            seeded = true;
        }
        // This runs before every test, outside the seeding block, because the overlay test changes
        // the flag and the status. Without it the results would depend on the order of the tests.
        T::Exec("update tb_parametros set imp_alv_apos_pagamento = 'N', imp_alv_apos_pagamento_te = "
                "'AGUARDANDO PAGAMENTO', exibir_multa_juros = 'N'");
        T::Exec("update tb_dam set status = 'A' where id_dam = :id", {TValue(DamAlvara)});
    }
    // The permit's slip as seeded.
    static inline RDam Slip;
    // The output is always the preview, whose reports are captured, so the result is the last one
    // shown.
    Platform::Report::TPreparedReportPtr Print(bool AAlvara, bool ADAM, bool ASeparadas) {
        FPrinter.ImprimirAlvara(Alvara, AAlvara, ADAM, ASeparadas, TDocumentOutput::Preview());
        return Last();
    }
};

} // namespace

// Block n covers the ten characters from (n - 1) * 10, two times of a separator and four digits
// each. In the 30-character text, block 2 is characters 10 to 19, "X1330X1800", and gives "13:30 -
// 18:00".
TEST(AlvaraHorario, EachBlockOfTenCharactersPrintsAsARange) {
    struct Case {
        std::string Texto;
        int Bloco;
        std::string Esperado;
    };
    // Blocks count from 1, so 0 gives an empty text, as do blocks that are absent, cut short or
    // blank. A blank first block does not shift the second: it still reads "14:00 - 18:00".
    const std::vector<Case> cases = {
        {"X0800X1200", 1, "08:00 - 12:00"},
        {"X0800X1200X1330X1800X1900X2200", 2, "13:30 - 18:00"},
        {"X0800X1200X1330X1800X1900X2200", 3, "19:00 - 22:00"},
        {"X0800X1200", 2, ""},           // no second block
        {"X0800X12", 1, ""},             // a block cut short
        {"X    X    X1400X1800", 1, ""}, // a blank block
        {"X    X    X1400X1800", 2, "14:00 - 18:00"},
        {"", 1, ""},
        {"X0800X1200", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Zuv::Reports::Documentos::Horario(c.Texto, c.Bloco), c.Esperado)
            << c.Texto << " " << c.Bloco;
}

TEST_F(AlvaraDocument, ThePagesPrintByTheFlags) {
    struct Case {
        bool Alvara, DAM;
    };
    // The permit has one title, while the slip prints as three copies, hence the count of 3 for
    // "mVia". A flag that is off must leave no item of its part at all.
    for (const Case& c : {Case{true, true}, Case{true, false}, Case{false, true}}) {
        const auto report = Print(c.Alvara, c.DAM, false);
        ASSERT_TRUE(report);
        EXPECT_EQ(Count(report, "mAlvTitulo"), c.Alvara ? 1u : 0u) << c.Alvara << c.DAM;
        EXPECT_EQ(Count(report, "mVia"), c.DAM ? 3u : 0u) << c.Alvara << c.DAM;
    }
}

TEST_F(AlvaraDocument, ThePermitPrintsItsNumberActivitiesAndOpeningHours) {
    const auto report = Print(true, true, false);
    ASSERT_TRUE(report);
    EXPECT_EQ(Text(report, "mAlvNumero"), "Nº 093201/2026");
    EXPECT_EQ(Text(report, "mAlvTipo"), "Tipo: 93201 - LOCALIZAÇÃO E FUNCIONAMENTO");
    EXPECT_EQ(Text(report, "mAlvAtividadePrincipal"), "6209-1/00 - Suporte técnico em informática");
    // The principal activity must not appear here, and the order of the list is checked as well as
    // its content.
    EXPECT_EQ(Texts(report, "mAlvCnaeSecundario"),
              (std::vector<std::string>{"9511-8/00 - Reparação de computadores",
                                        "4751-2/01 - Comércio de suprimentos de informática"}));
    EXPECT_EQ(Text(report, "mAlvHorarioSem1"), "08:00 - 12:00");
    EXPECT_EQ(Text(report, "mAlvHorarioSem2"), "14:00 - 18:00");
    // The weekday text is 20 characters long, so a third block does not exist and the field stays
    // empty. The Sunday field below is empty because its column is null.
    EXPECT_EQ(Text(report, "mAlvHorarioSem3"), "");
    EXPECT_EQ(Text(report, "mAlvHorarioSab1"), "08:00 - 12:00");
    EXPECT_EQ(Text(report, "mAlvHorarioDom1"), "");
    EXPECT_EQ(Text(report, "mAlvValidade"), "Validade: 05/01/2026 a 31/12/2026");
    EXPECT_EQ(Text(report, "mAlvRegistro"), "Registro: 93201 / 3");
    EXPECT_EQ(Count(report, "mAlvFolha"), 0u);
    // Only the first of the texts with this name is compared. Its two lines carry the permit's
    // padded number and the slip's own padded id, 93211 as "093211".
    EXPECT_EQ(Texts(report, "memo_observacao").front(),
              "- DAM gerado pelo Alvará de número 093201/2026\n- Código de acesso do documento: 093211");
}

TEST_F(AlvaraDocument, TheOverlayIsAlwaysThereAndPrintsItsTextOnlyBeforePayment) {
    struct Case {
        std::string Flag, Status, Texto;
    };
    // The text is expected only when the flag is "S" and the slip is unpaid. A paid slip ("P") or
    // the flag "N" must each be enough to blank it.
    for (const Case& c : {Case{"S", "A", "AGUARDANDO PAGAMENTO"}, Case{"S", "P", ""}, Case{"N", "A", ""}}) {
        T::Exec("update tb_parametros set imp_alv_apos_pagamento = :f", {TValue(c.Flag)});
        T::Exec("update tb_dam set status = :s where id_dam = :id", {TValue(c.Status), TValue(DamAlvara)});
        const auto report = Print(true, false, false);
        ASSERT_TRUE(report);
        const auto marks = report->FindItems("memo_marca_dagua_Alvara");
        // The item must exist in all three cases, including those with no text, so a blank overlay
        // is an empty item and not a missing one. The assertion also guards the front() below.
        ASSERT_EQ(marks.size(), 1u) << c.Flag << c.Status;
        std::string text = marks.front()->Text;
        // Line breaks inside the item become spaces, so the comparison does not depend on where
        // the text is broken.
        std::replace(text.begin(), text.end(), '\n', ' ');
        EXPECT_EQ(text, c.Texto) << c.Flag << c.Status;
    }
}

TEST_F(AlvaraDocument, ThePdfOfThePermitWithItsSlipReadsBackWithSoundCodesOnEveryCopy) {
    RequireTools();
    // The folder object must live until the end of the test, because the PDF inside it is opened
    // again by both readers below.
    Platform::Db::Testing::TTempFolder folder("zuv-alvara-pdf");
    const std::string pdf = (folder.Path() / "alvara.pdf").string();
    FPrinter.ImprimirAlvara(Alvara, true, true, true, TDocumentOutput::PdfFile(pdf));
    // Output to a file must not also reach the show handler, which would have added a report to
    // this list.
    EXPECT_TRUE(FShown.Reports.empty());
    const std::string text = PdfText(pdf);
    for (const char* wanted :
         {"ALVARÁ", "MANTER FIXADO EM LOCAL VISÍVEL", "Horários de Funcionamento", "Manhã",
          "Dias Úteis:", "Sábado:", "08:00 - 12:00", "14:00 - 18:00", "Reparação de computadores",
          "* Comunique a Prefeitura Municipal toda vez que ocorrer alteração neste "
          "estabelecimento *",
          "DAM gerado pelo Alvará de número 093201/2026"})
        EXPECT_NE(text.find(wanted), std::string::npos) << wanted << "\n" << text;
    // The permit's page carries no code; each copy of the slip on its page carries the slip's.
    const auto pages = PdfCodes(pdf);
    // With separate pages requested, the permit takes one page and the three slip copies one each,
    // four in all. The assertion stops the test before pages[0] is read from a shorter result.
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_TRUE(pages[0].Barras.empty() && pages[0].QrCodes.empty() && pages[0].LinhasDigitaveis().empty());
    // Starting at 1 skips the permit's page. Comparing whole vectors requires exactly one barcode,
    // one Pix code and one digit line per copy, so a duplicate fails just as a missing code does.
    for (std::size_t p = 1; p < pages.size(); ++p) {
        EXPECT_EQ(pages[p].Barras, std::vector<std::string>{Slip.CodigoBarras}) << p;
        EXPECT_EQ(pages[p].Pix(), std::vector<std::string>{Slip.Pix}) << p;
        // The seeded digit line is normalized before the comparison, since the lines read from the
        // page are expected in that same form.
        EXPECT_EQ(pages[p].LinhasDigitaveis(),
                  std::vector<std::string>{Zuv::Dam::Testing::LinhaNormalizada(Slip.LinhaDigitavel)})
            << p;
    }
}
