// The logic of the base register form, free of any widget: screen modes, the edit state and its transitions,
// the button mask, the save and delete transactions, the grid page's loads and positioning, the keyboard and
// the popup selection. The Qt form (Vantrel.UI.Base.Cadastro) implements ICadastroView and forwards its
// events here; a test drives the presenter with a view of its own, without a display.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>
#include "Platform.Orm.Mapping.h"
#include "Platform.Rtl.Variant.h"
#include "Vantrel.Persistence.Interfaces.h"
#include "Vantrel.UI.Base.Types.h"
#include "Vantrel.UI.Grid.Interfaces.h"

namespace Zuv::Ui {

using TObjectRef = Platform::Orm::TObjectRef;

// How a screen opened as a lookup's drop-down was left.
enum class TFormPopupCloseAction { pcaRegistroSelecionado, pcaModoCadastroSelecionado };
struct TFormPopupCloseActionSet {
    bool RegistroSelecionado = false;
    bool ModoCadastroSelecionado = false;
    bool Contains(TFormPopupCloseAction A) const {
        return A == TFormPopupCloseAction::pcaRegistroSelecionado ? RegistroSelecionado
                                                                  : ModoCadastroSelecionado;
    }
    bool Empty() const { return !RegistroSelecionado && !ModoCadastroSelecionado; }
};
// The binding of the lookup that opened the drop-down (the lookup button-edit manager defines it).
struct RParametrosButtonEdit;
using TOnFormPopupCloseEvent =
    std::function<void(const TObjectRef& AObjeto, TFormPopupCloseActionSet AActions,
                       const std::shared_ptr<RParametrosButtonEdit>& AParametros)>;

// Colours as 0xRRGGBB.
inline constexpr unsigned clRed = 0xFF0000;
inline constexpr unsigned clMaroon = 0x800000;
inline constexpr unsigned clGray = 0x808080;
inline constexpr unsigned clBtnShadow = 0xA0A0A0;
// The border of an edit control at rest and of a disabled one; the fill.
inline constexpr unsigned CorBordaPadrao = 0x8282FF;
inline constexpr unsigned CorBordaDesabilitada = 0xA3A3A3;
inline constexpr unsigned CorPreenchimento = 0xFFFFFF;

// The keys of the screen's keyboard.
enum class TKey {
    Other,
    Enter,
    Escape,
    Up,
    Down,
    Left,
    Right,
    Insert,
    Delete,
    F2,
    F3,
    F4,
    F6,
    F7,
    F8,
    F12,
    C
};
struct TShiftState {
    bool Shift = false, Alt = false, Ctrl = false;
    bool OnlyAlt() const { return Alt && !Ctrl && !Shift; }
    bool OnlyCtrl() const { return Ctrl && !Alt && !Shift; }
};

// What has the focus, as the keyboard needs to know it.
enum class TFocusKind { None, Grid, ButtonEdit, ComboBox, Memo, Other };

// The buttons' enabled states.
struct RBotoes {
    bool Novo = false, Editar = false, Cancelar = false, Deletar = false, Salvar = false, Sair = false;
};

// The key hints of the button bar.
struct RLegendas {
    bool NavegarAbas = false;
    bool Agrupamento = false;
    bool Detalhes = false;
    std::string DetalhesTexto = "[F7] Exibir Detalhes";
    bool BuscaRepeticao = false;
    std::string BuscaRepeticaoTexto = "[F3] Barra de Filtro";
    unsigned BuscaRepeticaoCor = clMaroon;
};

// What the presenter asks of the form.
class ICadastroView {
public:
    virtual ~ICadastroView() = default;

    // The screen's own part: controls into the entity and back, and the two save hooks.
    virtual void PreencherObjeto() = 0;
    virtual void PreencherCampos() = 0;
    virtual void AntesDeSalvar() {}
    virtual void DepoisDeSalvar() {}
    // The screen's own steps around the buttons: its checks before "Salvar" asks its question (false ends the
    // click) and before "Deletar" (false: nothing is deleted), and its settings after "Novo" and "Editar".
    virtual bool ValidarAntesDeSalvar() { return true; }
    virtual bool PodeDeletar() { return true; }
    virtual void DepoisDeNovo() {}
    virtual void DepoisDeEditar() {}

