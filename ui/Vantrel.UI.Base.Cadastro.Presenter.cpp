// The logic of the base register form, free of any widget: modes, states, buttons, save and delete, grid.
#include "Vantrel.UI.Base.Cadastro.Presenter.h"
#include "Platform.Orm.Exceptions.h"
#include "Platform.Orm.Manager.h"
#include "UExcecoesManager.h"
#include "Vantrel.Exceptions.h"
#include "Platform.Rtl.Exceptions.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.Utils.Dialog.h"
#include "uGlobalConfig.h"
#include "uShellInterfaces.h"

namespace Zuv::Ui {

using E = TStateOfVisualComponents;
using Platform::Rtl::TValue;
using Vantrel::Core::TDialogButton;
using Vantrel::Core::TDialogUtils;
using Vantrel::Core::TMsgDlgType;

namespace {

// One flag for every register screen of the process (main thread only).
bool GIniciouComNovo = false;

const char* const TituloConfirmacao = "Confirmação";

// A save the screen refused, and told, before anything was written.
struct ERecusadoAntesDoBanco : std::exception {
    const char* what() const noexcept override { return "Registro recusado antes da gravação."; }
};

// Saving passes yes as the default answer; cancelling, deleting and closing pass no, the answer
// that loses nothing.
bool Perguntar(const std::string& AMensagem, TDialogButton ADefault) {
    return TDialogUtils::Confirmation(TituloConfirmacao, AMensagem, ADefault);
}

// Gives at least one part, which FindSelected relies on when it takes the front: "A|B" gives "A"
// and "B", "A" gives "A", and an empty text gives one empty part.
std::vector<std::string> Split(const std::string& AText, char ASep) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (true) {
        const auto pos = AText.find(ASep, start);
        // Without a further separator pos is npos, and the oversized length makes substr take the
        // rest of the text.
        parts.push_back(AText.substr(start, pos - start));
        if (pos == std::string::npos)
            return parts;
        start = pos + 1;
    }
}

} // namespace

// The view and the grid are held by reference and must outlive the presenter. FormCreate comes
// first and attaches the grid, then InternalShow arranges the screen for its mode and loads it.
// From there the buttons, keys and grid events move FState between browse, insert and edit, with
// FObjeto as the entity shown, entered or saved. Without a grid manager of its own the presenter
// uses the one GridManager() returns.
TCadastroPresenter::TCadastroPresenter(ICadastroView& AView, IGridView& AGrid, IGridManager* AGridManager)
    : FView(AView), FGrid(AGrid), FGridManager(AGridManager ? *AGridManager : GridManager()) {
    FVerificarPermissao = [](const std::string& AChave) {
        Zuv::App::GlobalAccessControl()->VerificarPermissao(AChave);
    };
}

// The callback registered in FormCreate captures this presenter, so it has to be withdrawn while
// the grid is still alive. Exceptions are swallowed because one leaving a destructor would end the
// program.
TCadastroPresenter::~TCadastroPresenter() {
    try {
        if (FGridManager.IsRegistered(FGrid))
            FGridManager.UnRegisterView(FGrid);
    } catch (...) {
    }
}

bool TCadastroPresenter::IniciouComNovo() {
    return GIniciouComNovo;
}

// An unassigned object clears FObjeto but leaves FClazz, so the screen still knows which entity it
// works with.
void TCadastroPresenter::SetObjeto(TObjectRef AObjeto) {
    FObjeto = std::move(AObjeto);
    if (FObjeto.Assigned())
        FClazz = FObjeto.Class;
}

// A title given here is final: AtualizarTitulo no longer adds "(Editando)" or "(Inserindo)" to it.
// An empty one changes nothing.
void TCadastroPresenter::SetTitulo(const std::string& ATitulo) {
    if (ATitulo.empty())
        return;
    FTitulo = ATitulo;
    FPodeAlterarTitulo = false;
    FView.SetCaption(ATitulo);
}

void TCadastroPresenter::AddOrder(const std::string& AColumn, TOrderDirection ADirection) {
    FOrderBy.push_back({AColumn, ADirection});
}

void TCadastroPresenter::SetOnFormPopupCloseEvent(TOnFormPopupCloseEvent AEvent,
                                                  std::shared_ptr<RParametrosButtonEdit> AParams) {
    FOnFormPopupCloseEvent = std::move(AEvent);
    FParametrosButtonEdit = std::move(AParams);
}

// Needs both the class and the data access; InternalShow creates the latter when none was given.
const Platform::Orm::TClassMap& TCadastroPresenter::ClassMap() const {
    if (!FClazz)
        throw Platform::Rtl::Exception("FClazz nulo em " + FView.NomeClasse());
    return FDAO->Manager().Explorer()->GetClassMap(*FClazz);
}

// The identifier column of Clazz; a composite identifier lists its columns separated by "|".
std::string TCadastroPresenter::IdColumnText() const {
    std::string text;
    for (const auto* column : ClassMap().IdColumns())
        text += (text.empty() ? "" : "|") + column->ColumnName;
    return text;
}

// Uses the object's own class rather than FClazz. Of a composite identifier only the first value
// is returned, so callers that need the whole key ask the map for GetIdValues; without values the
// result is an empty TValue.
TValue TCadastroPresenter::IdValueOf(const TObjectRef& AObjeto) const {
    const auto& map = FDAO->Manager().Explorer()->GetClassMap(AObjeto.Class);
    const auto values = map.GetIdValues(AObjeto.Instance.get());
    return values.empty() ? TValue() : values.front();
}

