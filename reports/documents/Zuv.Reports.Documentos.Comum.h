// What the document templates share: the three-copy payment-slip page, the watermark before payment, the slip
// queries and the small text helpers of the printed documents.
#pragma once
#include <string>
#include <string_view>
#include "Platform.Report.Template.h"
#include "Zuv.Reports.Catalog.h"

namespace Zuv::Reports::Documentos {

using Platform::Report::TPrintContext;
using Platform::Report::TReport;
using Platform::Report::TReportPage;

// The document a slip page belongs to: it decides the observation lines and how the revenue lines are laid.
enum class TOrigemDAM { NotaFiscal, DAM, ITBI, Habite, Alvara };

// The slip query of every document: the slip row (every column), its agreement ("CONVENIO_TIPO",
// "CONVENIO_BANCO_AGENCIA", "CONVENIO_NUMERO"), its taxpayer ("C_TIPO", "C_CPF_CNPJ", "C_NOME", "C_FANTASIA",
// "C_SIMPLES_NACIONAL", "C_AUTONOMO", "C_INSCRICAO_MUNICIPAL", "C_NIT_PIS", "C_INSCRICAO_ESTADUAL",
// "C_ENDERECO", "C_ENDERECO_NUMERO", "C_ENDERECO_COMPLEMENTO", "C_BAIRRO", "C_CIDADE", "C_UF", "C_CEP") and
// the descriptions of its five revenues ("REC1_DESCRICAO" .. "REC5_DESCRICAO"), followed by the caller's
// condition and order.
std::string SqlDAM(std::string_view APrimeiros, std::string_view ACondicao);

// Opens a slip row set and refuses, before anything is shown, a barcode that is not 44 digits and a Pix
// payload beyond 500 characters (EReportError naming the slip).
void AbrirDAM(TReportData& AData, std::string ANome, std::string_view ASql, int AIdDocumento);
// The same check on rows read some other way.
void VerificarDAM(const Platform::Report::TRowSet& ARows);

// The slip page "DAM": per row of ADataSet the slip block three times ("1ª Via" (Contribuinte), "2ª Via"
// (Banco), "3ª Via" (Prefeitura)), with a cut line between copies, or each copy on a page of its own when the
// variable "vias_dam_separadas" is true. The copy counter runs on across the rows: the label of copy n is
// ((n - 1) mod 3) + 1, and every slip after the first starts a page. Objects: "logomarca_dam1",
// "logomarca_dam2", "mVia", "imposto1".."imposto4", "referencia1".."referencia4", "valor1".."valor4",
// "valor_total_impostos", "Memo140" (typed line) and "BarCode1" (interleaved 2 of 5) shown only with a
// barcode, "PixLabel" and "PixQRCode" only with a Pix payload, "memo_observacao" ("Sr. Contribuinte" lines),
// "memo_historico" (the single slip).
TReportPage& AdicionarPaginaDAM(TReport& AReport, std::string ADataSet, TOrigemDAM AOrigem);

// The overlay over a document page that prints the kind's text in 50-point type when the parameters' flag
// AFlag is "S" and the first slip row of ADataSetDAM is not paid ("P"); an always visible overlay (the
// business permit's) prints an empty text otherwise.
void AdicionarMarcaDagua(TReportPage& APage, std::string AFlag, std::string ATexto, std::string ADataSetDAM,
                         bool ASempreVisivel = false);

// Small text helpers over the fields being printed; a null value is an empty text.
std::string Texto(const TPrintContext& AContext, std::string_view AField);
// The document in the CPF form for kind "F", else the CNPJ form.
std::string Documento(std::string_view ATipo, std::string_view ADocumento);
// FormatFloat of a decimal field; empty for null.
std::string Numero(const TPrintContext& AContext, std::string_view AField, std::string_view APattern);
// FormatDateTime of a date field; ANulo for null (never a date of 1899).
std::string Data(const TPrintContext& AContext, std::string_view AField, std::string_view APattern,
                 std::string_view ANulo = {});
// "dd de mmmm de yyyy" of a date field.
std::string DataExtenso(const TPrintContext& AContext, std::string_view AField);
// The parts that have a value, joined by their separators (an empty part takes its separator with it).
std::string Juntar(std::initializer_list<std::pair<std::string_view, std::string>> AParts);
// The state's preposition and name ("DO PARANÁ").
std::string DescricaoEstado(std::string_view AUF);
// A section caption: bold, on a grey fill, framed, across the page.
Platform::Report::TReportItem& Secao(Platform::Report::TBand& ABand, std::string AName, double ATop,
                                     std::string AText, double AWidth = 190, double ASize = 7.5);
// The two signature lines of a document: a line each and, under it, the parameters' text (ACampo1, ACampo2).
void AdicionarAssinaturas(Platform::Report::TBand& ABand, double ATop, std::string_view APrefixo,
                          std::string_view ACampo1, std::string_view ACampo2);

// A document with a slip page: its page and the slip page shown by the arguments AImprimir and
// "imprimir_dam", the variable "vias_dam_separadas" from the argument of that name.
void DadosDocumentoComDAM(TReportData& AData, const char* APagina, const char* AImprimir);

// The catalogue entry of a document with a slip page: the template is the document's page (APagina) and the
// slip page over ADataSetDAM; the data step reads the document's rows (ADados, given the key argument
// AChave), then the document's first non-cancelled slip of type ATipoDam, then shows the pages by the flags.
struct RDocumentoComDAM {
    const char* Relatorio;
    const char* Chave;
    const char* Pagina;
    const char* Imprimir;
    const char* DataSetDAM;
    int TipoDam;
    TOrigemDAM Origem;
};
void RegistrarDocumentoComDAM(const RDocumentoComDAM& ADocumento, void (*APagina)(TReport&),
                              void (*ADados)(TReportData&, const Platform::Rtl::TValue&));
// A text of the opening-hours column: block 1, 2 or 3 of ten characters, printed as characters 2-3 ":" 4-5
// " - " 7-8 ":" 9-10 ("X0800X1200" is "08:00 - 12:00"); empty when the block is missing or blank.
std::string Horario(std::string_view ATexto, int ABloco);

// Registration of each document's template and data step in the catalogue.
void RegistrarNotaFiscal();
void RegistrarDAM();
void RegistrarITBI();
void RegistrarHabite();
void RegistrarAlvara();
void RegistrarCertidaoNegativa();
void RegistrarImovel(); // frxBCI and frxIsencao
void RegistrarInscricaoMunicipal();

} // namespace Zuv::Reports::Documentos
