// The rules of the IPTU parameters window, free of widgets: the exercise selector, load and clear, the
// general values and due dates, the factor item values, subtypes and location factors, the rate choice and
// the four rule tables, the formulas tab's working copy, the save chain, the deletion of an exercise and the
// new-exercise action. The window shows what the presenter holds and forwards every event to it.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>
#include "Vantrel.UI.CamposDaTela.h"
#include "Zuv.Ui.Iptu.Comum.h"

namespace Zuv::Model {
class TParametroIptu;
}

namespace Zuv::Ui::Iptu {

// The tabs in their order; the first seven but "Fator Gleba" follow the selected exercise.
inline const std::vector<std::string>& AbasParametros() {
    static const std::vector<std::string> abas{"Informações Gerais", "Informações Sobre a Edificação",
                                               "Subtipos",           "Fator de Localização",
                                               "Fator Gleba",        "Alíquotas IPTU",
                                               "Parcelamento",       "Fórmulas",
                                               "Relatório Prévio"};
    return abas;
}

// One panel of factor item editors ("ed_" + factor in lower case + "_" + item number).
struct RPainelFator {
    std::string Aba, Titulo, Fator;
    std::vector<std::string> Itens;
    int Casas = 2;
};
const std::vector<RPainelFator>& PaineisFatores();
std::string NomeEditorFator(const std::string& AFator, int AItem);

// The fields of the parameters window the presenter and the window speak of: the exercise selector, the
// general values, the due dates, the single rate, the factor of the rate bands and the value editors of the
// subtypes and location factors; then the factor item editors, one per item of PaineisFatores() in its order,
// from ItemFator on (CampoItemFator).
enum class TCampoParametro {
    DataExercicio,
    ExercicioEncerrado,
    DescontoCotaUnica,
    ValorM2Terreno,
    ValorMinimoIptu,
    VencimentoCotaUnica,
    AliquotaTcc,
    AliquotaTip,
    AliquotaTlp,
    Vencimento1aParcela,
    Vencimento2aParcela,
    Vencimento3aParcela,
    AliquotaUnica,
    FatorAliquota,
    ValorSubtipo,
    ValorFatorLocalizacao,
    ItemFator
};

// The control of a field: a line as typed; a line of a due date, checked on leaving it (SairDaData); a choice
// list.
enum class TControleParametro { Texto, Data, Lista };

using RCampoParametro = RCampoDaTela<TCampoParametro, TControleParametro>;
// The fields before the factor item editors.
inline constexpr std::size_t NumeroDeCamposFixosParametro =
    static_cast<std::size_t>(TCampoParametro::ItemFator);
// Every field, in the order of TCampoParametro, the factor item editors last.
std::span<const RCampoParametro> CamposParametros();
// The editor of a factor's item (1 on), Platform::Rtl::EArgumentException for an item of no panel.
TCampoParametro CampoItemFator(const std::string& AFator, int AItem);
// A field's control name, the field of a control's name (none for a name of no field): the window's own.
using Zuv::Ui::CampoDoNome;
using Zuv::Ui::NomeDoCampo;

} // namespace Zuv::Ui::Iptu

template <> struct Zuv::Ui::TCamposDaTela<Zuv::Ui::Iptu::TCampoParametro> {
    static std::span<const Iptu::RCampoParametro> Campos() { return Iptu::CamposParametros(); }
};