    // The edit controls of the edit page.
    virtual void LimparCampos() = 0;
    virtual void HabilitarCampos(bool AEnabled) = 0;
    virtual void MudarCorCamposObrigatorios(unsigned ACor) = 0;
    // Marks the failing required fields with ACor; false when one failed (the first is kept for
    // FocarInvalido).
    virtual bool ValidarCamposObrigatorios(unsigned ACor) = 0;
    virtual void FocarPrimeiroInvalido() = 0;
    // The caption of the first failing field of the last validation ("" when it has none).
    virtual std::string RotuloPrimeiroInvalido() const { return {}; }
    // A save the database refused, told with the field it names and the focus put there; false when the error
    // is no refusal of the row's values (it then goes on to the global handler).
    virtual bool ExplicarRecusaDoBanco(const std::exception& AErro) {
        (void)AErro;
        return false;
    }
    // Before a new row is written: a column the database requires that the entity leaves empty although the
    // screen has a field for it (a lookup holding a code that found no row), told as the database's refusal
    // would tell it; true when one was. Refused here, the save takes no key of the sequence.
    virtual bool ExplicarObrigatorioVazio() { return false; }
    // Focus to the next field (the first one when none has the focus), through the edit pages.
    virtual void FocarProximoControle() = 0;
    // Enter's move to the next field.
    virtual void AvancarCampo() = 0;
    // Focus to the save button; true when it took it.
    virtual bool FocarBotaoSalvar() = 0;
    // The focused control is the last of its edit page; LimparFoco leaves no control focused.
    virtual bool UltimoControleDaAba() const = 0;
    virtual void LimparFoco() = 0;
    virtual int PageCount() const = 0;
    virtual int ActivePage() const = 0;
    virtual void SetActivePage(int AIndex) = 0;
    // Whether the page's tab is shown: a screen hides a page that does not apply to its entity.
    virtual bool PageVisible(int AIndex) const {
        (void)AIndex;
        return true;
    }

    // Panels: the grid panel and the button bar make the container above the edit page.
    virtual void ShowGridPanel(bool AShow) = 0;
    virtual bool GridPanelShown() const = 0;
    virtual void ShowButtonBar(bool AShow) = 0;
    virtual bool ButtonBarShown() const = 0;
    virtual void ShowEditPage(bool AShow) = 0;
    virtual bool EditPageShown() const = 0;
    virtual void ShowPopupBar(bool AShow) = 0;
    virtual bool PopupBarShown() const = 0;
    virtual void ShowContainer(bool AShow) = 0;
    virtual bool ContainerShown() const = 0;
    // The edit page fills the form (true) or sits below the grid at its design height (false).
    virtual void SetEditPageFills(bool AFills) = 0;
    // The buttons' visibility (from the modes) and enabled states.
    virtual void SetBotoesVisiveis(const RBotoes& AVisible, bool AImprimir) = 0;
    virtual void SetBotoes(const RBotoes& AEnabled) = 0;
    virtual RBotoes Botoes() const = 0;

    virtual void SetCaption(const std::string& ACaption) = 0;
    virtual void SetIconIndex(int AIndex) = 0;
    virtual void SetLegendas(const RLegendas& ALegendas) = 0;
    // Closes the form, with the OK result when asked.
    virtual void Fechar(bool AOk) = 0;
    virtual std::string NomeClasse() const = 0;

    // Keyboard context.
    virtual TFocusKind FocusKind() const = 0;
    // The focused button editor has a button handler (a lookup).
    virtual bool FocusedButtonEditHasHandler() const = 0;
    virtual void ClearFocusedButtonEdit() = 0;
    virtual void PressFocusedButtonEdit() = 0;
    virtual void DropDownFocusedCombo() = 0;
    virtual bool HasMaximize() const = 0;
    virtual void ToggleMaximized() = 0;
    // The audit-log viewer, modally, filtered by table and key (either may be empty).
    virtual void AbrirAuditoria(const std::string& ATabela, const std::string& AChave) = 0;
};

class TCadastroPresenter {
public:
    using TVerificarPermissao = std::function<void(const std::string& AChave)>;

    // The grid belongs to the form; null manager means the process's GridManager().
    TCadastroPresenter(ICadastroView& AView, IGridView& AGrid, IGridManager* AGridManager = nullptr);

    // Properties that the opener sets between creation and show.
    const std::shared_ptr<Vantrel::Persistence::IDAO<>>& DAO() const { return FDAO; }
    void SetDAO(std::shared_ptr<Vantrel::Persistence::IDAO<>> ADAO) { FDAO = std::move(ADAO); }
    const TObjectRef& Objeto() const { return FObjeto; }
    // A non-null entity also sets Clazz; null drops the current entity.
    void SetObjeto(TObjectRef AObjeto);
    std::optional<std::type_index> Clazz() const { return FClazz; }
    void SetClazz(std::type_index AClazz) { FClazz = AClazz; }
    // A non-empty title becomes the caption and fixes it; an empty one is ignored.
    void SetTitulo(const std::string& ATitulo);
    const std::string& Titulo() const { return FTitulo; }
    // The design caption (before any title is given).
    void SetDesignCaption(const std::string& ACaption) { FTitulo = ACaption; }
    void SetPodeAlterarIcone(bool A) { FPodeAlterarIcone = A; }
    TModo Modo() const { return FModo; }
    void SetModo(TModo AModo) { FModo = AModo; }
    const std::string& PermissaoRadical() const { return FPermissaoRadical; }
    void SetPermissaoRadical(std::string A) { FPermissaoRadical = std::move(A); }
    void SetLocateField(std::string A) { FLocateField = std::move(A); }
    void SetLocateValue(Platform::Rtl::TValue A) { FLocateValue = std::move(A); }
    void AddOrder(const std::string& AColumn, TOrderDirection ADirection);
    // A fixed SQL condition of every grid load (screen code, never user input).
    std::string SENTENCA_WHERE;
    bool Escolheu = false;
    bool PermitirMudarAba = true;
    // The column focused in a drop-down: the mapped column of the lookup's description property.
    void SetPopupFocusedColumn(std::string AColumn) { FPopupFocusedColumn = std::move(AColumn); }
    void SetOnFormPopupCloseEvent(TOnFormPopupCloseEvent AEvent,
                                  std::shared_ptr<RParametrosButtonEdit> AParams);
    TFormPopupCloseActionSet FormPopupCloseActions() const { return FFormPopupCloseActions; }

