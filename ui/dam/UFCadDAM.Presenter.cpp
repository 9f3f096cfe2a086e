#include "UFCadDAM.Presenter.h"
#include "Entidades.Zuv.h"
#include "Platform.Rtl.Format.h"
#include "tax/dam/UFuncoes.h"
#include "Vantrel.Persistence.Interfaces.h"
#include "Zuv.Dam.Receitas.h"

namespace Zuv::Ui::Dam {

using Platform::Rtl::TValue;
using Zuv::Dam::RLinhaReceita;
using Zuv::Model::TDam;

using Zuv::Dam::Centavos;

namespace {

const TDateTime LimiteEmissao = Platform::Rtl::EncodeDate(2008, 1, 1);

} // namespace

TCadDAMPresenter::TCadDAMPresenter(TCadDAMFontes AFontes) : FFontes(std::move(AFontes)) {}

TDecimal TCadDAMPresenter::TotalImpostos() const {
    TDecimal total;
    for (const auto& linha : FImpostos)
        total += linha.valor;
    return total;
}

void TCadDAMPresenter::Novo(TDateTime AHoje) {
    DataEmissao = AHoje.DatePart();
    DataVencimento = AHoje.DatePart();
    FImpostos.clear();
    EditorAberto = false;
}

void TCadDAMPresenter::Renumerar() {
    for (std::size_t i = 0; i < FImpostos.size(); ++i)
        FImpostos[i].ordem = static_cast<int>(i) + 1;
}

std::string TCadDAMPresenter::AdicionarImposto(int id_receita, const std::string& tipo,
                                               const TDecimal& referencia) {
    auto receita = FFontes.Receita(id_receita);
    if (!receita)
        return "Receita não encontrada!";
    auto existente = std::find_if(FImpostos.begin(), FImpostos.end(),
                                  [&](const RLinhaImposto& l) { return l.id_receita == id_receita; });
    RLinhaImposto linha;
    if (existente != FImpostos.end()) {
        if (!existente->tipo_imposto.empty())
            return "A receita " + existente->tipo_imposto +
                   " não pode ser alterada, pois já foi incluída automaticamente pelo sistema!";
        linha = *existente;
        FImpostos.erase(existente);
    } else if (FImpostos.size() >= MaximoImpostos) {
        return PodeAdicionar();
    }
    linha.id_receita = id_receita;
    linha.codigo_receita = receita->Codigo().ValueOrDefault();
    linha.descricao = receita->Descricao();
    linha.tipo_valor = tipo;
    // The slip values any type other than "V" and "U" as a rate.
    const auto valor = *Zuv::Dam::ValorarLinha(
        tipo == "V" || tipo == "U" ? tipo : std::string("I"), referencia, BaseCalculo, *receita,
        tipo == "U" ? FFontes.ValorUFIR(DataEmissao.value_or(TDateTime())) : TDecimal(0));
    linha.referencia = referencia;
    linha.base_calculo = valor.BaseCalculo;
    linha.valor = valor.Valor;
    linha.base_calculo_descricao = valor.BaseDescricao;
    linha.referencia_descricao = valor.ReferenciaDescricao;
    FImpostos.push_back(std::move(linha));
    Renumerar();
    return {};
}

std::string TCadDAMPresenter::PodeAdicionar() const {
    if (FImpostos.size() >= MaximoImpostos)
        return "Só é permitido no máximo 5 (cinco) impostos/taxas!!";
    return {};
}

std::string TCadDAMPresenter::PodeEditar(int AIndice) const {
    const auto& linha = FImpostos.at(static_cast<std::size_t>(AIndice));
    if (!linha.tipo_imposto.empty())
        return "O imposto/taxa " + linha.descricao +
               " não pode ser editado, pois foi adicionado automaticamente pelo sistema!";
    return {};
}

std::string TCadDAMPresenter::PerguntaRemover(int AIndice) const {
    if (AIndice < 0 || static_cast<std::size_t>(AIndice) >= FImpostos.size())
        return {};
    return "Deseja remover o seguinte imposto/taxa: " +
           FImpostos[static_cast<std::size_t>(AIndice)].descricao + "?";
}

std::string TCadDAMPresenter::Remover(int AIndice) {
    if (AIndice < 0 || static_cast<std::size_t>(AIndice) >= FImpostos.size())
        return "Nenhum imposto/taxa selecionado!";
    const auto& linha = FImpostos[static_cast<std::size_t>(AIndice)];
    if (!linha.tipo_imposto.empty())
        return "O imposto/taxa " + linha.descricao +
               " não pode ser removido, pois foi adicionado automaticamente pelo sistema!";
    FImpostos.erase(FImpostos.begin() + AIndice);
    Renumerar();
    return {};
}

std::string TCadDAMPresenter::ValidarLinha(const std::string& ADescricaoReceita, const std::string& ATipo,
                                           const std::optional<TDecimal>& AValor) {
    if (ADescricaoReceita.empty())
        return "Informe o código da receita!";
    if (ATipo.empty())
        return "Informe o tipo do valor da receita!";
    if (!AValor)
        return "Informe o valor do imposto!";
    return {};
}

void TCadDAMPresenter::RecalcularImpostos(bool APodeRecalcular) {
    if (!APodeRecalcular)
        return;
    for (auto& linha : FImpostos) {
        if (linha.tipo_valor != "I")
            continue;
        const auto valor = Zuv::Dam::RecalcularIndice(linha.referencia, BaseCalculo);
        linha.base_calculo = valor.BaseCalculo;
        linha.valor = valor.Valor;
        linha.base_calculo_descricao = valor.BaseDescricao;
        linha.referencia_descricao = valor.ReferenciaDescricao;
    }
}

bool TCadDAMPresenter::ExigeBaseCalculo() const {
    if (FImpostos.empty())
        return true;
    for (const auto& linha : FImpostos)
        if (linha.tipo_valor == "I")
            return true;
    return false;
}

std::string TCadDAMPresenter::ValidarDados() const {
    return Recusa().Mensagem;
}

TCadDAMPresenter::RRecusa TCadDAMPresenter::Recusa() const {
    using C = TCampoRecusa;
    if (DataEmissao && DataVencimento && *DataVencimento < *DataEmissao)
        return {"A data de vencimento deve ser maior ou igual a data de emissão!", C::DataEmissao};
    if (DataEmissao && !(*DataEmissao > LimiteEmissao))
        return {"A data de emissão tem que ser maior que 01/01/2008!", C::DataEmissao};
    if (EditorAberto)
        return {"Imposto/Taxa ainda não salvo!", C::Aliquota};
    if (FImpostos.empty())
        return {"Informe ao menos um imposto/taxa para o DAM!", C::AdicionarImposto};
    return {};
}

void TCadDAMPresenter::CarregarImpostos(const TDam& ADam) {
    FImpostos.clear();
    for (int n = 1; n <= Zuv::Dam::QtdLinhasReceita; ++n) {
        const RLinhaReceita receitaLinha = Zuv::Dam::LinhaReceita(ADam, n);
        if (receitaLinha.Id.IsNull())
            continue;
        auto receita = FFontes.Receita(receitaLinha.Id.Value());
        if (!receita)
            continue;
        RLinhaImposto linha;
        linha.id_receita = receita->IdReceita();
        linha.codigo_receita = receita->Codigo().ValueOrDefault();
        linha.descricao = receita->Descricao();
        linha.tipo_valor = receitaLinha.TipoValor.ValueOrDefault();
        linha.referencia = receitaLinha.Referencia.ValueOrDefault();
        linha.base_calculo = receitaLinha.BaseCalculo.ValueOrDefault();
        linha.valor = receitaLinha.Valor.ValueOrDefault();
        Zuv::Dam::DescricoesGravadas(
            linha.tipo_valor == "I" || linha.tipo_valor == "U" ? linha.tipo_valor : std::string("V"),
            linha.base_calculo, linha.referencia, linha.base_calculo_descricao, linha.referencia_descricao);
        FImpostos.push_back(std::move(linha));
    }
    Renumerar();
}

void TCadDAMPresenter::PreencherCampos(const TDam& ADam) {
    DataEmissao = ADam.DataLancamento().HasValue() ? std::optional<TDateTime>(ADam.DataLancamento().Value())
                                                   : std::nullopt;
    DataVencimento = ADam.DataVencimento().HasValue()
                         ? std::optional<TDateTime>(ADam.DataVencimento().Value())
                         : std::nullopt;
    BaseCalculo = ADam.BaseCalculoValor();
    EditorAberto = false;
    CarregarImpostos(ADam);
}

void TCadDAMPresenter::PreencherObjeto(TDam& ADam, bool AInsercao, Vantrel::Persistence::IDAO<void>& ADAO) {
    if (DataEmissao)
        ADam.SetDataLancamento(*DataEmissao);
    if (DataVencimento) {
        ADam.SetDataVencimento(*DataVencimento);
        ADam.SetDataVencimentoOriginal(*DataVencimento);
    }
    if (AInsercao) {
        ADam.SetTipoDam(ADAO.Find(typeid(Zuv::Model::TDamTipo), TValue(5)).As<Zuv::Model::TDamTipo>());
        ADam.SetParcelaNum(0);
        ADam.SetParcelaQtd(1);
    }
    ADam.SetBaseCalculoValor(BaseCalculo);
    ADam.SetBaseCalculoAliquota(TDecimal(100));
    ADam.SetQtdImpressao(0);
    const TDecimal total = TransferirImpostos(ADam);
    const int idConvenio = Zuv::Dam::TFuncoesConvenio::id_convenio(ADam, ADAO);
    auto convenio =
        idConvenio == 0
            ? nullptr
            : ADAO.Find(typeid(Zuv::Model::TConvenio), TValue(idConvenio)).As<Zuv::Model::TConvenio>();
    ADam.SetConvenio(convenio);
    ADam.SetPix(convenio ? convenio->Pix() : std::string("N"));
    ADam.SetValorTotal(total);
    ADam.SetValorParcela(total);
    ADam.SetJuros(nullptr);
    ADam.SetMulta(nullptr);
    ADam.SetDesconto(nullptr);
    ADam.SetValorPago(nullptr);
    if (AInsercao) {
        ADam.SetQtdImpressao(0);
        ADam.SetStatus(std::string("L"));
        ADam.SetCancelamentoData(nullptr);
        ADam.SetCancelamentoMotivo(nullptr);
    }
}

TDecimal TCadDAMPresenter::TransferirImpostos(TDam& ADam) const {
    for (int n = 1; n <= Zuv::Dam::QtdLinhasReceita; ++n)
        Zuv::Dam::SetLinhaReceita(ADam, n, {});
    TDecimal total;
    for (std::size_t k = 0; k < FImpostos.size() && k < MaximoImpostos; ++k) {
        const auto& linha = FImpostos[k];
        Zuv::Dam::SetLinhaReceita(
            ADam, static_cast<int>(k) + 1,
            {linha.id_receita, linha.tipo_valor, linha.base_calculo, linha.referencia, linha.valor});
        total += linha.valor;
    }
    return total;
}

void TCadDAMPresenter::DepoisDeSalvar(TDam& ADam, bool AInsercao, Vantrel::Persistence::IDAO<void>& ADAO) {
    if (!AInsercao && ADam.QtdImpressao().ValueOrDefault(0) != 0)
        return;
    ADam.SetCodigoBarras(Zuv::Dam::TFuncoesCodigoBarra::CodigoBarra(ADam, ADAO));
    ADam.SetLinhaDigitavel(Zuv::Dam::TFuncoesCodigoBarra::LinhaDigitavel(ADam, "  ", ADAO));
    ADAO.Flush();
}

void TCadDAMPresenter::Duplicar(const TDam& ACopiar, TDateTime AHoje, int& AIdContribuinte,
                                std::string& AObservacao) {
    DataEmissao = AHoje.DatePart();
    const TDateTime vencimento = ACopiar.DataVencimento().ValueOrDefault();
    DataVencimento = vencimento < *DataEmissao ? *DataEmissao : vencimento;
    auto contribuinte = ACopiar.Contribuinte();
    AIdContribuinte = contribuinte ? contribuinte->IdContribuinte() : 0;
    AObservacao = ACopiar.Observacao().ValueOrDefault();
    BaseCalculo = ACopiar.BaseCalculoValor();
    FImpostos.clear();
    for (int n = 1; n <= Zuv::Dam::QtdLinhasReceita; ++n) {
        const RLinhaReceita linha = Zuv::Dam::LinhaReceita(ACopiar, n);
        if (linha.Id.HasValue())
            AdicionarImposto(linha.Id.Value(), linha.TipoValor.ValueOrDefault(),
                             linha.Referencia.ValueOrDefault());
    }
}

std::string TCadDAMPresenter::TituloVisualizacao(const std::string& AStatus) {
    if (AStatus == "C")
        return "Visualização de DAM   [DAM CANCELADO]";
    if (AStatus == "P")
        return "Visualização de DAM   [DAM JÁ PAGO]";
    if (AStatus == "L")
        return "Visualização de DAM   [DAM JÁ EMITIDO]";
    return {};
}

bool TCadDAMPresenter::Editavel(const TDam& ADam) {
    return ADam.Status().ValueOrDefault() == "L" && ADam.QtdImpressao().HasValue() &&
           ADam.QtdImpressao().Value() == 0;
}

} // namespace Zuv::Ui::Dam
