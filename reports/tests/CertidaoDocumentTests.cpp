// The tax clearance certificate through the document printer: validity counted in days with the day of issue,
// the refusal of a positive certificate, the body by report version and the placeholders of missing dates.
#include <gtest/gtest.h>
#include "DocumentSeed.h"
#include "UExcecoes.h"
#include "Vantrel.Utils.Dialog.h"
#include "Zuv.Reports.DocumentPrinter.h"
#include "Zuv.Reports.Registration.h"
#include "Zuv.Reports.Testing.h"

using namespace DocumentSeed;
using Platform::Rtl::TValue;
using Zuv::Model::TDocumentOutput;
namespace T = Zuv::Reports::Testing;

namespace {

// Fixture for the certificate tests. The user holds the one key printing needs, and dialogs go to
// a headless form, so a test can read both the report that was shown and the warning raised in its
// place.
class CertidaoDocument : public TDocumentTest {
protected:
    // The base set-up runs first because it registers the report classes and seeds the taxpayer
    // and municipality that Insert and the expected texts rely on.
    void SetUp() override {
        TDocumentTest::SetUp();
        T::LoginAs("FISCAL8", {"LAN_CERT_EMI"});
        FDialogs = std::make_shared<Vantrel::Core::THeadlessDialogForm>();
        Vantrel::Core::TDialogUtils::SetDialogForm(FDialogs);
    }
    // Takes the headless form out of the global dialog utilities, so it does not outlive its test
    // there.
    void TearDown() override { Vantrel::Core::TDialogUtils::SetDialogForm(nullptr); }
    // A certificate issued at AEmissao ("yyyy-mm-dd hh:nn:ss"), valid until AValidade ("yyyy-mm-dd" or
    // empty).
    void Insert(int AId, const std::string& AEmissao, const std::string& AValidade,
                const std::string& AResultado, int AVersao, const std::string& ATitulo = {}) {
        // Clearing the id first lets a test run again on a database that still holds its row.
        T::Exec("delete from tb_certidao_negativa where id_certidao = :id", {TValue(AId)});
        // The certificate number is the id less 94000, so row 94021 prints as number 21. An empty
        // validity or title is stored as null, which is what the placeholder and standard title
        // cases need.
        T::Exec("insert into tb_certidao_negativa (id_certidao, numero_certidao, validade, resultado, "
                "legislacao, "
                "codigo_autenticidade, data_hora_emissao, usuario, id_contribuinte, versao_relatorio, "
                "titulo) values "
                "(:id, :numero, cast(:validade as date), :resultado, 'Lei Complementar nº 10/2001.', "
                "'1234567890123456', cast(:emissao as timestamp), 'FISCAL', :contribuinte, :versao, :titulo)",
                {TValue(AId), TValue(AId - 94000), AValidade.empty() ? TValue() : TValue(AValidade),
                 TValue(AResultado), TValue(AEmissao), TValue(Contribuinte), TValue(AVersao),
                 ATitulo.empty() ? TValue() : TValue(ATitulo)});
    }
    // Returns null when nothing was shown, which is a valid outcome here: a refused certificate
    // raises a dialog and no report. The list is cleared first so an earlier report cannot be
    // taken for this one.
    Platform::Report::TPreparedReportPtr Print(int AId) {
        FShown.Reports.clear();
        FPrinter.ImprimirCertidaoNegativa(AId, TDocumentOutput::Preview());
        return FShown.Reports.empty() ? nullptr : FShown.Reports.back();
    }
    std::shared_ptr<Vantrel::Core::THeadlessDialogForm> FDialogs;
};

} // namespace

TEST_F(CertidaoDocument, TheValidityCountsTheDayOfIssueWhateverItsTime) {
    struct Case {
        std::string Emissao, Validade, Esperado;
    };
    // The count is the difference between the dates plus one, with the time ignored: 1 to 30 March
    // is 29 days apart and prints 30, and 1 January to 1 January is 365 apart and prints 366. An
    // issue one second before midnight still counts its whole day.
    const std::vector<Case> cases = {
        {"2026-03-01 14:30:00", "2026-03-01",
         "Validade: 01/03/2026 - 1(um) dias, contados da data de sua expedição."},
        {"2026-03-01 23:59:59", "2026-03-02",
         "Validade: 02/03/2026 - 2(dois) dias, contados da data de sua expedição."},
        {"2026-03-01 08:00:00", "2026-03-30",
         "Validade: 30/03/2026 - 30(trinta) dias, contados da data de sua expedição."},
        {"2026-01-01 00:00:01", "2027-01-01",
         "Validade: 01/01/2027 - 366(trezentos e sessenta e seis) dias, contados da data de sua expedição."},
    };
    int id = 94000;
    for (const Case& c : cases) {
        Insert(++id, c.Emissao, c.Validade, "N", 1);
        const auto report = Print(id);
        // Text dereferences the report, so a null one must end the test here.
        ASSERT_TRUE(report) << c.Emissao;
        EXPECT_EQ(Text(report, "mCertValidade"), c.Esperado) << c.Emissao;
    }
}