// An empty root turns the check off. Otherwise the suffix is appended, so a root "CLIENTE" with
// "_INS" asks for "CLIENTE_INS". Nothing is returned: only an exception from the check can stop
// the caller.
void TCadastroPresenter::Verificar(const char* ASufixo) {
    if (!FPermissaoRadical.empty())
        FVerificarPermissao(FPermissaoRadical + ASufixo);
}

void TCadastroPresenter::FormCreate() {
    FFormPopupCloseActions = {};
    PermitirMudarAba = true;
    GIniciouComNovo = true;
    FGrid.Close();
    HabilitarBotoes(true, true, false, true, false);
    FView.LimparCampos();
    FModoRepeticao = false;
    FView.SetActivePage(0);
    Escolheu = false;
    // Each move to another row shows its record; AtualizarGrid takes this hook off while it
    // reopens the grid.
    FGrid.SetAfterScroll([this] { ExibirRegistroSelecionado(); });
    FGridManager.RegisterView(FGrid, [this] { CarregarDados(); });
}

// Turns the flags of FModo into panels, buttons and a first action. Without a mode it does
// nothing, so the mode, the class, the filter and the order must be set before the screen is
// shown.
void TCadastroPresenter::InternalShow() {
    if (FModo.Empty())
        return;
    if (!FDAO)
        FDAO = std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true);
    // The query becomes a subquery so that a condition can follow whatever clauses it has; a
    // semicolon inside the parentheses would end the statement early. "SELECT ID FROM CLI WHERE
    // ATIVO = 1;" with the condition "ID > 5" becomes "SELECT * FROM (SELECT ID FROM CLI WHERE
    // ATIVO = 1) WHERE ID > 5".
    std::string text = FGrid.QueryText();
    std::erase(text, ';');
    text = "SELECT * FROM (" + text + ")";
    FGrid.SetQueryText(text);
    if (!SENTENCA_WHERE.empty()) {
        text += " WHERE " + SENTENCA_WHERE;
        FGrid.SetQueryText(text);
        // CarregarDados opens the grid with the text the manager returns, so the manager has to be
        // given the filtered text as well.
        FGridManager.SetSQL(FGrid, text);
    }
    if (!FOrderBy.empty())
        FGridManager.AddOrder(FGrid, FOrderBy);
    FGrid.SetGroupByBoxVisible(false);
    FGrid.SetFilterRowVisible(false);
    // Has to come before the panels are arranged: with its first argument true it shows the grid
    // panel whatever the mode says, and the lines below then set it by the mode.
    HabilitarBotoes(true, false, false, false, false);

    FPanelCadastroVisivel = Has(E::pnlCadastro);
    FView.ShowGridPanel(Has(E::pnlGrid));
    FView.ShowButtonBar(Has(E::pnlBotoes));
    FView.ShowEditPage(Has(E::pnlCadastro));
    FView.ShowPopupBar(Has(E::pnlPopup));
    RBotoes visible;
    visible.Novo = Has(E::btnNovoVisible);
    visible.Editar = Has(E::btnEditarVisible);
    visible.Cancelar = Has(E::btnCancelarVisible);
    visible.Deletar = Has(E::btnDeletarVisible);
    visible.Salvar = Has(E::btnSalvarVisible);
    visible.Sair = true;
    FView.SetBotoesVisiveis(visible, false);
    RBotoes enabled;
    // A button is enabled only where the mode also shows it.
    enabled.Novo = Has(E::btnNovoVisible) && Has(E::btnNovoEnabled);
    enabled.Editar = Has(E::btnEditarVisible) && Has(E::btnEditarEnabled);
    enabled.Cancelar = Has(E::btnCancelarVisible) && Has(E::btnCancelarEnabled);
    enabled.Deletar = Has(E::btnDeletarVisible) && Has(E::btnDeletarEnabled);
    enabled.Salvar = Has(E::btnSalvarVisible) && Has(E::btnSalvarEnabled);
    // The mode has no flag for this button, so it keeps the state the view already holds.
    enabled.Sair = FView.Botoes().Sair;
    FView.SetBotoes(enabled);

    // The rows are loaded after the panels are set, because ExibirRegistroSelecionado reads the
    // record only while the edit page is shown.
    if (Has(E::modoCadastro) || Has(E::modoBusca) || Has(E::modoSomenteBusca)) {
        CarregarDados();
        FGrid.SetFocus();
    } else if (Has(E::modoPopup)) {
        // Set again once the rows are there: a grid without rows has no current cell to keep the column in.
        if (!FPopupFocusedColumn.empty())
            FGrid.SetFocusedColumn(FPopupFocusedColumn);
        CarregarDados();
        if (!FPopupFocusedColumn.empty())
            FGrid.SetFocusedColumn(FPopupFocusedColumn);
        FGrid.SetFocus();
    } else if (Has(E::modoInsercao) || Has(E::modoEdicao)) {
        if (FView.ButtonBarShown() && !FView.GridPanelShown()) {
            FView.ShowGridPanel(false);
            FView.SetEditPageFills(true);
        }
        // BtEditar does not load the entity in this mode, so the fields are filled here from the
        // one the opener gave.
        if (Has(E::modoEdicao))
            FView.PreencherCampos();
        if (Has(E::modoInsercao))
            Novo(true);
        else
            BtEditar();
        FView.FocarProximoControle();
    } else if (Has(E::modoVisualizacao)) {
        // Viewing also goes through BtEditar, which leaves the opener's entity and the fields
        // filled here as they are and does not mark the required ones.
        FView.ShowContainer(false);
        FView.ShowEditPage(true);
        FView.SetEditPageFills(true);
        FView.PreencherCampos();
        BtEditar();
    }
    // With neither grid nor button bar there is only the edit page left to show, so it takes the
    // whole form.
    if (!FView.GridPanelShown() && !FView.ButtonBarShown()) {
        FView.ShowContainer(false);
        FView.SetEditPageFills(true);
    }
    // Comes after the load, since the row is looked for among those in the grid. An empty field
    // name or a null value means no row was asked for.
    if ((Has(E::modoCadastro) || Has(E::modoBusca) || Has(E::modoSomenteBusca) || Has(E::modoPopup)) &&
        !FLocateField.empty() && !FLocateValue.IsNull())
        FGrid.Locate(FLocateField, FLocateValue);
    AtualizarLegendas();
}

