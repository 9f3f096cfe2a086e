#include "Zuv.Documents.RevenueLines.h"
#include <algorithm>
#include "Entidades.Zuv.h"
#include "Zuv.Dam.Receitas.h"

namespace Zuv::Documents {

using Platform::Orm::Nullable;
using Zuv::Model::TReceita;
using TKind = RRevenueRefusal::TKind;

namespace {

// One of the five groups of a document.
struct RGrupoDocumento {
    Nullable<int> Id;
    Nullable<std::string> TipoReceita, TipoValor;
    Nullable<TDecimal> BaseCalculo, Referencia, Valor;
};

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

template <class T>
RGrupoDocumento AcessarGrupo(const T& ADocumento, T* ADestino, int AGrupoN, const RGrupoDocumento& AGrupo,
                             bool ALer) {
    RGrupoDocumento grupo;
    switch (AGrupoN) {
        ZUV_DOCUMENTO_GRUPO(1)
        ZUV_DOCUMENTO_GRUPO(2)
        ZUV_DOCUMENTO_GRUPO(3)
        ZUV_DOCUMENTO_GRUPO(4)
        ZUV_DOCUMENTO_GRUPO(5)
    default:
        break;
    }
    return grupo;
}

#undef ZUV_DOCUMENTO_GRUPO

RRevenueRefusal Informacao(std::string AMensagem, std::string AFoco = {}) {
    return {std::move(AMensagem), TKind::Informacao, std::move(AFoco)};
}

} // namespace

RRevenuePolicy RRevenuePolicy::Alvara(const Zuv::Model::TParametro& AParametros) {
    RRevenuePolicy p;
    p.TiposOferecidos = "IVU";
    p.AutomaticaComValorProtegida = true;
    RAutomaticLine tll;
    tll.TipoImposto = "TLL";
    tll.IdReceita = AParametros.IdReceitaTll().HasValue()
                        ? std::optional<int>(AParametros.IdReceitaTll().Value())
                        : std::nullopt;
    tll.ErroSemReceita = "TLL não definida na tabela de parametros!";
    RAutomaticLine taxa;
    taxa.TipoImposto = "TAXA";
    taxa.IdReceita = AParametros.IdReceitaTaxa().HasValue()
                         ? std::optional<int>(AParametros.IdReceitaTaxa().Value())
                         : std::nullopt;
    taxa.Cobrar = AParametros.AlvaraCobrarTaxa() == "S";
    taxa.NoFim = true;
    p.Automaticas = {tll, taxa};
    return p;
}

RRevenuePolicy RRevenuePolicy::Itbi(const Zuv::Model::TParametro& AParametros) {
    RRevenuePolicy p;
    p.TiposOferecidos = "VU";
    // The automatic ITBI line may be changed in the editor, as the declaration always allowed; only its
    // removal is refused.
    p.AutomaticaEditavel = true;
    RAutomaticLine itbi;
    itbi.TipoImposto = "ITBI";
    itbi.IdReceita = AParametros.IdReceitaItbi().HasValue()
                         ? std::optional<int>(AParametros.IdReceitaItbi().Value())
                         : std::nullopt;
    p.Automaticas = {itbi};
    return p;
}

RRevenuePolicy RRevenuePolicy::Habite(const Zuv::Model::TParametro& AParametros) {
    RRevenuePolicy p;
    p.TiposOferecidos = "VU";
    p.IndiceRecusado = true;
    p.AutomaticaEditavel = false;
    p.FormatoUnidades = "#,0.00";
    RAutomaticLine habite;
    habite.TipoImposto = "HABITE";
    habite.IdReceita = AParametros.IdReceitaHabite().HasValue()
                           ? std::optional<int>(AParametros.IdReceitaHabite().Value())
                           : std::nullopt;
    habite.Cobrar = AParametros.HabiteTipoCalculo() == "A";
    habite.PorArea = true;
    habite.SemIndice = true;
    RAutomaticLine taxa;
    taxa.TipoImposto = "TAXA";
    taxa.IdReceita = AParametros.IdReceitaTaxa().HasValue()
                         ? std::optional<int>(AParametros.IdReceitaTaxa().Value())
                         : std::nullopt;
    taxa.Cobrar = AParametros.HabiteCobrarTxExpediente() == "S";
    taxa.NoFim = true;
    taxa.SemIndice = true;
    p.Automaticas = {habite, taxa};
    return p;
}

TRevenueLines::TRevenueLines(RRevenuePolicy APolitica, RFontes AFontes)
    : FPolitica(std::move(APolitica)), FFontes(std::move(AFontes)) {}

TDecimal TRevenueLines::Total() const {
    TDecimal total;
    for (const auto& linha : FLinhas)
        total += linha.valor;
    return total;
}

std::shared_ptr<TReceita> TRevenueLines::Receita(int AIdReceita) const {
    return FFontes.Receita ? FFontes.Receita(AIdReceita) : nullptr;
}

int TRevenueLines::Indice(int AIdReceita) const {
    for (std::size_t i = 0; i < FLinhas.size(); ++i)
        if (FLinhas[i].id_receita == AIdReceita)
            return static_cast<int>(i);
    return -1;
}

TDecimal TRevenueLines::ValorUFIR() const {
    return Data && FFontes.ValorUFIR ? FFontes.ValorUFIR(*Data) : TDecimal(0);
}

std::optional<RRevenueRefusal> TRevenueLines::PodeAdicionar() const {
    if (FLinhas.size() >= static_cast<std::size_t>(Maximo))
        return Informacao(MensagemMaximo);
    return std::nullopt;
}

std::optional<RRevenueRefusal> TRevenueLines::PodeEditar(int AIndice) const {
    if (AIndice < 0 || static_cast<std::size_t>(AIndice) >= FLinhas.size())
        return Informacao("Nenhum imposto selecionado!");
    const auto& linha = FLinhas[static_cast<std::size_t>(AIndice)];
    if (FPolitica.AutomaticaComValorProtegida && !linha.tipo_imposto.empty() && linha.valor > TDecimal(0))
        return Informacao("O imposto/taxa " + linha.descricao +
                          " não pode ser editado, pois foi adicionado automaticamente pelo sistema!");
    return std::nullopt;
}

std::string TRevenueLines::PerguntaRemover(int AIndice) const {
    if (AIndice < 0 || static_cast<std::size_t>(AIndice) >= FLinhas.size())
        return {};
    return "Deseja remover o seguinte imposto/taxa: " + FLinhas[static_cast<std::size_t>(AIndice)].descricao +
           "?";
}

std::optional<RRevenueRefusal> TRevenueLines::Remover(int AIndice) {
    if (AIndice < 0 || static_cast<std::size_t>(AIndice) >= FLinhas.size())
        return Informacao("Nenhum imposto/taxa selecionado!");
    const auto& linha = FLinhas[static_cast<std::size_t>(AIndice)];
    if (!linha.tipo_imposto.empty())
        return Informacao("O imposto/taxa " + linha.descricao +
                          " não pode ser removido, pois foi adicionado automaticamente pelo sistema!");
    FLinhas.erase(FLinhas.begin() + AIndice);
    if (Atual >= static_cast<int>(FLinhas.size()))
        Atual = std::max(0, static_cast<int>(FLinhas.size()) - 1);
    return std::nullopt;
}

std::optional<RRevenueRefusal> TRevenueLines::ValidarEditor(const std::string& ADescricaoReceita,
                                                            const std::string& ATipo,
                                                            const std::optional<TDecimal>& AValor) {
    if (ADescricaoReceita.empty())
        return Informacao("Informe o código da receita!", "ed_imposto");
    if (ATipo.empty())
        return Informacao("Informe o tipo do valor da receita!", "ed_tipo");
    if (!AValor)
        return Informacao("Informe o valor do imposto!", "ed_aliquota");
    return std::nullopt;
}

void TRevenueLines::Escrever(RRevenueLine& ALinha, const TReceita& AReceita, const std::string& ATipo,
                             const TDecimal& AReferencia, const TDecimal& AQuantidade) {
    ALinha.ordem = static_cast<int>(FLinhas.size()) + 1;
    ALinha.id_receita = AReceita.IdReceita();
    ALinha.codigo_receita = AReceita.Codigo().ValueOrDefault();
    ALinha.descricao = AReceita.Descricao();
    ALinha.tipo_valor = ATipo;
    ALinha.referencia = AReferencia;
    const auto valor =
        Zuv::Dam::ValorarLinha(ATipo, AReferencia, Base, AReceita, ATipo == "U" ? ValorUFIR() : TDecimal(0),
                               FPolitica.FormatoUnidades.c_str(), AQuantidade);
    // Another type writes only the line's identity.
    if (!valor)
        return;
    ALinha.base_calculo = valor->BaseCalculo;
    ALinha.valor = valor->Valor;
    ALinha.base_calculo_descricao = valor->BaseDescricao;
    ALinha.referencia_descricao = valor->ReferenciaDescricao;
}

std::optional<RRevenueRefusal> TRevenueLines::AdicionarImposto(int AIdReceita, const std::string& ATipo,
                                                               const TDecimal& AReferencia) {
    auto receita = FFontes.Receita ? FFontes.Receita(AIdReceita) : nullptr;
    if (!receita)
        return Informacao("Receita não encontrada!", "ed_imposto");
    const int indice = Indice(AIdReceita);
    if (indice >= 0) {
        const auto& existente = FLinhas[static_cast<std::size_t>(indice)];
        if (!existente.tipo_imposto.empty()) {
            if (FPolitica.AutomaticaComValorProtegida && existente.valor > TDecimal(0))
                return Informacao("O imposto/taxa " + existente.descricao +
                                  " não pode ser editado, pois foi adicionado automaticamente pelo sistema!");
            if (!FPolitica.AutomaticaEditavel)
                return Informacao(
                    "A receita " + existente.tipo_imposto +
                    " não pode ser alterada, pois já foi incluída automaticamente pelo sistema!");
        }
    }
    if (FPolitica.IndiceRecusado && ATipo == "I")
        return RRevenueRefusal{"A receita " + receita->Descricao() +
                                   " não pode ser do tipo I (Índice). Escolha o tipo V-Valor ou U-UFM!",
                               TKind::Alerta, "ed_tipo"};
    if (indice < 0) {
        if (auto recusa = PodeAdicionar())
            return recusa;
        RRevenueLine linha;
        Escrever(linha, *receita, ATipo, AReferencia, TDecimal(1));
        FLinhas.push_back(std::move(linha));
        Atual = static_cast<int>(FLinhas.size()) - 1;
    } else {
        Escrever(FLinhas[static_cast<std::size_t>(indice)], *receita, ATipo, AReferencia, TDecimal(1));
        Atual = indice;
    }
    return std::nullopt;
}

void TRevenueLines::RecalcularPercentuais() {
    if (!PodeRecalcular)
        return;
    for (auto& linha : FLinhas) {
        if (linha.tipo_valor != "I")
            continue;
        const auto valor = Zuv::Dam::RecalcularIndice(linha.referencia, Base);
        linha.base_calculo = valor.BaseCalculo;
        linha.valor = valor.Valor;
        linha.base_calculo_descricao = valor.BaseDescricao;
        linha.referencia_descricao = valor.ReferenciaDescricao;
    }
}

std::optional<RRevenueRefusal> TRevenueLines::AdicionarAutomatica(const RAutomaticLine& AAutomatica) {
    if (!AAutomatica.Cobrar)
        return std::nullopt;
    if (!AAutomatica.IdReceita) {
        if (AAutomatica.ErroSemReceita.empty())
            return std::nullopt;
        return RRevenueRefusal{AAutomatica.ErroSemReceita, TKind::Erro, {}};
    }
    if (AAutomatica.PorArea && !(Area > TDecimal(0)))
        return std::nullopt;
    auto receita = FFontes.Receita ? FFontes.Receita(*AAutomatica.IdReceita) : nullptr;
    // A parameter naming a revenue that is gone adds no line, as an empty one does.
    if (!receita)
        return std::nullopt;
    const std::string tipo = receita->ValorTipo().ValueOrDefault();
    if (AAutomatica.SemIndice && tipo == "I")
        return std::nullopt;
    const TDecimal quantidade = AAutomatica.PorArea ? Area : TDecimal(1);
    const int indice = Indice(receita->IdReceita());
    if (indice >= 0) {
        auto& linha = FLinhas[static_cast<std::size_t>(indice)];
        linha.tipo_imposto = AAutomatica.TipoImposto;
        Escrever(linha, *receita, tipo, receita->Valor(), quantidade);
        return std::nullopt;
    }
    // The document keeps five groups: a sixth line, automatic or not, has nowhere to go.
    if (auto recusa = PodeAdicionar())
        return recusa;
    RRevenueLine linha;
    linha.tipo_imposto = AAutomatica.TipoImposto;
    Escrever(linha, *receita, tipo, receita->Valor(), quantidade);
    const int posicao = AAutomatica.NoFim || FLinhas.empty()
                            ? static_cast<int>(FLinhas.size())
                            : std::clamp(Atual, 0, static_cast<int>(FLinhas.size()));
    FLinhas.insert(FLinhas.begin() + posicao, std::move(linha));
    Atual = posicao;
    return std::nullopt;
}

std::optional<RRevenueRefusal> TRevenueLines::AtualizarImpostos(bool APronto) {
    if (!PodeRecalcular)
        return std::nullopt;
    RecalcularPercentuais();
    if (!APronto)
        return std::nullopt;
    std::optional<RRevenueRefusal> recusa;
    for (const auto& automatica : FPolitica.Automaticas) {
        auto esta = AdicionarAutomatica(automatica);
        if (esta && esta->Kind == TKind::Erro)
            return esta;
        if (esta && !recusa)
            recusa = std::move(esta);
    }
    return recusa;
}

template <class TDocumento> void TRevenueLines::Carregar(const TDocumento& ADocumento) {
    FLinhas.clear();
    Atual = 0;
    for (int n = 1; n <= Maximo; ++n) {
        const RGrupoDocumento grupo =
            AcessarGrupo(ADocumento, static_cast<TDocumento*>(nullptr), n, {}, true);
        if (grupo.Id.IsNull())
            continue;
        auto receita = FFontes.Receita ? FFontes.Receita(grupo.Id.Value()) : nullptr;
        if (!receita)
            continue;
        RRevenueLine linha;
        linha.ordem = static_cast<int>(FLinhas.size()) + 1;
        linha.id_receita = receita->IdReceita();
        linha.codigo_receita = receita->Codigo().ValueOrDefault();
        linha.descricao = receita->Descricao();
        linha.tipo_imposto = grupo.TipoReceita.ValueOrDefault();
        linha.tipo_valor = grupo.TipoValor.ValueOrDefault();
        linha.referencia = grupo.Referencia.ValueOrDefault();
        linha.base_calculo = grupo.BaseCalculo.ValueOrDefault();
        linha.valor = grupo.Valor.ValueOrDefault();
        Zuv::Dam::DescricoesGravadas(linha.tipo_valor, linha.base_calculo, linha.referencia,
                                     linha.base_calculo_descricao, linha.referencia_descricao);
        FLinhas.push_back(std::move(linha));
    }
}

template <class TDocumento> void TRevenueLines::Gravar(TDocumento& ADocumento) const {
    // An empty list empties the groups too: a total of 0 beside stored lines would contradict itself.
    for (int n = 1; n <= Maximo; ++n)
        AcessarGrupo(ADocumento, &ADocumento, n, {}, false);
    TDecimal total;
    for (std::size_t i = 0; i < FLinhas.size() && i < static_cast<std::size_t>(Maximo); ++i) {
        const auto& linha = FLinhas[i];
        RGrupoDocumento grupo;
        grupo.Id = linha.id_receita;
        grupo.TipoReceita = linha.tipo_imposto;
        grupo.TipoValor = linha.tipo_valor;
        grupo.BaseCalculo = linha.base_calculo;
        grupo.Referencia = linha.referencia;
        grupo.Valor = linha.valor;
        AcessarGrupo(ADocumento, &ADocumento, static_cast<int>(i) + 1, grupo, false);
        total += linha.valor;
    }
    ADocumento.SetValorTotalReceitas(total);
}

template void TRevenueLines::Carregar(const Zuv::Model::TAlvara&);
template void TRevenueLines::Carregar(const Zuv::Model::TItbi&);
template void TRevenueLines::Carregar(const Zuv::Model::THabite&);
template void TRevenueLines::Gravar(Zuv::Model::TAlvara&) const;
template void TRevenueLines::Gravar(Zuv::Model::TItbi&) const;
template void TRevenueLines::Gravar(Zuv::Model::THabite&) const;

} // namespace Zuv::Documents
