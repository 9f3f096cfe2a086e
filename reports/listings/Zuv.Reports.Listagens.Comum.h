// What the listing templates share: a listing's page with the frame, column captions and cells, the formats
// of documents, references and revenue codes, and the union of a document's revenue slots.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include "Platform.Report.Template.h"
#include "Zuv.Reports.Catalog.h"
#include "Zuv.Reports.Frame.h"

namespace Zuv::Reports::Listagens {

using Platform::Report::TBand;
using Platform::Report::TPrintContext;
using Platform::Report::TReport;
using Platform::Report::TReportItem;
using Platform::Report::TReportPage;

// The period of the title: "data1" and "data2" as "dd/mm/yyyy" joined by " - ".
inline constexpr const char* SPeriodoDatas = "[data1|dd/mm/yyyy] - [data2|dd/mm/yyyy]";
// Money columns.
inline constexpr const char* Moeda = "%2.2n";

struct ROpcoesListagem {
    std::string Titulo;
    bool Paisagem = false;
    bool BlocoNoTitulo = false;
    bool NotaValores = true;
    // Declares "data1" and "data2".
    bool Periodo = true;
};

// A new template of the name with one A4 page "Page1" and the shared frame.
struct RListagem {
    std::unique_ptr<TReport> Relatorio;
    TReportPage* Pagina = nullptr;
    TMolduraListagem Moldura;
    double Largura = 0;
};
RListagem NovaListagem(std::string ANome, const ROpcoesListagem& AOpcoes);

// A column: a caption (ACampo empty) or a cell with placeholders, 4.5 mm high, 7 points, one line.
struct RColuna {
    std::string Nome;
    double Left, Width;
    std::string Texto;
    bool Direita = false;
};
void Colunas(TBand& ABand, double ATop, std::initializer_list<RColuna> AColunas, bool ANegrito = false);
TReportItem& Celula(TBand& ABand, std::string ANome, double ALeft, double ATop, double AWidth,
                    std::string ATexto, bool ADireita = false);

// The person's document under the CPF mask when the kind field is "F", else the CNPJ mask; empty when none.
std::string DocumentoPessoa(const TPrintContext& AContext, std::string_view ATipo,
                            std::string_view ADocumento);
// A reference by its value kind: "#,0.00 %" for "I", "#,0.00 U" for "U", "----" otherwise.
std::string ReferenciaPorTipo(const TPrintContext& AContext, std::string_view ATipo,
                              std::string_view AReferencia);
// A money value under "%2.2n"; "0,00" when null.
std::string Valor(const TPrintContext& AContext, std::string_view AField);
// A decimal aggregate under a FormatFloat pattern.
std::string Total(const TPrintContext& AContext, std::string_view AAggregate, std::string_view APattern);

// The revenue lines of a document grouped by its id (AGroup, "GroupHeader1", over AMaster, "MasterData1"):
// code under "0000.00.00;0", description, base, reference by kind and value per row, the group footer "Total
// ==>  " with the group's sum ("sumGrupo"), the sum of every line ("sumReceitas"), and the ids the group
// headers printed, emptied when the report starts: their count is the number of documents, however their
// groups break.
std::shared_ptr<std::set<std::int64_t>> LinhasReceitaAgrupadas(TReport& AReport, TBand& AMaster,
                                                               TBand& AGroup, const std::string& AChave);

// The union of a document's revenue slots, each joined (inner) with tb_receita on the slot's revenue id:
// AChave (the document's id under its own name), ordem (the slot's number, from 1), codigo, descricao,
// base_calculo, tipo_valor, referencia, valor, in slot order. ASlots are the column prefixes ("rec1", ... or
// "iss", "inss", ...).
std::string UniaoReceitas(std::string_view ATabela, std::string_view AChave,
                          std::initializer_list<std::string_view> ASlots, std::string_view ACondicao = {});

// Registration of each group's listings.
void RegistrarListagensNotas();
void RegistrarListagensDAMs();
void RegistrarListagensCadastros();

} // namespace Zuv::Reports::Listagens