// Also the callback given to the grid manager, so a reload ends with the current record shown and
// the buttons matching the row count. With no rows only the new and exit buttons can be enabled.
void TCadastroPresenter::CarregarDados() {
    if (!FClazz)
        throw Platform::Rtl::Exception("FClazz nulo em " + FView.NomeClasse());
    FGrid.Open(FGridManager.getSQL(FGrid));
    ExibirRegistroSelecionado();
    const int n = FGrid.RecordCount();
    HabilitarBotoes(true, n > 0, false, n > 0, false);
}

// Finds the entity behind the current row by its key, so the grid's query must return the
// identifier columns. A closed or empty grid, or a null single key, gives an unassigned reference.
TObjectRef TCadastroPresenter::FindSelected() {
    if (!FGrid.Active() || FGrid.RecordCount() == 0)
        return {};
    const auto& map = ClassMap();
    const auto columns = Split(IdColumnText(), '|');
    auto& manager = FDAO->Manager();
    if (columns.size() > 1) {
        // The values follow the order of the identifier columns, which is the order IdColumnText
        // joined them in.
        std::vector<TValue> id;
        for (const auto& c : columns)
            id.push_back(FGrid.FieldValue(c));
        return manager.Find(map.Class, id);
    }
    const TValue id = FGrid.FieldValue(columns.front());
    if (id.IsNull())
        return {};
    return manager.Find(map.Class, id);
}

// Replaces FObjeto even when nothing is found. The refresh reads the row again, so the screen
// shows what the database holds and not values left in the entity by a refused save.
TObjectRef TCadastroPresenter::CarregarObjetoSelecionado() {
    FObjeto = FindSelected();
    if (FObjeto.Assigned())
        FDAO->Refresh(FObjeto);
    return FObjeto;
}

// With the edit page hidden nothing is read and FObjeto may belong to another row; for that reason
// BtEditar, BtDeletar and GridDblClick fetch the selected entity themselves.
void TCadastroPresenter::ExibirRegistroSelecionado() {
    if (FGrid.Active() && FGrid.RecordCount() > 0 && FView.EditPageShown()) {
        CarregarObjetoSelecionado();
        FView.PreencherCampos();
    }
}

// Reads the rows again and returns to the row of FObjeto.
void TCadastroPresenter::AtualizarGrid() {
    // With the hook in place, the move to the first row on reopening would load that row into
    // FObjeto, and the key to return to would be lost.
    auto afterScroll = FGrid.AfterScroll();
    FGrid.SetAfterScroll(nullptr);
    FGrid.Reopen();
    try {
        if (FObjeto.Assigned()) {
            const auto& map = FDAO->Manager().Explorer()->GetClassMap(FObjeto.Class);
            // The search takes one column and one value, so with a composite identifier the grid
            // stays where reopening left it.
            if (!map.HasCompositeId())
                FGrid.Locate(map.IdColumns().front()->ColumnName, IdValueOf(FObjeto));
        }
    } catch (const std::exception&) {
        // The grid stays on its first row.
    }
    FGrid.SetAfterScroll(std::move(afterScroll));
}

// Novo and BtEditar open the edit page even when the user had hidden it; this puts back the choice
// kept in FPanelCadastroVisivel.
void TCadastroPresenter::RestaurarPainelCadastro() {
    FView.ShowEditPage(FPanelCadastroVisivel);
}