    TState State() const { return FState; }
    bool ModoRepeticao() const { return FModoRepeticao; }
    bool PanelCadastroVisivel() const { return FPanelCadastroVisivel; }
    const RLegendas& Legendas() const { return FLegendas; }
    // The permission check; by default the global access control's.
    void SetVerificarPermissao(TVerificarPermissao A) { FVerificarPermissao = std::move(A); }
    // The process-wide flag: the current edit began with Novo.
    static bool IniciouComNovo();

    // The form's events.
    void FormCreate();
    void InternalShow();
    // Whether the form may close now (the close question; a drop-down never closes, its callback runs).
    bool FormClose();
    // True when the key was taken.
    bool FormKeyDown(TKey AKey, TShiftState AShift);
    bool FormKeyPress(TKey AKey);
    void BtNovo();
    void BtEditar();
    void BtCancelar();
    void BtSalvar();
    void BtDeletar();
    void BtSair();
    void BtImprimir();
    void BtModoCadastro();
    // A double click (or Enter) on the grid.
    void GridDblClick();
    void GridCellClick();
    // The user asks for another edit page: true when it may change.
    bool PageControlChanging();
    // The "Auditoria" link.
    void StatusLogClick();
    // The table and key that the audit link opens (Part of StatusLogClick, kept apart for the tests).
    std::pair<std::string, std::string> AuditoriaArgs() const;

    // The virtual operations. The grid's registration ends with the presenter, so that the grid manager keeps
    // no callback into a form that is gone.
    virtual ~TCadastroPresenter();
    virtual void Salvar();
    virtual void Deletar();

    void HabilitarBotoes(bool ANovo, bool AEditar, bool ACancelar, bool ADeletar, bool ASalvar);
    void CarregarDados();
    TObjectRef CarregarObjetoSelecionado();
    void ExibirRegistroSelecionado();
    void AtualizarGrid();
    void AlternarPanelsExibicao();
    void AtualizarLegendas();
    void AtualizarTitulo();

private:
    // "Novo": true keeps a new entity the opener gave (the screen opened to insert).
    void Novo(bool AObjetoDoChamador);
    const Platform::Orm::TClassMap& ClassMap() const;
    std::string IdColumnText() const;
    Platform::Rtl::TValue IdValueOf(const TObjectRef& AObjeto) const;
    TObjectRef FindSelected();
    void Verificar(const char* ASufixo);
    void RestaurarPainelCadastro();
    // The shown page before (ADirecao -1) or after (+1) the active one, round from the ends; -1 with fewer
    // than two shown pages.
    int PaginaVizinha(int ADirecao) const;
    bool Has(TStateOfVisualComponents A) const { return FModo.Contains(A); }
    void SetState(TState AState) { FState = AState; }

    ICadastroView& FView;
    IGridView& FGrid;
    IGridManager& FGridManager;
    std::shared_ptr<Vantrel::Persistence::IDAO<>> FDAO;
    TObjectRef FObjeto;
    std::optional<std::type_index> FClazz;
    std::string FTitulo;
    bool FPodeAlterarTitulo = true;
    bool FPodeAlterarIcone = true;
    TModo FModo;
    std::string FPermissaoRadical;
    std::string FLocateField;
    Platform::Rtl::TValue FLocateValue;
    std::vector<ROrderInfo> FOrderBy;
    TState FState = TState::browse;
    bool FModoRepeticao = false;
    bool FPanelCadastroVisivel = false;
    RLegendas FLegendas;
    std::string FPopupFocusedColumn;
    TOnFormPopupCloseEvent FOnFormPopupCloseEvent;
    std::shared_ptr<RParametrosButtonEdit> FParametrosButtonEdit;
    TFormPopupCloseActionSet FFormPopupCloseActions;
    TVerificarPermissao FVerificarPermissao;
};

} // namespace Zuv::Ui