namespace Zuv::Ui::Iptu {

// The four rule tables edited through band dialogs.
enum class TTipoFaixa { Aliquota, Parcela, Previo, Gleba };

// The values of a band dialog: minimum, maximum and the third value (rate, installment count, land factor;
// none for the preview band).
struct RFaixa {
    TDecimal Minimo, Maximo, Terceiro;
};

// The band dialogs' checks: the first failing one's warning and the index of its editor (0 minimum, 1
// maximum, 2 third); nothing when every check passes.
struct RFalhaFaixa {
    std::string Mensagem;
    int Editor = 0;
};
std::optional<RFalhaFaixa> ValidarFaixa(TTipoFaixa ATipo, const std::string& AMinimo,
                                        const std::string& AMaximo, const std::string& ATerceiro);
// The dialogs' captions and labels, in editor order.
std::string TituloFaixa(TTipoFaixa ATipo);
std::vector<std::string> RotulosFaixa(TTipoFaixa ATipo);

// The new-exercise dialog's rules.
class TAbrirNovoExercicioPresenter {
public:
    // The exercises of the window's list ("dd.mm.yyyy", newest first), whether any exercise exists and today.
    void Mostrar(bool AExisteExercicio, const std::vector<std::string>& AExercicios, TDateTime AHoje);
    std::string Exercicio, Referencia; // the two date editors
    bool OpcoesVisiveis = false;
    int Altura = 270;
    bool copiar = false;
    int Escolhido = 0; // the list's entry picked
    std::vector<std::string> Lista;
    void EscolherCopiarOutro(bool AOutro) { copiar = AOutro; }
    // The first failing check's message ("Informe a data de exercício!", ...) and the editor to focus (0, 1);
    // ExisteDataExercicio answers whether the date is taken.
    std::optional<std::pair<std::string, int>>
    Validar(const std::function<bool(TDateTime)>& AExisteDataExercicio);
};

// What the new-exercise dialog gives on OK.
struct RNovoExercicio {
    TDateTime Exercicio, Referencia;
    std::optional<TDateTime> CopiarDe; // set when copying from the exercise picked in the list
};

class TParametrosImovelIPTUPresenter {
public:
    TParametrosImovelIPTUPresenter();
    ~TParametrosImovelIPTUPresenter();

    // The editors' texts by field.
    using TTextos = TValoresPorCampo<TCampoParametro, std::string>;

    // What the window does for the presenter: show a tab (none: the current one) and focus a field's control;
    // close itself.
    std::function<void(const std::string& AAba, TCampoParametro ACampo)> Focar;
    std::function<void()> Fechar;
    // The dialogs, each for one use: nothing on Cancel.
    std::function<std::optional<RFaixa>(TTipoFaixa, const std::optional<RFaixa>& AAtual)> DialogoFaixa;
    std::function<std::optional<RNovoExercicio>(TAbrirNovoExercicioPresenter&)> DialogoNovoExercicio;
    // The property search of a formula test: the chosen property's id, nothing when none was chosen.
    std::function<std::optional<int>()> EscolherImovel;
    // The parameters listing of an exercise.
    std::function<void(TDateTime)> ImprimirParametros;

    // Showing: the selector (first item) and its exercise.
    void Abrir();
    // The selector: one "dd.mm.yyyy" per exercise, newest first, or "<Nenhum registro>".
    const std::vector<std::string>& Exercicios() const { return FExercicios; }
    const std::string& TextoSelecionado() const { return FSelecionado; }
    void CarregarExercicios(const std::string& ASelecionar = {});
    // A selector change: load when an exercise is selected, else clear.
    void Selecionar(const std::string& ATexto);
    bool ExercicioSelecionado() const;
    std::optional<TDateTime> DataExercicio() const;
    // The seven tabs that follow the exercise.
    bool AbaHabilitada(const std::string& AAba) const;

    // The status-bar hint of a field while it has the focus (empty for a field without one).
    static std::string Dica(TCampoParametro ACampo);

    // The editors' texts (general values, due dates, factor items, the single rate).
    TTextos Campos;
    bool Habilitado(TCampoParametro ACampo) const;
    // Leaving a due-date editor: the weekend warning, focus back; true when the date is a weekday or blank.
    bool SairDaData(TCampoParametro ACampo);

