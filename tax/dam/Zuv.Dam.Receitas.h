// The five revenue lines of a payment slip as one indexed record, for the code that walks them in order, and
// the valuation of one revenue line that the slip and the documents share.
#pragma once
#include <optional>
#include <string>
#include "Platform.Orm.Mapping.h"
#include "Platform.Rtl.Decimal.h"

namespace Zuv::Model {
class TDam;
class TReceita;
} // namespace Zuv::Model

namespace Zuv::Dam {

inline constexpr int QtdLinhasReceita = 5;

struct RLinhaReceita {
    Platform::Orm::Nullable<int> Id;
    Platform::Orm::Nullable<std::string> TipoValor;
    Platform::Orm::Nullable<Platform::Rtl::TDecimal> BaseCalculo;
    Platform::Orm::Nullable<Platform::Rtl::TDecimal> Referencia;
    Platform::Orm::Nullable<Platform::Rtl::TDecimal> Valor;
    // The mark of a line a document added by itself ("TLL", "ITBI", ...): the documents store it beside the
    // line; a slip has no such column, and LinhaReceita and SetLinhaReceita leave it.
    Platform::Orm::Nullable<std::string> TipoReceita;
};

// Line ALinha (1 to 5) of the slip.
RLinhaReceita LinhaReceita(const Zuv::Model::TDam& ADam, int ALinha);
void SetLinhaReceita(Zuv::Model::TDam& ADam, int ALinha, const RLinhaReceita& AValor);

// A line's amount in cents as its two-decimal column stores it (half away from zero, 12.345 -> 12.35): every
// line is rounded so, and a total is the sum of the rounded lines.
Platform::Rtl::TDecimal Centavos(const Platform::Rtl::TDecimal& AValor);
// An amount as the whole cents the bank files and barcodes write, AValor's digits zero-filled to ADigitos
// (half away from zero); refused when negative or longer than the digits given.
std::string ValorEmCentavos(const Platform::Rtl::TDecimal& AValor, int ADigitos);

// The base, value and shown texts of a revenue line.
struct RValoracaoLinha {
    Platform::Rtl::TDecimal BaseCalculo, Valor;
    std::string BaseDescricao, ReferenciaDescricao;
};

// A line written from revenue AReceita with reference AReferencia, by value type ATipo: "I" the rate in
// percent of ABase, which is lowered to the revenue's ceiling when it has one ("R$ ###,###,##0.00",
// "###,##0.00 %"); "V" the value itself ("------" both); "U" that many fiscal units of value AValorUfm (the
// reference in AFormatoUnidades). AQuantidade multiplies "V" and "U" (a charge per square metre). Nothing for
// another type.
std::optional<RValoracaoLinha>
ValorarLinha(const std::string& ATipo, const Platform::Rtl::TDecimal& AReferencia,
             const Platform::Rtl::TDecimal& ABase, const Zuv::Model::TReceita& AReceita,
             const Platform::Rtl::TDecimal& AValorUfm, const char* AFormatoUnidades = "###,##0.00",
             const Platform::Rtl::TDecimal& AQuantidade = Platform::Rtl::TDecimal(1));
// A rate line again on a new base, without the ceiling ("#,0.00", "#,0.00 %").
RValoracaoLinha RecalcularIndice(const Platform::Rtl::TDecimal& AReferencia,
                                 const Platform::Rtl::TDecimal& ABase);
// The shown texts of a stored line: "I" base "#,0.00" and reference "#,0.00 %", "V" "------" both, "U" base
// "------" and reference "#,0.00"; none for another type.
void DescricoesGravadas(const std::string& ATipo, const Platform::Rtl::TDecimal& ABase,
                        const Platform::Rtl::TDecimal& AReferencia, std::string& ABaseDescricao,
                        std::string& AReferenciaDescricao);

} // namespace Zuv::Dam
