// The enumerations of the shared registers, stored as the texts their mappings give.
#pragma once

namespace Suite::Comum {

enum class TEnumTipoPessoa { Fisica, Juridica };         // "F", "J"
enum class TEnumTipoEndereco { Residencial, Comercial }; // "R", "C"
enum class TEnumTipoDataVigencia { dtInicio, dtFim };    // "I", "F"
enum class TEnumTipoComissao { Permanente, Especial };   // "P", "E"

} // namespace Suite::Comum
