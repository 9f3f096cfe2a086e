// The revenue lines of the documents (permit, ITBI declaration, occupancy certificate) on the slip's line
// model: each document's policy, its five stored line groups both ways, and the lines' refusals as the
// documents' forms take them.
#pragma once
#include <optional>
#include <string>
#include "Zuv.Dam.RevenueLines.h"

namespace Zuv::Model {
class TParametro;
} // namespace Zuv::Model

namespace Zuv::Documents {

using Platform::Rtl::TDateTime;
using Platform::Rtl::TDecimal;
using Zuv::Dam::RAutomaticLine;
using Zuv::Dam::RRevenueLine;
using Zuv::Dam::RRevenuePolicy;
using Zuv::Dam::TRevenueLines;

// The business permit: "TLL" and "TAXA" from ID_RECEITA_TLL and ID_RECEITA_TAXA (the fee when
// ALVARA_COBRAR_TAXA is "S"); an automatic line with a value is never edited.
RRevenuePolicy PoliticaAlvara(const Zuv::Model::TParametro& AParametros);
// The ITBI declaration: "ITBI" from ID_RECEITA_ITBI; the user's lines are "V" or "U".
RRevenuePolicy PoliticaItbi(const Zuv::Model::TParametro& AParametros);
// The occupancy certificate: "HABITE" per square metre (HABITE_TIPO_CALCULO "A") and "TAXA"
// (HABITE_COBRAR_TX_EXPEDIENTE "S"); "I" is refused.
RRevenuePolicy PoliticaHabite(const Zuv::Model::TParametro& AParametros);

// A refusal of a document's model: the message, whether it is a warning or an error box (else an information
// box), and the control that takes the focus ("" none).
struct RRevenueRefusal {
    std::string Mensagem;
    enum class TKind { Informacao, Alerta, Erro } Kind = TKind::Informacao;
    std::string Foco;
};

// The control of the documents' line editor for each of its fields.
const char* ControleDoCampo(Zuv::Dam::TCampoLinha ACampo);
// A refusal of the lines as the documents' models give it.
RRevenueRefusal Recusa(const Zuv::Dam::RLineRefusal& ARecusa);
std::optional<RRevenueRefusal> Recusa(const std::optional<Zuv::Dam::RLineRefusal>& ARecusa);

// The document's five groups into the lines, and back: the five groups emptied, line n into group n, and the
// total of the lines as VALOR_TOTAL_RECEITAS.
template <class TDocumento> void CarregarLinhas(TRevenueLines& ALinhas, const TDocumento& ADocumento);
template <class TDocumento> void GravarLinhas(const TRevenueLines& ALinhas, TDocumento& ADocumento);

} // namespace Zuv::Documents