// Two arguments carry more than their button. ANovo stands for browsing: it enables the exit
// button and the grid and shows the grid panel. ACancelar stands for editing: it opens the fields
// for input. The call (false, false, true, false, true) therefore locks the grid, frees the fields
// and leaves at most cancel and save enabled, since the mode can still withhold a button.
void TCadastroPresenter::HabilitarBotoes(bool ANovo, bool AEditar, bool ACancelar, bool ADeletar,
                                         bool ASalvar) {
    RBotoes b;
    b.Novo = ANovo && Has(E::btnNovoEnabled) && Has(E::btnNovoVisible);
    b.Editar = AEditar && Has(E::btnEditarEnabled) && Has(E::btnEditarVisible);
    b.Cancelar = ACancelar && Has(E::btnCancelarEnabled) && Has(E::btnCancelarVisible);
    b.Deletar = ADeletar && Has(E::btnDeletarEnabled) && Has(E::btnDeletarVisible);
    b.Salvar = ASalvar && Has(E::btnSalvarEnabled) && Has(E::btnSalvarVisible);
    b.Sair = ANovo;
    FView.SetBotoes(b);
    FView.HabilitarCampos(ACancelar);
    FGrid.SetEnabled(ANovo);
    if (ANovo) {
        FView.ShowGridPanel(true);
        // While browsing the edit page shares the form with the grid. While editing, the grid
        // gives up its room only if the details were hidden before; otherwise both stay in view.
        FView.SetEditPageFills(false);
    } else if (!FPanelCadastroVisivel) {
        FView.ShowGridPanel(false);
        FView.SetEditPageFills(true);
    }
    AtualizarLegendas();
    AtualizarTitulo();
}

void TCadastroPresenter::AtualizarLegendas() {
    RLegendas l;
    l.NavegarAbas = FView.PageCount() > 1;
    // The text of F7 is the one part carried over from the former captions: AlternarPanelsExibicao
    // sets it in FLegendas and then calls this method.
    l.DetalhesTexto = FLegendas.DetalhesTexto;
    switch (FState) {
    case TState::browse:
        l.Detalhes = l.Agrupamento = l.BuscaRepeticao = true;
        l.BuscaRepeticaoTexto = "[F3] Barra de Filtro";
        l.BuscaRepeticaoCor = clMaroon;
        break;
    case TState::insert:
        l.BuscaRepeticao = true;
        l.BuscaRepeticaoTexto = "[F3] Modo Repetição";
        // In insert state the colour tells whether repetition is on: maroon when on, gray when
        // off.
        l.BuscaRepeticaoCor = FModoRepeticao ? clMaroon : clGray;
        break;
    case TState::edit:
        break;
    }
    FLegendas = l;
    FView.SetLegendas(l);
}

// Reads FState and is reached through HabilitarBotoes, so a caller changes the state first and the
// buttons afterwards; the other way round the caption and icon would show the former state.
void TCadastroPresenter::AtualizarTitulo() {
    if (FPodeAlterarTitulo) {
        switch (FState) {
        case TState::edit:
            FView.SetCaption(FTitulo + " (Editando)");
            break;
        case TState::insert:
            FView.SetCaption(FTitulo + " (Inserindo)");
            break;
        case TState::browse:
            FView.SetCaption(FTitulo);
            break;
        }
    }
    if (FPodeAlterarIcone)
        FView.SetIconIndex(FState == TState::edit ? 3 : FState == TState::insert ? 2 : 1);
}

// A new row started from the screen never keeps the present entity, which may be the one selected
// in the grid.
void TCadastroPresenter::BtNovo() {
    Novo(false);
}

// Starts an insert. The permission is checked before anything changes, so a refusal leaves the
// screen as it was.
void TCadastroPresenter::Novo(bool AObjetoDoChamador) {
    Verificar("_INS");
    GIniciouComNovo = true;
    const auto& map = ClassMap();
    // A screen opened to insert keeps the new entity its opener gave it (not yet in the data access), so that
    // the opener finds the saved row's key in it once the screen has closed; any other new row starts afresh.
    const bool manter = AObjetoDoChamador && FObjeto.Assigned() && FObjeto.Class == map.Class &&
                        !(FDAO && FDAO->Manager().IsAttached(FObjeto));
    if (FObjeto.Assigned() && !manter) {
        // An entity still attached could have its changes written by the next flush, so it is
        // detached before it is let go.
        if (FDAO && FDAO->Manager().IsAttached(FObjeto))
            FDAO->Manager().Evict(FObjeto);
        FObjeto = {};
    }
    if (!manter)
        FObjeto = TObjectRef{map.Create(), map.Class};
    FView.SetActivePage(0);
    SetState(TState::insert);
    FView.ShowEditPage(true);
    HabilitarBotoes(false, false, true, false, true);
    FView.LimparCampos();
    FView.MudarCorCamposObrigatorios(clRed);
    FView.FocarProximoControle();
    // The hook comes last: values a screen proposes for a new row would be lost if the fields were
    // cleared after it.
    FView.DepoisDeNovo();
}

void TCadastroPresenter::BtEditar() {
    Verificar("_EDI");
    // Tells BtSalvar that this save ends an edit, so repetition does not open a new row after it.
    GIniciouComNovo = false;
    if (Has(E::modoEdicao))
        SetState(TState::edit);
    else if (Has(E::modoInsercao))
        SetState(TState::insert);
    else
        SetState(TState::edit);
    // In these two modes the entity came from the opener and InternalShow has already filled the
    // fields. Otherwise the selected row is read again, as it may have changed since the grid was
    // loaded.
    if (!Has(E::modoEdicao) && !Has(E::modoVisualizacao)) {
        CarregarObjetoSelecionado();
        FView.PreencherCampos();
    }
    FView.ShowEditPage(true);
    if (FView.GridPanelShown())
        FGrid.Reposition();
    HabilitarBotoes(false, false, true, false, true);
    // The required fields are marked while an entity is edited as while a new one is entered: a save refused
    // for one of them (on another page) is no surprise.
    if (!Has(E::modoVisualizacao))
        FView.MudarCorCamposObrigatorios(clRed);
    FView.FocarProximoControle();
    FView.DepoisDeEditar();
}