    // Rate choice: "U", "V" or "F".
    const std::string& TipoAliquota() const { return FTipoAliquota; }
    void EscolherTipoAliquota(const std::string& ATipo);
    // The land factors of the combo: code and "Terreno: " + description.
    std::vector<std::pair<std::string, std::string>> FatoresTerreno() const;
    const std::string& FatorAliquota() const { return FFatorAliquota; }
    void EscolherFator(const std::string& AFator);
    // The chosen factor's items (ID_ITEM, DESCRICAO) and the current one.
    const std::vector<TLinha>& ItensFator() const { return FItensFator; }
    int ItemAtual() const { return FItemAtual; }
    void EscolherItem(int AIdItem);
    // The item id of the rate bands shown: -1 on page "V", the current item on page "F".
    int ItemFaixas() const;

    // The lists of the tabs for the exercise (empty without one).
    std::vector<TLinha> Faixas(TTipoFaixa ATipo) const;
    std::vector<TLinha> Subtipos() const;
    std::vector<TLinha> FatoresLocalizacao() const;

    // The rule tables: each change is stored at once, one transaction, after the permission and the
    // closed-year checks and the overlap check; the id of the row to move to after the reload (0 when nothing
    // was stored).
    int NovaFaixa(TTipoFaixa ATipo);
    int EditarFaixa(TTipoFaixa ATipo, int AId);
    bool ExcluirFaixa(TTipoFaixa ATipo, int AId);

    // Subtype and location-factor values of the exercise: a blank text deletes the value row.
    void SalvarSubtipo(const std::string& AFator, int ACodCombinacao, const std::string& AValor);
    bool ExcluirSubtipo(const std::string& AFator, int ACodCombinacao);
    void SalvarFatorLocalizacao(int AIdFator, const std::string& AValor);
    bool ExcluirFatorLocalizacao(int AIdFator);

    // "Salvar [F4]": the checks, then the exercise row, the rate choice and the factor item values in one
    // transaction; closes the window after "Configurações salvas!". False when a check stopped it.
    bool Salvar();
    void ExcluirExercicio();
    void Imprimir();
    void NovoExercicio();
    // The close question; true when the window may close.
    bool PodeFechar();
    bool Salvou() const { return FSalvou; }

    // The formulas tab.
    static const std::vector<std::string>& ListaFormulas();
    void SelecionarFormula(int AIndice);
    int FormulaSelecionada() const { return FFormulaIndice; }
    std::string ChaveFormula() const;
    const std::string& TextoFormula() const { return FTextoFormula; }
    const std::vector<std::string>& Variaveis() const { return FVariaveis; }
    std::string Especificacao(const std::string& AVariavel) const;
    void EditarFormula(const std::string& ATexto);
    std::string Formula(const std::string& AChave) const; // the working copy
    void RestaurarPadrao();
    void ValidarFormula();

private:
    struct TEstado;
    void Carregar();
    void Limpar();
    void CarregarDatasParcelas();
    void MostrarTipoAliquota();
    void VerificarEdicaoRegras();
    // The start of a change of a subtype's or a location factor's value: the exercise's date, none (after
    // "Escolha um exercício!") without one; the number typed in AValor (none for a blank text,
    // EBusinessException for text that is no number); then the edit checks.
    std::optional<TDateTime> IniciarAlteracaoValor(const std::string& ATexto,
                                                   std::optional<TDecimal>& AValor);
    void FocarCampo(const std::string& AAba, TCampoParametro ACampo) const;
    bool Falha(const std::string& AMensagem, const std::string& AAba, TCampoParametro ACampo);
    int ItemId(const std::string& AFator, int AItem) const;

    std::unique_ptr<TEstado> FEstado;
    std::vector<std::string> FExercicios;
    std::string FSelecionado;
    std::shared_ptr<Zuv::Model::TParametroIptu> FParametro;
    bool FCarregado = false;
    bool FSalvou = false;
    std::map<TCampoParametro, bool> FHabilitado;
    std::string FTipoAliquota = "U";
    std::string FFatorAliquota;
    std::vector<TLinha> FItensFator;
    int FItemAtual = 0;
    std::map<std::string, std::string> FFormulas;
    int FFormulaIndice = -1;
    std::string FTextoFormula;
    std::vector<std::string> FVariaveis;
    std::map<std::string, std::string> FEspecificacoes;
};

} // namespace Zuv::Ui::Iptu
