// Rows the document tests print: a taxpayer, four revenues and slips, on the test desktop's database.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform.Report.Prepared.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Variant.h"
#include "Zuv.Dam.Codigos.Testing.h"
#include "Zuv.Reports.DocumentPrinter.h"
#include "Zuv.Reports.Testing.h"

namespace DocumentSeed {

// The taxpayer every seeded document names, the four revenues and the municipality header (state "SE").
constexpr int Contribuinte = 90001;
constexpr int Receita1 = 90001, Receita2 = 90002, Receita3 = 90003, Receita4 = 90004;
// Once per process: the taxpayer, revenues and parameters above.
void SeedCommon();

// The desktop over the test database, the reports registered, the common rows seeded, a printer and the
// reports its launches show.
class TDocumentTest : public ::testing::Test {
protected:
    void SetUp() override;
    // The one report shown since the last call (a test failure when not exactly one), taken off the list.
    Platform::Report::TPreparedReportPtr Last();
    Zuv::Reports::Testing::TShownReports FShown;
    Zuv::Reports::TDocumentPrinter FPrinter;
};

// A slip row, due on VencimentoDam(); unset revenue ids stay null.
struct RDam {
    int Id = 0;
    int Tipo = 1;
    int Documento = 0;
    std::string Status = "A";
    std::string CodigoBarras; // empty: null
    std::string LinhaDigitavel;
    std::string Pix; // empty: null
    int Parcela = 0, Parcelas = 1;
    std::string Valor = "150.00";
    std::string Multa, Juros, MultaAplicada; // empty: null
    std::string Observacao;
    // (revenue id, value kind, reference, value) per slot 1..5; revenue 0 leaves the slot empty.
    struct RRec {
        int Id = 0;
        std::string Tipo, Referencia, Valor;
    };
    std::vector<RRec> Receitas;
};
void InsertDam(const RDam& ADam);
int QtdImpressao(int AIdDam);
// The due date of every seeded slip: 10/03/2026.
Platform::Rtl::TDateTime VencimentoDam();
// Gives the slip the barcode, typed line and (with APix) Pix text that a writer of an agreement of that kind
// stores for its number, value and due date.
void ComCodigos(RDam& ADam, const Zuv::Dam::Testing::RConvenioArrecadacao& AConvenio = {}, bool APix = true);

// The text of the first printed item of that name, "<none>" when none printed.
std::string Text(const Platform::Report::TPreparedReportPtr& AReport, const std::string& AObject);
// The texts of every printed item of that name, in page order.
std::vector<std::string> Texts(const Platform::Report::TPreparedReportPtr& AReport,
                               const std::string& AObject);
std::size_t Count(const Platform::Report::TPreparedReportPtr& AReport, const std::string& AObject);
// The pages (from 0) on which the items of that name printed, once per item.
std::vector<std::size_t> Paginas(const Platform::Report::TPreparedReportPtr& AReport,
                                 const std::string& AObject);

// The printed texts whose lines cross the place of an item of that name on its page (the lines of a text, the
// whole of a barcode or QR code), as "name@page" from page 1.
std::vector<std::string> Crossing(const Platform::Report::TPreparedReportPtr& AReport,
                                  const std::string& AObject);

// The text pdftotext reads from a PDF.
std::string PdfText(const std::string& APdf);
// The pages of a printed PDF with the codes read back from them; a test failure names every page whose
// barcodes, typed lines and Pix texts are not sound or do not agree with each other.
std::vector<Zuv::Dam::Testing::RPaginaPdf> PdfCodes(const std::string& APdf);
// The values sorted, and sorted without repeats, for comparing what a page carries with what a test stored.
std::vector<std::string> Sorted(std::vector<std::string> AValues);
std::vector<std::string> Distinct(std::vector<std::string> AValues);
// Fails the test when poppler-utils or zbar-tools are missing.
void RequireTools();

} // namespace DocumentSeed