// Runs from the screen's own check through the question and the required fields to the write, and
// each refusal returns with the state still insert or edit so that the user can correct and save
// again.
void TCadastroPresenter::BtSalvar() {
    if (!FView.ValidarAntesDeSalvar())
        return;
    FView.FocarBotaoSalvar();
    if (!Perguntar("Salvar os Dados?", TDialogButton::bYes))
        return;
    if (!FView.ValidarCamposObrigatorios(clRed)) {
        // The label may be empty, and then the message names no field.
        const std::string campo = FView.RotuloPrimeiroInvalido();
        TDialogUtils::ShowMessage(campo.empty() ? std::string("Preencha todos os campos obrigatórios!")
                                                : "Preencha todos os campos obrigatórios!\rO campo \"" +
                                                      campo + "\" não foi preenchido.",
                                  TMsgDlgType::mtInformation);
        FView.FocarPrimeiroInvalido();
        return;
    }
    // The entity is filled only after the required fields have passed, so a refusal up to here
    // leaves it untouched.
    FView.PreencherObjeto();
    if (FState == TState::insert && FObjeto.Assigned()) {
        const auto& map = FDAO->Manager().Explorer()->GetClassMap(FObjeto.Class);
        // Only a new entity that already has a key is looked up; one whose key is still to be
        // assigned has nothing to compare.
        if (map.HasIdValue(FObjeto.Instance.get())) {
            const TValue id = IdValueOf(FObjeto);
            const auto existing =
                FDAO->Manager().Find(FObjeto.Class, map.GetIdValues(FObjeto.Instance.get()));
            // The manager may hand back the very entity being saved, which is no duplicate; only a
            // different instance with the same key stops the save. The lookup uses the whole key,
            // while the message shows its first value.
            if (existing.Assigned() && existing.Instance != FObjeto.Instance) {
                TDialogUtils::ShowMessage("Não foi possível salvar, pois o registro com Id (" +
                                              id.AsString() + ")\rjá existe no banco de dados.",
                                          TMsgDlgType::mtWarning);
                FView.AvancarCampo();
                return;
            }
        }
    }
    try {
        Salvar();
    } catch (const ERecusadoAntesDoBanco&) {
        // Told on the field it names; nothing was written and no key taken.
        return;
    } catch (const std::exception& e) {
        // Nothing was kept (the save rolled back): the screen stays in its edit state on the field named.
        if (FView.ExplicarRecusaDoBanco(e))
            return;
        throw;
    }
    // FObjeto is still the saved entity here, so the grid can return to its row and the fields
    // then show it as saved. The state changes before the buttons because they also refresh the
    // captions and the title.
    RestaurarPainelCadastro();
    SetState(TState::browse);
    AtualizarGrid();
    HabilitarBotoes(true, true, false, true, false);
    FView.PreencherCampos();
    // Only a register screen not opened for insertion stays open after a save.
    if (Has(E::modoInsercao) || !Has(E::modoCadastro)) {
        // The saved row is the screen's choice: a lookup that opened it takes the new row into its field.
        Escolheu = true;
        FView.Fechar(true);
        return;
    }
    FView.MudarCorCamposObrigatorios(clBtnShadow);
    // Repetition applies only to a save that began with a new row: with F3 on, saving a new row
    // opens the next one, while saving an edit returns to browsing.
    if (GIniciouComNovo && FModoRepeticao)
        BtNovo();
    else
        Escolheu = true;
}

// Writes FObjeto in one transaction together with what the screen's two hooks do through the same
// data access. A failure is passed on to BtSalvar, with the entity in a condition to be saved
// again.
void TCadastroPresenter::Salvar() {
    auto& manager = FDAO->Manager();
    // Kept before Save, which attaches a new entity; the recovery below needs to know what it was
    // at the start.
    const bool attached = manager.IsAttached(FObjeto);
    Vantrel::Persistence::TTransactionGuard transacao(*FDAO);
    try {
        FView.AntesDeSalvar();
        // A key taken from a sequence is not given back by the rollback: what the screen can tell before the
        // row is written is told before the key is taken.
        if (!attached && FView.ExplicarObrigatorioVazio())
            throw ERecusadoAntesDoBanco();
        if (!attached)
            FDAO->Save(FObjeto);
        // The pending writes go out here, so the hook that follows finds the row in the database
        // while the transaction can still be undone.
        FDAO->Flush();
        FView.DepoisDeSalvar();
        transacao.Commit();
    } catch (const Platform::Orm::EConcurrentUpdate&) {
        // Another station changed the row since it was read: nothing was written, and the entity keeps its
        // values as read, so that saving again is refused again until the clerk opens the row anew.
        transacao.Rollback();
        // The ORM's exception is replaced by one with a message meant for the user. The handler
        // below does not see it, so the entity is not attached afresh with the old version
        // forgotten.
        throw Vantrel::Core::EBusinessException(Zuv::App::TTratamentoExcecoes::MensagemRegistroAlterado);
    } catch (...) {
        // Also after a commit that failed (the connection lost): the database kept nothing.
        transacao.Rollback();
        // The database dropped what the flush wrote, so the manager must not count it as written: a new
        // entity is new again, an edited one is attached again with every column to write, and saving again
        // after a correction writes the entity instead of finding nothing changed.
        try {
            // For a new entity attached is false: it is evicted and not updated, so the next try
            // calls Save again. For an edited one it is true: it is evicted and attached anew, and
            // the next try goes straight to the flush. A refusal before Save finds nothing to
            // evict.
            if (manager.IsAttached(FObjeto))
                manager.Evict(FObjeto);
            if (attached)
                manager.Update(FObjeto);
        } catch (...) {
        }
        // Passes on the save's own error; a failure during the recovery above was swallowed so
        // that it could not take its place.
        throw;
    }
}

