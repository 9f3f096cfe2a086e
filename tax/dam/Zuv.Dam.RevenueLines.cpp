// The revenue lines of a slip and of the documents that make one: add, edit, remove, value, load, store.
#include "Zuv.Dam.RevenueLines.h"
#include <algorithm>
#include "Entidades.Zuv.h"

namespace Zuv::Dam {

using Platform::Orm::Nullable;
using Zuv::Model::TReceita;
using TKind = RLineRefusal::TKind;

namespace {

RLineRefusal Informacao(std::string AMensagem, TCampoLinha AFoco = TCampoLinha::Nenhum) {
    return {std::move(AMensagem), TKind::Informacao, AFoco};
}

} // namespace

// Fields not set here keep the defaults of the header: no automatic lines, "I" accepted by hand,
// and units written as "###,##0.00". AutomaticaEditavel still matters without automatic lines,
// because Carregar can bring in a stored line that carries a tax mark.
RRevenuePolicy RRevenuePolicy::DamAvulso() {
    RRevenuePolicy p;
    p.TiposOferecidos = "IVU";
    p.AutomaticaEditavel = false;
    p.RedigitadaAoFim = true;
    p.OutroTipoComoIndice = true;
    return p;
}

TRevenueLines::TRevenueLines(RRevenuePolicy APolitica, RFontes AFontes)
    : FPolitica(std::move(APolitica)), FFontes(std::move(AFontes)) {}

// Sums the stored values of the lines as they stand and values nothing again, so a changed Base
// shows here only after RecalcularPercentuais or AtualizarImpostos.
TDecimal TRevenueLines::Total() const {
    TDecimal total;
    for (const auto& linha : FLinhas)
        total += linha.valor;
    return total;
}

// A source that was not supplied counts as an unknown revenue: callers get a null pointer and must
// test it.
std::shared_ptr<TReceita> TRevenueLines::Receita(int AIdReceita) const {
    return FFontes.Receita ? FFontes.Receita(AIdReceita) : nullptr;
}

// Sets each ordem to its position plus one. Every method that inserts, erases or moves a line must
// end with this, or the numbers shown no longer follow the table.
void TRevenueLines::Renumerar() {
    for (std::size_t i = 0; i < FLinhas.size(); ++i)
        FLinhas[i].ordem = static_cast<int>(i) + 1;
}

void TRevenueLines::Limpar() {
    FLinhas.clear();
}

// Finds the first line of a revenue, or -1. Adding goes through this search, so a revenue typed
// twice changes its line instead of taking a second one.
int TRevenueLines::Indice(int AIdReceita) const {
    for (std::size_t i = 0; i < FLinhas.size(); ++i)
        if (FLinhas[i].id_receita == AIdReceita)
            return static_cast<int>(i);
    return -1;
}

// Without a date or without a source the unit counts as 0, so a "U" line written then is valued
// with a unit of 0.
TDecimal TRevenueLines::ValorUFIR() const {
    return Data && FFontes.ValorUFIR ? FFontes.ValorUFIR(*Data) : TDecimal(0);
}

std::optional<RLineRefusal> TRevenueLines::PodeAdicionar() const {
    if (FLinhas.size() >= static_cast<std::size_t>(Maximo))
        return Informacao(MensagemMaximo);
    return std::nullopt;
}

// An empty tipo_imposto marks a line of the clerk, which can be edited at any value. Only
// AutomaticaComValorProtegida is looked at here; AutomaticaEditavel is enforced later, in
// AdicionarImposto. Under DamAvulso an automatic line therefore passes this check and is refused
// when it is confirmed.
std::optional<RLineRefusal> TRevenueLines::PodeEditar(int AIndice) const {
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

std::optional<RLineRefusal> TRevenueLines::Remover(int AIndice) {
    if (AIndice < 0 || static_cast<std::size_t>(AIndice) >= FLinhas.size())
        return Informacao("Nenhum imposto/taxa selecionado!");
    const auto& linha = FLinhas[static_cast<std::size_t>(AIndice)];
    // Unlike editing, removal of an automatic line is refused whatever its value and policy.
    if (!linha.tipo_imposto.empty())
        return Informacao("O imposto/taxa " + linha.descricao +
                          " não pode ser removido, pois foi adicionado automaticamente pelo sistema!");
    FLinhas.erase(FLinhas.begin() + AIndice);
    // Keeps Atual inside the table when the last position goes: with three lines and Atual 2, a
    // removal leaves two lines and Atual 1. An emptied table gives 0, not -1.
    if (Atual >= static_cast<int>(FLinhas.size()))
        Atual = std::max(0, static_cast<int>(FLinhas.size()) - 1);
    Renumerar();
    return std::nullopt;
}

// The order of the tests decides which field takes the focus when several are missing. Only an
// absent value is refused; a value of 0 passes.
std::optional<RLineRefusal> TRevenueLines::ValidarEditor(const std::string& ADescricaoReceita,
                                                         const std::string& ATipo,
                                                         const std::optional<TDecimal>& AValor) {
    if (ADescricaoReceita.empty())
        return Informacao("Informe o código da receita!", TCampoLinha::Receita);
    if (ATipo.empty())
        return Informacao("Informe o tipo do valor da receita!", TCampoLinha::Tipo);
    if (!AValor)
        return Informacao("Informe o valor do imposto!", TCampoLinha::Valor);
    return std::nullopt;
}

// Fills a line from its revenue and values it. It leaves tipo_imposto and ordem alone, so an
// automatic line keeps its mark when it is rewritten, and the caller must set the mark of a new
// one and renumber.
void TRevenueLines::Escrever(RRevenueLine& ALinha, const TReceita& AReceita, const std::string& ATipo,
                             const TDecimal& AReferencia, const TDecimal& AQuantidade) {
    ALinha.id_receita = AReceita.IdReceita();
    ALinha.codigo_receita = AReceita.Codigo().ValueOrDefault();
    ALinha.descricao = AReceita.Descricao();
    ALinha.tipo_valor = ATipo;
    ALinha.referencia = AReferencia;
    // The substitute type serves the valuation only. Under OutroTipoComoIndice a type "X" is
    // valued as "I", while tipo_valor keeps "X" and is stored that way.
    const std::string valorado =
        FPolitica.OutroTipoComoIndice && ATipo != "V" && ATipo != "U" ? std::string("I") : ATipo;
    const auto valor =
        ValorarLinha(valorado, AReferencia, Base, AReceita, ATipo == "U" ? ValorUFIR() : TDecimal(0),
                     FPolitica.FormatoUnidades.c_str(), AQuantidade);
    // Another type writes only the line's identity.
    if (!valor)
        return;
    ALinha.base_calculo = valor->BaseCalculo;
    ALinha.valor = valor->Valor;
    ALinha.base_calculo_descricao = valor->BaseDescricao;
    ALinha.referencia_descricao = valor->ReferenciaDescricao;
}

// All refusals come before the first change, so a refused call leaves the lines and Atual as they
// were.
std::optional<RLineRefusal> TRevenueLines::AdicionarImposto(int AIdReceita, const std::string& ATipo,
                                                            const TDecimal& AReferencia) {
    auto receita = FFontes.Receita ? FFontes.Receita(AIdReceita) : nullptr;
    if (!receita)
        return Informacao("Receita não encontrada!", TCampoLinha::Receita);
    const int indice = Indice(AIdReceita);
    if (indice >= 0) {
        const auto& existente = FLinhas[static_cast<std::size_t>(indice)];
        if (!existente.tipo_imposto.empty()) {
            // The protection by value comes before the general ban, so under a policy with both, a
            // line worth more than 0 gets the first message and a line worth 0 gets the second.
            if (FPolitica.AutomaticaComValorProtegida && existente.valor > TDecimal(0))
                return Informacao("O imposto/taxa " + existente.descricao +
                                  " não pode ser editado, pois foi adicionado automaticamente pelo sistema!");
            if (!FPolitica.AutomaticaEditavel)
                return Informacao(
                    "A receita " + existente.tipo_imposto +
                        " não pode ser alterada, pois já foi incluída automaticamente pelo sistema!",
                    TCampoLinha::Receita);
        }
    }
    if (FPolitica.IndiceRecusado && ATipo == "I")
        return RLineRefusal{"A receita " + receita->Descricao() +
                                " não pode ser do tipo I (Índice). Escolha o tipo V-Valor ou U-UFM!",
                            TKind::Alerta, TCampoLinha::Tipo};
    // Room is needed only for a new revenue. With five lines in the table, typing one of their
    // revenues again still works.
    if (indice < 0) {
        if (auto recusa = PodeAdicionar())
            return recusa;
        RRevenueLine linha;
        Escrever(linha, *receita, ATipo, AReferencia, TDecimal(1));
        FLinhas.push_back(std::move(linha));
        Atual = static_cast<int>(FLinhas.size()) - 1;
    } else if (FPolitica.RedigitadaAoFim) {
        // Works on a copy because the erase destroys the original, and the copy carries the tax
        // mark along. Typing A again in A, B, C gives B, C, A with Atual 2.
        RRevenueLine linha = FLinhas[static_cast<std::size_t>(indice)];
        FLinhas.erase(FLinhas.begin() + indice);
        Escrever(linha, *receita, ATipo, AReferencia, TDecimal(1));
        FLinhas.push_back(std::move(linha));
        Atual = static_cast<int>(FLinhas.size()) - 1;
    } else {
        Escrever(FLinhas[static_cast<std::size_t>(indice)], *receita, ATipo, AReferencia, TDecimal(1));
        Atual = indice;
    }
    Renumerar();
    return std::nullopt;
}

void TRevenueLines::RecalcularPercentuais() {
    if (!PodeRecalcular)
        return;
    // Only the type "I" depends on Base. The reference, which is the rate, stays as it was and the
    // amount and both texts are made again from it.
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

// No refusal means either that the line was written or that there was nothing to charge; the
// caller cannot tell the two apart. Only the missing parameter with its own message gives an Erro.
std::optional<RLineRefusal> TRevenueLines::AdicionarAutomatica(const RAutomaticLine& AAutomatica) {
    if (!AAutomatica.Cobrar)
        return std::nullopt;
    if (!AAutomatica.IdReceita) {
        if (AAutomatica.ErroSemReceita.empty())
            return std::nullopt;
        return RLineRefusal{AAutomatica.ErroSemReceita, TKind::Erro, TCampoLinha::Nenhum};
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
    // A revenue already in the table is valued again in place, and neither its position nor Atual
    // changes. If the clerk had typed it, it takes the mark here and from then on counts as
    // automatic, so Remover refuses it.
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
    // The clamp covers an Atual that no longer fits the table: 7 with three lines becomes 3, the
    // end. As Atual then points to the new line, a second new line without NoFim lands before the
    // first: X and then Y give Y, X.
    const int posicao = AAutomatica.NoFim || FLinhas.empty()
                            ? static_cast<int>(FLinhas.size())
                            : std::clamp(Atual, 0, static_cast<int>(FLinhas.size()));
    FLinhas.insert(FLinhas.begin() + posicao, std::move(linha));
    Atual = posicao;
    Renumerar();
    return std::nullopt;
}

std::optional<RLineRefusal> TRevenueLines::AtualizarImpostos(bool APronto) {
    if (!PodeRecalcular)
        return std::nullopt;
    RecalcularPercentuais();
    if (!APronto)
        return std::nullopt;
    std::optional<RLineRefusal> recusa;
    // An Erro stops the loop at once. A lack of room does not: the first such refusal is kept for
    // the end and the loop goes on, so later automatic lines that already have a place are still
    // brought up to date.
    for (const auto& automatica : FPolitica.Automaticas) {
        auto esta = AdicionarAutomatica(automatica);
        if (esta && esta->Kind == TKind::Erro)
            return esta;
        if (esta && !recusa)
            recusa = std::move(esta);
    }
    return recusa;
}

void TRevenueLines::Carregar(const std::vector<RLinhaReceita>& AGrupos) {
    FLinhas.clear();
    Atual = 0;
    for (const RLinhaReceita& grupo : AGrupos) {
        if (grupo.Id.IsNull())
            continue;
        auto receita = FFontes.Receita ? FFontes.Receita(grupo.Id.Value()) : nullptr;
        if (!receita)
            continue;
        RRevenueLine linha;
        linha.id_receita = receita->IdReceita();
        linha.codigo_receita = receita->Codigo().ValueOrDefault();
        linha.descricao = receita->Descricao();
        linha.tipo_imposto = grupo.TipoReceita.ValueOrDefault();
        linha.tipo_valor = grupo.TipoValor.ValueOrDefault();
        linha.referencia = grupo.Referencia.ValueOrDefault();
        linha.base_calculo = grupo.BaseCalculo.ValueOrDefault();
        linha.valor = grupo.Valor.ValueOrDefault();
        // "V" need not count as known, since the replacement for an unknown type is "V" itself.
        // The replacement goes only to the routine that makes the texts; tipo_valor keeps what was
        // stored.
        const bool conhecido = linha.tipo_valor == "I" || linha.tipo_valor == "U";
        DescricoesGravadas(!conhecido && FPolitica.OutroTipoComoIndice ? std::string("V") : linha.tipo_valor,
                           linha.base_calculo, linha.referencia, linha.base_calculo_descricao,
                           linha.referencia_descricao);
        FLinhas.push_back(std::move(linha));
    }
    Renumerar();
}

// The result has Maximo entries however few lines there are, so callers may index all five. Lines
// beyond that number would not be copied.
std::vector<RLinhaReceita> TRevenueLines::Grupos() const {
    std::vector<RLinhaReceita> grupos(Maximo);
    for (std::size_t i = 0; i < FLinhas.size() && i < grupos.size(); ++i) {
        const auto& linha = FLinhas[i];
        grupos[i] = {linha.id_receita, linha.tipo_valor, linha.base_calculo,
                     linha.referencia, linha.valor,      linha.tipo_imposto};
    }
    return grupos;
}

void CarregarLinhas(TRevenueLines& ALinhas, const Zuv::Model::TDam& ADam) {
    std::vector<RLinhaReceita> grupos;
    for (int n = 1; n <= QtdLinhasReceita; ++n)
        grupos.push_back(LinhaReceita(ADam, n));
    ALinhas.Carregar(grupos);
}

TDecimal GravarLinhas(const TRevenueLines& ALinhas, Zuv::Model::TDam& ADam) {
    const std::vector<RLinhaReceita> grupos = ALinhas.Grupos();
    // All five groups are written, not just the filled ones, so that a group left from a removed
    // line is overwritten with an empty one.
    for (int n = 1; n <= QtdLinhasReceita; ++n)
        SetLinhaReceita(ADam, n, grupos[static_cast<std::size_t>(n - 1)]);
    return ALinhas.Total();
}

} // namespace Zuv::Dam
