// The documents' revenue lines on the slip's line model: each policy, the stored groups and the refusals.
#include "Zuv.Documents.RevenueLines.h"
#include "Entidades.Zuv.h"

namespace Zuv::Documents {

using Zuv::Dam::RLinhaReceita;
using Zuv::Dam::TCampoLinha;

namespace {

// Ties the three document entities to the shared line model. The policy functions turn the
// parameter record into the rules for a document's lines, CarregarLinhas and GravarLinhas move the
// lines between the entity and the model, and the Recusa overloads turn the model's refusals into
// a message, a box kind and a control name. The entities have separate accessors for each stored
// group, so this macro pastes the group number into their names and AcessarGrupo picks the case at
// run time.
#define ZUV_DOCUMENTO_GRUPO(N)                                                                               \
    case N:                                                                                                  \
        if (ALer) {                                                                                          \
            grupo.Id = ADocumento.Rec##N##Id();                                                              \
            grupo.TipoReceita = ADocumento.Rec##N##TipoReceita();                                            \
            grupo.TipoValor = ADocumento.Rec##N##TipoValor();                                                \
            grupo.BaseCalculo = ADocumento.Rec##N##BaseCalculo();                                            \
            grupo.Referencia = ADocumento.Rec##N##Referencia();                                              \
            grupo.Valor = ADocumento.Rec##N##Valor();                                                        \
        } else {                                                                                             \
            ADestino->SetRec##N##Id(AGrupo.Id);                                                              \
            ADestino->SetRec##N##TipoReceita(AGrupo.TipoReceita);                                            \
            ADestino->SetRec##N##TipoValor(AGrupo.TipoValor);                                                \
            ADestino->SetRec##N##BaseCalculo(AGrupo.BaseCalculo);                                            \
            ADestino->SetRec##N##Referencia(AGrupo.Referencia);                                              \
            ADestino->SetRec##N##Valor(AGrupo.Valor);                                                        \
        }                                                                                                    \
        break;

// Group AGrupoN (1 to 5) of a document, read (ALer) or written into ADestino.
template <class T>
RLinhaReceita AcessarGrupo(const T& ADocumento, T* ADestino, int AGrupoN, const RLinhaReceita& AGrupo,
                           bool ALer) {
    RLinhaReceita grupo;
    // Both branches of a case are compiled for either direction, so T needs the getters and the
    // setters of all five groups. A reader may pass a null ADestino, since it is used only when
    // ALer is false.
    switch (AGrupoN) {
        ZUV_DOCUMENTO_GRUPO(1)
        ZUV_DOCUMENTO_GRUPO(2)
        ZUV_DOCUMENTO_GRUPO(3)
        ZUV_DOCUMENTO_GRUPO(4)
        ZUV_DOCUMENTO_GRUPO(5)
    default:
        // A number outside 1 to 5 reads as a default group and writes nothing, without an error.
        break;
    }
    return grupo;
}

#undef ZUV_DOCUMENTO_GRUPO

// A null parameter becomes nullopt instead of 0, so that a revenue not configured stays distinct
// from an id.
std::optional<int> ReceitaDoParametro(const Platform::Orm::Nullable<int>& AId) {
    return AId.HasValue() ? std::optional<int>(AId.Value()) : std::nullopt;
}

} // namespace

RRevenuePolicy PoliticaAlvara(const Zuv::Model::TParametro& AParametros) {
    RRevenuePolicy p;
    p.TiposOferecidos = "IVU";
    p.AutomaticaComValorProtegida = true;
    RAutomaticLine tll;
    tll.TipoImposto = "TLL";
    tll.IdReceita = ReceitaDoParametro(AParametros.IdReceitaTll());
    // Only this automatic line carries its own message for a missing revenue; the others in this
    // file leave the field at its default.
    tll.ErroSemReceita = "TLL não definida na tabela de parametros!";
    RAutomaticLine taxa;
    taxa.TipoImposto = "TAXA";
    taxa.IdReceita = ReceitaDoParametro(AParametros.IdReceitaTaxa());
    taxa.Cobrar = AParametros.AlvaraCobrarTaxa() == "S";
    taxa.NoFim = true;
    p.Automaticas = {tll, taxa};
    return p;
}

RRevenuePolicy PoliticaItbi(const Zuv::Model::TParametro& AParametros) {
    RRevenuePolicy p;
    p.TiposOferecidos = "VU";
    // The automatic ITBI line may be changed in the editor, as the declaration always allowed; only its
    // removal is refused.
    p.AutomaticaEditavel = true;
    RAutomaticLine itbi;
    itbi.TipoImposto = "ITBI";
    itbi.IdReceita = ReceitaDoParametro(AParametros.IdReceitaItbi());
    p.Automaticas = {itbi};
    return p;
}

RRevenuePolicy PoliticaHabite(const Zuv::Model::TParametro& AParametros) {
    RRevenuePolicy p;
    p.TiposOferecidos = "VU";
    p.IndiceRecusado = true;
    p.AutomaticaEditavel = false;
    p.FormatoUnidades = "#,0.00";
    RAutomaticLine habite;
    habite.TipoImposto = "HABITE";
    habite.IdReceita = ReceitaDoParametro(AParametros.IdReceitaHabite());
    // Any calculation type other than "A" turns the HABITE line off, while the fee below follows
    // its own parameter.
    habite.Cobrar = AParametros.HabiteTipoCalculo() == "A";
    habite.PorArea = true;
    habite.SemIndice = true;
    RAutomaticLine taxa;
    taxa.TipoImposto = "TAXA";
    taxa.IdReceita = ReceitaDoParametro(AParametros.IdReceitaTaxa());
    taxa.Cobrar = AParametros.HabiteCobrarTxExpediente() == "S";
    taxa.NoFim = true;
    taxa.SemIndice = true;
    p.Automaticas = {habite, taxa};
    return p;
}

const char* ControleDoCampo(TCampoLinha ACampo) {
    switch (ACampo) {
    case TCampoLinha::Receita:
        return "ed_imposto";
    case TCampoLinha::Tipo:
        return "ed_tipo";
    case TCampoLinha::Valor:
        return "ed_aliquota";
    case TCampoLinha::Nenhum:
        // Leaves the switch for the shared return below, so no field and a value outside the
        // enumeration both give the empty name.
        break;
    }
    return "";
}

RRevenueRefusal Recusa(const Zuv::Dam::RLineRefusal& ARecusa) {
    using TKind = RRevenueRefusal::TKind;
    // The two enumerations are separate types and are matched by name, not by number. A kind that
    // is neither Erro nor Alerta becomes Informacao.
    const TKind kind = ARecusa.Kind == Zuv::Dam::RLineRefusal::TKind::Erro     ? TKind::Erro
                       : ARecusa.Kind == Zuv::Dam::RLineRefusal::TKind::Alerta ? TKind::Alerta
                                                                               : TKind::Informacao;
    return {ARecusa.Mensagem, kind, ControleDoCampo(ARecusa.Foco)};
}

std::optional<RRevenueRefusal> Recusa(const std::optional<Zuv::Dam::RLineRefusal>& ARecusa) {
    if (!ARecusa)
        return std::nullopt;
    // The dereferenced value matches the overload above exactly, so this call does not come back
    // to the optional one.
    return Recusa(*ARecusa);
}

template <class TDocumento> void CarregarLinhas(TRevenueLines& ALinhas, const TDocumento& ADocumento) {
    std::vector<RLinhaReceita> grupos;
    // The null pointer is cast because T is also deduced from ADestino, which a bare nullptr
    // cannot match. Empty groups are pushed too, so index 0 stays group 1. Maximo must not go past
    // the five cases of AcessarGrupo.
    for (int n = 1; n <= TRevenueLines::Maximo; ++n)
        grupos.push_back(AcessarGrupo(ADocumento, static_cast<TDocumento*>(nullptr), n, {}, true));
    ALinhas.Carregar(grupos);
}

template <class TDocumento> void GravarLinhas(const TRevenueLines& ALinhas, TDocumento& ADocumento) {
    const std::vector<RLinhaReceita> grupos = ALinhas.Grupos();
    // Group n takes element n - 1 without a bounds check, so Grupos must return at least Maximo
    // elements. Writing all of them also overwrites groups left from an earlier save.
    for (int n = 1; n <= TRevenueLines::Maximo; ++n)
        AcessarGrupo(ADocumento, &ADocumento, n, grupos[static_cast<std::size_t>(n - 1)], false);
    ADocumento.SetValorTotalReceitas(ALinhas.Total());
}

// The template bodies are visible only in this source, so other units link against these
// instantiations. A new document type needs its own pair here, or its callers fail to link.
template void CarregarLinhas(TRevenueLines&, const Zuv::Model::TAlvara&);
template void CarregarLinhas(TRevenueLines&, const Zuv::Model::TItbi&);
template void CarregarLinhas(TRevenueLines&, const Zuv::Model::THabite&);
template void GravarLinhas(const TRevenueLines&, Zuv::Model::TAlvara&);
template void GravarLinhas(const TRevenueLines&, Zuv::Model::TItbi&);
template void GravarLinhas(const TRevenueLines&, Zuv::Model::THabite&);

} // namespace Zuv::Documents