TEST_F(CertidaoDocument, APositiveCertificateIsRefusedWithItsWarningAndNothingPrints) {
    // Version and validity are those of a printable certificate, so only the result "P" can cause
    // the refusal.
    Insert(94011, "2026-03-01 14:30:00", "2026-03-30", "P", 1);
    EXPECT_FALSE(Print(94011));
    const auto shown = FDialogs->Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Message, "Não é possível imprimir certidão positiva de débitos.");
    EXPECT_EQ(shown[0].Icon, Vantrel::Core::TDialogIcon::Warning);
}

TEST_F(CertidaoDocument, TheBodyFollowsTheReportVersionAndTheHeaderItsData) {
    // Version 1 composes the body from the municipality, the taxpayer and the stored legislation;
    // with no title in the row the standard one prints.
    Insert(94021, "2026-03-01 14:30:05", "2026-03-30", "N", 1);
    auto report = Print(94021);
    ASSERT_TRUE(report);
    EXPECT_TRUE(FDialogs->Shown().empty());
    EXPECT_EQ(Text(report, "mCertTitulo"), "CERTIDÃO NEGATIVA DE DÉBITOS");
    EXPECT_EQ(Text(report, "mCertDocumento"), "CNPJ: 11.222.333/0001-81");
    EXPECT_EQ(Text(report, "mCertNumero"), "Certidão nº: 21/2026");
    EXPECT_EQ(Text(report, "mCertExpedicao"), "Expedição: 01/03/2026 às 14:30:05");
    EXPECT_EQ(Text(report, "mCertAutenticidade"), "Código de Autenticidade: 1234-5678-9012-3456");
    std::string body = Text(report, "mCertCorpo");
    // The body may break its lines anywhere, so line breaks become spaces before whole phrases are
    // searched.
    std::replace(body.begin(), body.end(), '\n', ' ');
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // check.
    EXPECT_EQ(body.rfind("A PREFEITURA MUNICIPAL DE SÃO JOÃO, no uso de suas atribuições legais", 0), 0u)
        << body;
    EXPECT_NE(
        body.find("contribuinte José Conceição Ação Ltda, inscrito no CNPJ sob o Nº 11.222.333/0001-81, "
                  "encontra-se em REGULARIDADE para com os tributos municipais."),
        std::string::npos)
        << body;
    EXPECT_NE(body.find("Lei Complementar nº 10/2001."), std::string::npos);

    // Version 2 prints the stored legislation alone as the body, and the row's own title replaces
    // the standard one.
    Insert(94022, "2026-03-01 14:30:05", "", "N", 2, "CERTIDÃO DE REGULARIDADE FISCAL");
    report = Print(94022);
    ASSERT_TRUE(report);
    EXPECT_EQ(Text(report, "mCertTitulo"), "CERTIDÃO DE REGULARIDADE FISCAL");
    EXPECT_EQ(Text(report, "mCertCorpo"), "Lei Complementar nº 10/2001.");
    // A certificate without a validity date prints the placeholder, never a date of 1899.
    EXPECT_EQ(Text(report, "mCertValidade").rfind("Validade: ##/##/#### - ", 0), 0u)
        << Text(report, "mCertValidade");
}

TEST_F(CertidaoDocument, WithoutItsKeyNothingIsReadOrShown) {
    // Positive or not, a user without "LAN_CERT_EMI" gets the refusal and no warning about the result.
    Insert(94031, "2026-03-01 14:30:00", "2026-03-30", "N", 1);
    // A positive row would raise its warning if the result were looked at before the key, so the
    // empty dialog list below proves the order of the two checks.
    Insert(94032, "2026-03-01 14:30:00", "", "P", 1);
    // Replaces the login made in SetUp with a user who holds another key, not one without keys.
    T::LoginAs("FISCAL8", {"LAN_CERT_INS"});
    for (int id : {94031, 94032}) {
        EXPECT_THROW(Print(id), Zuv::App::EPermissionDenied) << id;
        EXPECT_TRUE(FShown.Reports.empty()) << id;
    }
    EXPECT_TRUE(FDialogs->Shown().empty());
    // The same row prints once the key is back, so the refusal came from the key and not from the
    // data.
    T::LoginAs("FISCAL8", {"LAN_CERT_EMI"});
    EXPECT_TRUE(Print(94031));
}
