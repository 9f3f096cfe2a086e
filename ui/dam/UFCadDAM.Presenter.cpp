// The rules of the free-standing slip's register screen, free of widgets: lines, checks, fill and show.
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

// The limit itself is excluded: Recusa asks for a later date, so 01/01/2008 is refused and
// 02/01/2008 passes.
const TDateTime LimiteEmissao = Platform::Rtl::EncodeDate(2008, 1, 1);

} // namespace

TCadDAMPresenter::TCadDAMPresenter(TCadDAMFontes AFontes)
    : FLinhas(Zuv::Dam::RRevenuePolicy::DamAvulso(), std::move(AFontes)) {}

namespace {

// Turns a refusal into the convention of this class's string results: an empty text means
// accepted, any other is the message to show.
std::string MensagemDaRecusaDeLinha(const std::optional<Zuv::Dam::RLineRefusal>& ARecusa) {
    return ARecusa ? ARecusa->Mensagem : std::string();
}

} // namespace

// Hands the screen's current base and issue date to the lines. It must run before any call that
// calculates, or the lines would work with the values of an earlier call.
void TCadDAMPresenter::Ler() {
    FLinhas.Base = BaseCalculo;
    FLinhas.Data = DataEmissao;
}

TDecimal TCadDAMPresenter::TotalImpostos() const {
    return FLinhas.Total();
}

void TCadDAMPresenter::Novo(TDateTime AHoje) {
    // The time of day is dropped, so both dates are equal and pass the due-date check in Recusa.
    DataEmissao = AHoje.DatePart();
    DataVencimento = AHoje.DatePart();
    FLinhas.Limpar();
    EditorAberto = false;
}

std::string TCadDAMPresenter::AdicionarImposto(int id_receita, const std::string& tipo,
                                               const TDecimal& referencia) {
    Ler();
    return MensagemDaRecusaDeLinha(FLinhas.AdicionarImposto(id_receita, tipo, referencia));
}

std::string TCadDAMPresenter::PodeAdicionar() const {
    return MensagemDaRecusaDeLinha(FLinhas.PodeAdicionar());
}

std::string TCadDAMPresenter::PodeEditar(int AIndice) const {
    return MensagemDaRecusaDeLinha(FLinhas.PodeEditar(AIndice));
}

std::string TCadDAMPresenter::PerguntaRemover(int AIndice) const {
    return FLinhas.PerguntaRemover(AIndice);
}

std::string TCadDAMPresenter::Remover(int AIndice) {
    return MensagemDaRecusaDeLinha(FLinhas.Remover(AIndice));
}

// Checks the values still in the editor, before they become a line; FLinhas is neither read nor
// changed.
std::string TCadDAMPresenter::ValidarLinha(const std::string& ADescricaoReceita, const std::string& ATipo,
                                           const std::optional<TDecimal>& AValor) {
    return MensagemDaRecusaDeLinha(Zuv::Dam::TRevenueLines::ValidarEditor(ADescricaoReceita, ATipo, AValor));
}

void TCadDAMPresenter::RecalcularImpostos(bool APodeRecalcular) {
    Ler();
    // The permission stays set in FLinhas after this call, until the next recalculation replaces
    // it.
    FLinhas.PodeRecalcular = APodeRecalcular;
    FLinhas.RecalcularPercentuais();
}

// The base is required while there are no lines yet, and afterwards as long as at least one line
// has tipo_valor "I".
bool TCadDAMPresenter::ExigeBaseCalculo() const {
    if (FLinhas.Linhas().empty())
        return true;
    for (const auto& linha : FLinhas.Linhas())
        if (linha.tipo_valor == "I")
            return true;
    return false;
}

std::string TCadDAMPresenter::ValidarDados() const {
    return Recusa().Mensagem;
}

// The checks run in order and the first failure wins, giving both the message and the field
// concerned; an empty message means the data passed. A due date equal to the issue date is
// accepted, and a date check is skipped when a date it needs is absent.
TCadDAMPresenter::RRecusa TCadDAMPresenter::Recusa() const {
    using C = TCampoRecusa;
    if (DataEmissao && DataVencimento && *DataVencimento < *DataEmissao)
        return {"A data de vencimento deve ser maior ou igual a data de emissão!", C::DataEmissao};
    if (DataEmissao && !(*DataEmissao > LimiteEmissao))
        return {"A data de emissão tem que ser maior que 01/01/2008!", C::DataEmissao};
    if (EditorAberto)
        return {"Imposto/Taxa ainda não salvo!", C::Aliquota};
    if (FLinhas.Linhas().empty())
        return {"Informe ao menos um imposto/taxa para o DAM!", C::AdicionarImposto};
    return {};
}