void TCadastroPresenter::BtCancelar() {
    const std::string question =
        FState == TState::insert ? "Cancelar inserção de dados?" : "Cancelar edição de dados?";
    if (!Perguntar(question, TDialogButton::bNo))
        return;
    // These modes were opened for a single entity, so there is no list to go back to. The state
    // returns to browse before closing, or FormClose would ask a second time.
    if (Has(E::modoInsercao) || Has(E::modoEdicao)) {
        SetState(TState::browse);
        FView.Fechar(false);
        return;
    }
    // The state is changed below, but the last steps depend on what was cancelled.
    const TState before = FState;
    FView.LimparCampos();
    // Done while the edit page is still shown, as it loads nothing otherwise: FObjeto returns to
    // the selected row even if the page is hidden again two steps later.
    ExibirRegistroSelecionado();
    SetState(TState::browse);
    RestaurarPainelCadastro();
    HabilitarBotoes(true, true, false, true, false);
    if (before == TState::edit && FView.EditPageShown())
        FView.PreencherCampos();
    FView.MudarCorCamposObrigatorios(clBtnShadow);
    FGrid.SetFocus();
}

void TCadastroPresenter::BtDeletar() {
    Verificar("_DEL");
    if (!FView.PodeDeletar())
        return;
    // Read again here because FObjeto may be of another row while the details are hidden. The
    // entity must be found before the question is asked.
    const TObjectRef selected = CarregarObjetoSelecionado();
    if (!selected.Assigned()) {
        TDialogUtils::ShowMessage("Nenhum registro encontrado!", TMsgDlgType::mtInformation);
        return;
    }
    if (Perguntar("Deletar o registro atual?", TDialogButton::bNo)) {
        // Deleting leaves a blank entity in FObjeto, so the record the grid now stands on is shown
        // afterwards.
        Deletar();
        ExibirRegistroSelecionado();
    }
}

// Expects FObjeto to be the entity to delete, as BtDeletar leaves it.
void TCadastroPresenter::Deletar() {
    {
        // The block ends the transaction before the grid is read again.
        Vantrel::Persistence::TTransactionGuard transacao(*FDAO);
        FDAO->Remove(FObjeto);
        transacao.Commit();
    }
    const auto& map = ClassMap();
    // A blank entity takes the place of the deleted one, so nothing on the screen refers to it any
    // more.
    FObjeto = TObjectRef{map.Create(), map.Class};
    FView.LimparCampos();
    // The grid still counts the deleted row here. With one row it was the last, so the grid is
    // closed and n becomes 0, which leaves editing and deleting disabled; with three rows the grid
    // is read again and n becomes 2.
    if (FGrid.RecordCount() <= 1)
        FGrid.Close();
    else if (FView.GridPanelShown())
        AtualizarGrid();
    const int n = FGrid.Active() ? FGrid.RecordCount() : 0;
    HabilitarBotoes(true, n > 0, false, n > 0, false);
}

// Returns whether the form may close. Viewing is left out of the question because BtEditar puts
// that mode in the edit state too, though there is no input to lose.
bool TCadastroPresenter::FormClose() {
    if (!Has(E::modoVisualizacao) && FState != TState::browse) {
        const std::string question =
            FState == TState::insert ? "Cancelar a inserção de dados?" : "Cancelar a edição de dados?";
        if (!Perguntar(question, TDialogButton::bNo))
            return false;
    }
    if (Has(E::modoPopup)) {
        if (FOnFormPopupCloseEvent) {
            // At most one action is reported, and the request for the register screen wins over a
            // chosen row. With neither set, the callback learns that the drop-down closed without
            // a choice. False is returned because the callback takes over the closing.
            TFormPopupCloseActionSet actions;
            if (FFormPopupCloseActions.ModoCadastroSelecionado)
                actions.ModoCadastroSelecionado = true;
            else if (Escolheu)
                actions.RegistroSelecionado = true;
            FOnFormPopupCloseEvent(FObjeto, actions, FParametrosButtonEdit);
            return false;
        }
        // A drop-down's mode without the drop-down's callback (a screen shown on its own): nothing would ever
        // close it, so it closes as any other screen does.
    }
    return true;
}

void TCadastroPresenter::BtSair() {
    FView.Fechar(false);
}

// Printing is whatever the screen attached to the grid's custom navigator button; without one the
// user is told there is none.
void TCadastroPresenter::BtImprimir() {
    if (!FGrid.HasCustomNavigatorButton())
        TDialogUtils::ShowMessage("Impressão não disponível!", TMsgDlgType::mtWarning);
    else
        FGrid.PressCustomNavigatorButton();
}

