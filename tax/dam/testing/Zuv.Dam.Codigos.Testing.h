// Test support: the codes of a payment slip as the writers make them (collection barcode, typed line and a
// Pix copy-and-paste text), and the check of the codes a printed PDF carries, page by page: the barcodes and
// QR codes that zbarimg decodes from the pages pdftoppm draws, and the typed lines pdftotext reads.
//
// A page is sound when every collection barcode has its general check digit (by the program's check and by
// one computed here), every typed line has its block digits and encodes a barcode of its page, every barcode
// has its typed line on its page, and every Pix text is well formed with its CRC (by the program's check and
// by one computed here) and, where it carries an amount, the amount of a barcode of its page.
#pragma once
#include <string>
#include <vector>
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Decimal.h"

namespace Zuv::Dam::Testing {

// A collection agreement ("FEBRABAN", product 8) as the agreement register keeps it. Segment "9" carries the
// municipality's CNPJ instead of the company code.
struct RConvenioArrecadacao {
    std::string Segmento = "1";
    std::string TipoValor = "6"; // "6", "7": modulo 10; "8", "9": modulo 11
    std::string Empresa = "0123";
    std::string CnpjMunicipio = "12345678000195";
};

// What a writer stores on the slip row: the barcode, the typed line with two-blank separators and, for an
// agreement with Pix, the copy-and-paste text.
struct RCodigosDam {
    std::string CodigoBarras;
    std::string LinhaDigitavel;
    std::string Pix;
};

// The codes of slip AIdDam of that value and due date, by the program's own functions; the Pix text is the
// one the local Pix double answers for the amount, with the slip's number in its transaction id. The
// barcode's fields are read back here and must hold the slip's data, and the program's Pix check must accept
// the text (std::logic_error otherwise).
RCodigosDam CodigosDam(int AIdDam, const Platform::Rtl::TDecimal& AValor,
                       Platform::Rtl::TDateTime AVencimento, const RConvenioArrecadacao& AConvenio = {},
                       bool APix = true);

// A typed line with its blocks joined by single blanks, as the checks compare them.
std::string LinhaNormalizada(const std::string& ALinha);

// One page of a printed PDF: its text and the symbols decoded from it, in the reader's order.
struct RPaginaPdf {
    int Numero = 0; // from 1
    std::string Texto;
    std::vector<std::string> Barras; // interleaved 2 of 5
    std::vector<std::string> QrCodes;
    // The collection typed lines found in the text, normalized.
    std::vector<std::string> LinhasDigitaveis() const;
    // The QR codes that are not web addresses: the Pix texts.
    std::vector<std::string> Pix() const;
};

// True when pdftotext, pdftoppm and zbarimg are on the PATH.
bool TemLeitoresPdf();
// The pages of the PDF drawn at 300 dpi; std::runtime_error when a reader fails.
std::vector<RPaginaPdf> LerPdf(const std::string& APdf);

// What is wrong with one barcode, typed line or Pix text taken alone; empty when it is sound.
std::vector<std::string> ProblemasDoCodigoBarras(const std::string& ACodigo);
std::vector<std::string> ProblemasDaLinhaDigitavel(const std::string& ALinha);
std::vector<std::string> ProblemasDoPix(const std::string& APix);
// What is wrong with the codes of a page, each line naming the page; empty when they are sound and agree.
std::vector<std::string> ProblemasDaPagina(const RPaginaPdf& APagina);
std::vector<std::string> ProblemasDasPaginas(const std::vector<RPaginaPdf>& APaginas);

} // namespace Zuv::Dam::Testing