void TCadDAMPresenter::CarregarImpostos(const TDam& ADam) {
    Zuv::Dam::CarregarLinhas(FLinhas, ADam);
}

void TCadDAMPresenter::PreencherCampos(const TDam& ADam) {
    // A null date on the slip becomes an absent one here, rather than a default date.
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
    // An absent date leaves the one already on the slip untouched.
    if (DataEmissao)
        ADam.SetDataLancamento(*DataEmissao);
    if (DataVencimento) {
        ADam.SetDataVencimento(*DataVencimento);
        ADam.SetDataVencimentoOriginal(*DataVencimento);
    }
    // Type and instalment numbers are set only on insertion, so editing keeps those the slip
    // already has.
    if (AInsercao) {
        ADam.SetTipoDam(ADAO.Find(typeid(Zuv::Model::TDamTipo), TValue(5)).As<Zuv::Model::TDamTipo>());
        ADam.SetParcelaNum(0);
        ADam.SetParcelaQtd(1);
    }
    ADam.SetBaseCalculoValor(BaseCalculo);
    ADam.SetBaseCalculoAliquota(TDecimal(100));
    ADam.SetQtdImpressao(0);
    // The lines go onto the slip before id_convenio is called, since that call receives the slip
    // itself. The returned total then fills both ValorTotal and ValorParcela.
    const TDecimal total = TransferirImpostos(ADam);
    const int idConvenio = Zuv::Dam::TFuncoesConvenio::id_convenio(ADam, ADAO);
    // An id of 0 stands for no agreement: nothing is looked up, the slip's reference is cleared
    // and Pix becomes "N".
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
        // Together with a print count of 0, status "L" is what Editavel requires, so a new slip
        // can still be edited.
        ADam.SetStatus(std::string("L"));
        ADam.SetCancelamentoData(nullptr);
        ADam.SetCancelamentoMotivo(nullptr);
    }
}

TDecimal TCadDAMPresenter::TransferirImpostos(TDam& ADam) const {
    return Zuv::Dam::GravarLinhas(FLinhas, ADam);
}

void TCadDAMPresenter::DepoisDeSalvar(TDam& ADam, bool AInsercao, Vantrel::Persistence::IDAO<void>& ADAO) {
    // An edited slip with a print count other than 0 keeps its codes. A null count is taken as 0,
    // and a new slip gets its codes whatever the count.
    if (!AInsercao && ADam.QtdImpressao().ValueOrDefault(0) != 0)
        return;
    ADam.SetCodigoBarras(Zuv::Dam::TFuncoesCodigoBarra::CodigoBarra(ADam, ADAO));
    ADam.SetLinhaDigitavel(Zuv::Dam::TFuncoesCodigoBarra::LinhaDigitavel(ADam, "  ", ADAO));
    // Both codes are set on the slip after it was saved, so they need this flush of their own.
    ADAO.Flush();
}

void TCadDAMPresenter::Duplicar(const TDam& ACopiar, TDateTime AHoje, int& AIdContribuinte,
                                std::string& AObservacao) {
    DataEmissao = AHoje.DatePart();
    const TDateTime vencimento = ACopiar.DataVencimento().ValueOrDefault();
    // The copy is not due before it is issued: copied on 15 March, a slip due on 10 March becomes
    // due on the 15th, while one due on the 20th keeps its date.
    DataVencimento = vencimento < *DataEmissao ? *DataEmissao : vencimento;
    auto contribuinte = ACopiar.Contribuinte();
    // 0 tells the caller that the copied slip has no taxpayer.
    AIdContribuinte = contribuinte ? contribuinte->IdContribuinte() : 0;
    AObservacao = ACopiar.Observacao().ValueOrDefault();
    // Set before the loop, as is DataEmissao, because AdicionarImposto passes both to the lines
    // through Ler.
    BaseCalculo = ACopiar.BaseCalculoValor();
    FLinhas.Limpar();
    // The slip's revenue slots are numbered from 1, and those without an id are skipped. Adding
    // through AdicionarImposto applies the new issue date to the lines instead of copying the old
    // amounts.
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
    // Any other status gives an empty title.
    return {};
}

// A null print count makes the slip not editable, unlike in DepoisDeSalvar, where null counts as
// 0.
bool TCadDAMPresenter::Editavel(const TDam& ADam) {
    return ADam.Status().ValueOrDefault() == "L" && ADam.QtdImpressao().HasValue() &&
           ADam.QtdImpressao().Value() == 0;
}

} // namespace Zuv::Ui::Dam
