// What the IPTU report units share: the registration of each group of templates and the batch's range text.
#pragma once
#include <cstddef>
#include <string>
#include "Platform.Rtl.Variant.h"

namespace Zuv::Reports::Iptu {

// The 22 factors of a property, the ten of the land first, then the twelve of the building: the alias of the
// factor item in the statements ("FT_OCU"), the property's column ("FATOR_OCUPACAO") and the caption.
struct RFatorImovel {
    const char* Alias;
    const char* Coluna;
    const char* Rotulo;
};
inline constexpr std::size_t QtdFatoresTerreno = 10;
extern const RFatorImovel FatoresImovel[22];

// A part of a cartographic location as the procedure LOCALIZACAO_CARTOGRAFICA writes it (four digits with
// leading zeros); an unset part is empty.
std::string ParteLocalizacao(const Platform::Rtl::TValue& AParte);
// The five parts joined by "." (an unset part leaves its place empty).
std::string LocalizacaoFaixa(const Platform::Rtl::TValue& ADistrito, const Platform::Rtl::TValue& ASetor,
                             const Platform::Rtl::TValue& AQuadra, const Platform::Rtl::TValue& ALote,
                             const Platform::Rtl::TValue& AUnidade);

// The five listings of a batch (frxProtocoloEntrega, frxCadastroImobiliario, frxProprietario,
// frxImoveisIsentos, frxRolBaixa).
void RegistrarListagensLote();
// The calculation record, the exercise's parameters and the preview (frxMemoriaCalculo, frxParametrosIPTU,
// frxPrevio).
void RegistrarRelatoriosExercicio();

} // namespace Zuv::Reports::Iptu