void TCadastroPresenter::BtModoCadastro() {
    // FormClose reads this flag to tell the drop-down's opener that the register screen was asked
    // for.
    FFormPopupCloseActions.ModoCadastroSelecionado = true;
    FView.Fechar(false);
}

void TCadastroPresenter::GridDblClick() {
    if (FGrid.Active() && FGrid.RecordCount() > 0) {
        // Set here directly because the next call does nothing while the edit page is hidden, and
        // the opener of a search screen takes its choice from FObjeto.
        FObjeto = FindSelected();
        ExibirRegistroSelecionado();
        // A register screen edits the row; any other mode takes the double click as the choice and
        // closes.
        if (Has(E::modoCadastro)) {
            FGrid.SetFocus();
            BtEditar();
        } else {
            Escolheu = true;
            FView.Fechar(true);
        }
    } else if (Has(E::modoBusca) || Has(E::modoSomenteBusca)) {
        TDialogUtils::ShowMessage("Selecione um registro!", TMsgDlgType::mtInformation);
    }
}

void TCadastroPresenter::GridCellClick() {
    ExibirRegistroSelecionado();
}

// Returns whether the page may change. While changes are blocked, the attempt counts as leaving
// the current field: the focus goes to the next one, or is cleared after the last field of the
// page.
bool TCadastroPresenter::PageControlChanging() {
    if (PermitirMudarAba)
        return true;
    if (FView.UltimoControleDaAba())
        FView.LimparFoco();
    else
        FView.AvancarCampo();
    return false;
}

// Each call goes one step round: grid alone, then grid with details, then details alone, then grid
// alone again.
void TCadastroPresenter::AlternarPanelsExibicao() {
    const bool grid = FView.GridPanelShown(), edit = FView.EditPageShown();
    if (grid && !edit) {
        FView.ShowEditPage(true);
        FView.SetEditPageFills(false);
        FView.ShowGridPanel(true);
    } else if (grid && edit) {
        FView.ShowGridPanel(false);
        FView.ShowEditPage(true);
        FView.SetEditPageFills(true);
    } else if (!grid && edit) {
        FView.ShowGridPanel(true);
        FView.SetEditPageFills(false);
        FView.ShowEditPage(false);
    } else {
        throw Platform::Rtl::Exception("TFVantrelUIBaseCadastro.AlternarPanelsExibicao");
    }
    // Kept so that RestaurarPainelCadastro can return to this arrangement after an insert or edit.
    FPanelCadastroVisivel = FView.EditPageShown();
    if (FPanelCadastroVisivel) {
        // While the page was hidden, moving through the grid loaded nothing, so the current record
        // is read now. The fields stay closed to input, since this is still browsing.
        ExibirRegistroSelecionado();
        FLegendas.DetalhesTexto = "[F7] Ocultar Detalhes";
        FGrid.Reposition();
        FView.HabilitarCampos(false);
    } else {
        FLegendas.DetalhesTexto = "[F7] Exibir Detalhes";
    }
    AtualizarLegendas();
}

// Returns the next visible page in the given direction, going round at the ends, or -1 when there
// is no other page to go to.
int TCadastroPresenter::PaginaVizinha(int ADirecao) const {
    // A page the screen hid (one that does not apply to the entity) is passed over.
    const int pages = FView.PageCount();
    int shown = 0;
    for (int i = 0; i < pages; ++i)
        shown += FView.PageVisible(i) ? 1 : 0;
    // Besides the lack of a neighbour, this guards the loop below, which would never end if no
    // page were visible.
    if (shown < 2)
        return -1;
    int page = FView.ActivePage();
    // Adding the page count keeps the remainder from going negative: from page 0 of 3 with
    // direction -1 it is (0 - 1 + 3) % 3 = 2, the last page.
    do
        page = (page + ADirecao + pages) % pages;
    while (!FView.PageVisible(page));
    return page;
}

// True means the key was used up here; false lets the focused control have it too, even where this
// method has already acted on it. Alt alone has its own set of keys, Ctrl alone is left to the
// controls, and any other combination goes to the second switch.
bool TCadastroPresenter::FormKeyDown(TKey AKey, TShiftState AShift) {
    const bool editing = FState == TState::edit || FState == TState::insert;
    if (AShift.OnlyAlt()) {
        switch (AKey) {
        case TKey::Enter:
            if (FView.HasMaximize())
                FView.ToggleMaximized();
            return false;
        case TKey::Left:
        case TKey::Up:
        case TKey::Right:
        case TKey::Down: {
            const int page = PaginaVizinha(AKey == TKey::Left || AKey == TKey::Up ? -1 : 1);
            if (page < 0)
                return false;
            FView.SetActivePage(page);
            return true;
        }
        case TKey::C:
            // Taken: the editor would type the letter into what was just cleared.
            if (FView.FocusKind() == TFocusKind::ButtonEdit && editing) {
                FView.ClearFocusedButtonEdit();
                return true;
            }
            return false;
        default:
            return false;
        }
    }
    if (AShift.OnlyCtrl())
        return false;
    // The shortcuts follow the state of the buttons, so what the mode or the state disables cannot
    // be reached by key either.
    const RBotoes b = FView.Botoes();
    switch (AKey) {
    case TKey::Escape:
        // With the bar shown, Escape cancels while an insert or edit can be cancelled and
        // otherwise leaves the screen; without the bar it closes at once.
        if (FView.ButtonBarShown()) {
            if (b.Cancelar)
                BtCancelar();
            else
                BtSair();
        } else {
            FView.Fechar(false);
        }
        return true;
    case TKey::Up:
        // From a field the key leads back to the grid while browsing.
        if (FView.FocusKind() != TFocusKind::Grid && FState == TState::browse && FView.GridPanelShown())
            FGrid.SetFocus();
        return false;
    case TKey::Down:
        // The lookup's search and the combo's list open in place of the key: the editor would otherwise take
        // it as well (a combo moves to its next item).
        if (FView.FocusKind() == TFocusKind::ButtonEdit && editing && FView.FocusedButtonEditHasHandler()) {
            FView.PressFocusedButtonEdit();
            return true;
        }
        if (FView.FocusKind() == TFocusKind::ComboBox) {
            FView.DropDownFocusedCombo();
            return true;
        }
        if (FView.FocusKind() != TFocusKind::Grid && FState == TState::browse && FView.GridPanelShown())
            FGrid.SetFocus();
        return false;
    case TKey::Insert:
        if (b.Novo && FView.ButtonBarShown()) {
            BtNovo();
            return true;
        }
        return false;
    case TKey::Delete:
        // During an insert or edit the delete button is disabled, so the key falls through and
        // erases text in the editor as usual. Insert above works the same way.
        if (b.Deletar && FView.ButtonBarShown()) {
            BtDeletar();
            return true;
        }
        return false;
    case TKey::F2:
        if (b.Editar && FView.ButtonBarShown()) {
            BtEditar();
            return true;
        }
        return false;
    case TKey::F3:
        // The key has two meanings: the filter row while browsing, the repetition mode while
        // inserting. During an edit it does nothing.
        if (FState == TState::browse) {
            FGrid.SetFilterRowVisible(!FGrid.FilterRowVisible());
        } else if (FState == TState::insert) {
            FModoRepeticao = !FModoRepeticao;
            AtualizarLegendas();
        }
        return false;
    case TKey::F4:
        if (b.Salvar && FView.ContainerShown() && FView.ButtonBarShown()) {
            // Saving goes on only if the save button could take the focus; the key is used up
            // either way.
            if (FView.FocarBotaoSalvar())
                BtSalvar();
            return true;
        }
        return false;
    case TKey::F6:
        if (FState == TState::browse) {
            FGrid.SetGroupByBoxVisible(!FGrid.GroupByBoxVisible());
            // Hiding the box also removes the grouping, which could otherwise remain without the
            // box that shows it.
            if (!FGrid.GroupByBoxVisible() && FGrid.GroupedColumnCount() > 0)
                FGrid.UngroupAll();
        }
        return false;
    case TKey::F7:
        // Limited to browsing, since switching the panels closes the fields to input.
        if (FState == TState::browse && FView.ButtonBarShown())
            AlternarPanelsExibicao();
        return false;
    case TKey::F8:
        if (FView.FocusKind() != TFocusKind::None) {
            // In a drop-down the key asks for the register screen; elsewhere it opens the search
            // of the focused lookup field, as the down arrow does.
            if (FView.PopupBarShown()) {
                BtModoCadastro();
                return true;
            }
            // Taken, so that an editor's own F8 does not open the search a second time.
            if (FView.FocusKind() == TFocusKind::ButtonEdit && editing &&
                FView.FocusedButtonEditHasHandler()) {
                FView.PressFocusedButtonEdit();
                return true;
            }
        }
        return false;
    case TKey::F12:
        if (const int page = PaginaVizinha(1); page >= 0)
            FView.SetActivePage(page);
        return false;
    default:
        return false;
    }
}

// Makes Enter move to the next field during an insert or edit. HabilitarBotoes disables the grid
// then, so an enabled grid means browsing, where Enter is left alone, as it is in the filter row
// and in the search and viewing modes.
bool TCadastroPresenter::FormKeyPress(TKey AKey) {
    if (AKey != TKey::Enter || FGrid.FocusedRowIsFilterRow() || Has(E::modoSomenteBusca) ||
        Has(E::modoVisualizacao) || FGrid.Enabled() || FView.FocusKind() == TFocusKind::Grid)
        return false;
    FView.AvancarCampo();
    return true;
}

// Gives the table and row key the audit log is opened for. In the edit mode the key comes from the
// opener's entity, as the grid is not loaded there; in the other modes it comes from the current
// row. It stays empty without rows, without an entity or, outside the edit mode, with a composite
// identifier, and the log is then not limited to one row.
std::pair<std::string, std::string> TCadastroPresenter::AuditoriaArgs() const {
    const auto& map = ClassMap();
    std::string chave;
    if (!Has(E::modoEdicao)) {
        if (FGrid.Active() && FGrid.RecordCount() > 0 && !map.HasCompositeId())
            chave = FGrid.FieldValue(map.IdColumns().front()->ColumnName).AsString();
    } else if (FObjeto.Assigned()) {
        chave = IdValueOf(FObjeto).AsString();
    }
    return {map.Table, chave};
}

void TCadastroPresenter::StatusLogClick() {
    const auto [tabela, chave] = AuditoriaArgs();
    FView.AbrirAuditoria(tabela, chave);
}

} // namespace Zuv::Ui
