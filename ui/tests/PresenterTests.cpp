// The register form's logic driven without a display: modes, transitions, the button mask, the save and
// delete transactions on a real data-access object over the Firebird fixture.
#include <gtest/gtest.h>
#include <set>
#include "Platform.Orm.Manager.h"
#include "UExcecoesManager.h"
#include "UiTestSupport.h"
#include "Vantrel.UI.Base.Cadastro.Presenter.h"
#include "Vantrel.UI.Grid.Basic.h"

using namespace Zuv::Ui;
using UiTest::TRuaTeste;
using E = TStateOfVisualComponents;

namespace {

// The form's side of the presenter as plain state; it records what the presenter asked.
class THeadlessView : public ICadastroView {
public:
    // One list holds both the screen's hooks and the data-access steps, because TRecordingDAO
    // writes here too. The tests can therefore compare the order of a hook against
    // StartTransaction, Flush or Commit.
    std::vector<std::string> Log;
    // Runs from inside DepoisDeSalvar, which falls after the flush and before the commit. Tests
    // that need a transaction to break at that point put a throwing function here, and set it back
    // to nullptr before the save that has to succeed.
    std::function<void()> OnDepoisDeSalvar;
    // CamposValidos is the fixed answer that ValidarCamposObrigatorios gives. Fechou and FechouOk
    // stay set once Fechar was called, so a test that checks for a second close has to reset them
    // first.
    bool CamposHabilitados = false, CamposValidos = true, Fechou = false, FechouOk = false;
    unsigned CorObrigatorios = 0;
    std::string Caption, AuditTabela, AuditChave;
    int Icon = 0, Page = 0, Pages = 2;
    bool Grid = true, Botoes_ = true, Edit = true, Popup = false, Container = true, Fills = false;
    // The last masks the presenter sent. The tests read Enabled directly, and Botoes and
    // FocarBotaoSalvar answer from it.
    RBotoes Enabled, Visible;
    RLegendas Legendas;
    TFocusKind Focus = TFocusKind::Other;
    // What the edit controls hold.
    TCadastroPresenter* Presenter = nullptr;
    // CampoId and CampoNome stand for the edit controls. A test types by assigning to them, and
    // the values reach the entity when the presenter calls PreencherObjeto.
    int CampoId = 0;
    std::string CampoNome;

    // Copies the controls into the entity. The cast is not checked, so the presenter must hold a
    // TRuaTeste when it calls this, and the Presenter pointer must already be set.
    void PreencherObjeto() override {
        auto rua = Presenter->Objeto().As<TRuaTeste>();
        rua->FId = CampoId;
        rua->FNome = CampoNome;
    }
    // Copies the entity into the controls. With no TRuaTeste in the presenter the controls keep
    // what they held; clearing them is the job of LimparCampos.
    void PreencherCampos() override {
        if (auto rua = Presenter->Objeto().As<TRuaTeste>()) {
            CampoId = rua->FId;
            CampoNome = rua->FNome;
        }
    }
    void AntesDeSalvar() override { Log.push_back("AntesDeSalvar"); }
    // Agrees to each delete, and leaves a trace in the log so that a test can tell whether the
    // screen was asked at all.
    bool PodeDeletar() override {
        Log.push_back("PodeDeletar");
        return true;
    }
    // The entry is written before the injected function runs, so the log shows the step even when
    // that function throws.
    void DepoisDeSalvar() override {
        Log.push_back("DepoisDeSalvar");
        if (OnDepoisDeSalvar)
            OnDepoisDeSalvar();
    }
    void LimparCampos() override {
        CampoId = 0;
        CampoNome.clear();
    }
    void HabilitarCampos(bool A) override { CamposHabilitados = A; }
    void MudarCorCamposObrigatorios(unsigned A) override { CorObrigatorios = A; }
    // The colour argument is ignored; the answer comes from CamposValidos alone.
    bool ValidarCamposObrigatorios(unsigned) override { return CamposValidos; }
    void FocarPrimeiroInvalido() override { Log.push_back("FocarPrimeiroInvalido"); }
    void FocarProximoControle() override {}
    void AvancarCampo() override { Log.push_back("AvancarCampo"); }
    // Succeeds only while the last mask had Salvar enabled, like a real button that cannot take
    // the focus when disabled.
    bool FocarBotaoSalvar() override { return Enabled.Salvar; }
    bool UltimoControleDaAba() const override { return false; }
    void LimparFoco() override {}
    int PageCount() const override { return Pages; }
    int ActivePage() const override { return Page; }
    void SetActivePage(int A) override { Page = A; }
    // Zero-based indexes of the pages the screen hid. While the set is empty each page counts as
    // visible.
    std::set<int> HiddenPages;
    bool PageVisible(int A) const override { return HiddenPages.count(A) == 0; }
    void ShowGridPanel(bool A) override { Grid = A; }
    bool GridPanelShown() const override { return Grid; }
    void ShowButtonBar(bool A) override { Botoes_ = A; }
    bool ButtonBarShown() const override { return Botoes_; }
    void ShowEditPage(bool A) override { Edit = A; }
    bool EditPageShown() const override { return Edit; }
    void ShowPopupBar(bool A) override { Popup = A; }
    bool PopupBarShown() const override { return Popup; }
    void ShowContainer(bool A) override { Container = A; }
    bool ContainerShown() const override { return Container; }
    void SetEditPageFills(bool A) override { Fills = A; }
    void SetBotoesVisiveis(const RBotoes& A, bool) override { Visible = A; }
    void SetBotoes(const RBotoes& A) override { Enabled = A; }
    RBotoes Botoes() const override { return Enabled; }
    void SetCaption(const std::string& A) override { Caption = A; }
    void SetIconIndex(int A) override { Icon = A; }
    void SetLegendas(const RLegendas& A) override { Legendas = A; }
    // Records the request and destroys nothing, so a test can go on driving the same presenter
    // after a close.
    void Fechar(bool AOk) override {
        Fechou = true;
        FechouOk = AOk;
    }
    // The presenter puts this name in its error text; LoadWithoutAnEntityClassFails compares the
    // whole message.
    std::string NomeClasse() const override { return "TFCadRuaHeadless"; }
    TFocusKind FocusKind() const override { return Focus; }
    bool FocusedButtonEditHasHandler() const override { return false; }
    void ClearFocusedButtonEdit() override {}
    void PressFocusedButtonEdit() override {}
    void DropDownFocusedCombo() override {}
    bool HasMaximize() const override { return false; }
    void ToggleMaximized() override {}
    // Keeps the table and key the presenter passed. An empty key means the link was opened for the
    // table without a row.
    void AbrirAuditoria(const std::string& T, const std::string& C) override {
        AuditTabela = T;
        AuditChave = C;
    }
};

// A real data-access object that records the steps of its transactions into the view's log.
class TRecordingDAO : public Vantrel::Persistence::TGenericDAO<> {
public:
    // ALog is kept by reference and must outlive this object. The connection defaults to the
    // fixture's shared one; a test that wants to lose its connection passes one of its own.
    TRecordingDAO(std::vector<std::string>& ALog,
                  std::shared_ptr<Platform::Db::IDBConnection> AConnection = UiTest::Connection())
        : TGenericDAO<>(true, std::move(AConnection)), FLog(ALog) {}
    // Each override logs first and calls the base class afterwards, so a step that throws is still
    // in the log. A commit that fails therefore reads "Commit", "Rollback".
    void StartTransaction() override {
        FLog.push_back("StartTransaction");
        TGenericDAO<>::StartTransaction();
    }
    void Save(const TObjectRef& AEntity) override {
        FLog.push_back("Save");
        TGenericDAO<>::Save(AEntity);
    }
    void Flush() override {
        FLog.push_back("Flush");
        TGenericDAO<>::Flush();
    }
    void Commit() override {
        FLog.push_back("Commit");
        TGenericDAO<>::Commit();
    }
    void Rollback() override {
        FLog.push_back("Rollback");
        TGenericDAO<>::Rollback();
    }
    void Remove(const TObjectRef& AEntity) override {
        FLog.push_back("Remove");
        TGenericDAO<>::Remove(AEntity);
    }

private:
    std::vector<std::string>& FLog;
};

// Fixture that joins a real presenter, grid and data-access object to the recording view. Each
// test starts from reset tables and scripted dialogs, picks a mode with Show, queues the dialog
// answers with PushAnswer, presses buttons or keys through the presenter, and then compares the
// view, the grid, the log and the database. A question's answer has to be queued before the call
// that asks it.
class PresenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        UiTest::ResetTables();
        Dialogs = UiTest::InstallHeadlessDialogs();
        // The trailing semicolon is deliberate: the query is later wrapped as a subselect, where a
        // semicolon would be a syntax error, and RegisterModeCycleOfStatesCaptionsAndButtons
        // expects it gone. The connection is handed over as a function, not as an object.
        Grid =
            std::make_unique<TQueryGridData>("FCadRuaHeadless.view", "SELECT ID, NOME, CEP FROM TB_RUA_UI;",
                                             [] { return UiTest::Connection(); });
        Presenter = std::make_unique<TCadastroPresenter>(View, *Grid, &Manager);
        // The view and the presenter need each other, so the pointer back is set as soon as the
        // presenter exists. PreencherObjeto and PreencherCampos go through it without a null
        // check.
        View.Presenter = Presenter.get();
        DAO = std::make_shared<TRecordingDAO>(View.Log);
        Presenter->SetDAO(DAO);
        Presenter->SetClazz(typeid(TRuaTeste));
        Presenter->SetDesignCaption("Logradouros");
        // Stands in for the permission check. The key is recorded before it is compared, so a
        // refused key also appears in Checked, and a refusal is an exception, which has to stop
        // the button's action.
        Presenter->SetVerificarPermissao([this](const std::string& AKey) {
            Checked.push_back(AKey);
            if (AKey == Refused)
                throw std::runtime_error("Sem permissão: " + AKey);
        });
        // Gives the "order by ID" at the end of the grid's statement. The tests rely on it when
        // they name a row by its position.
        Presenter->AddOrder("ID", TOrderDirection::odAscending);
        Presenter->FormCreate();
    }
    // The dialog form is registered outside the fixture, so it has to be taken out here or it
    // would still be registered when the next test begins.
    void TearDown() override { Vantrel::Core::TDialogUtils::SetDialogForm(nullptr); }

    // The mode must be set before InternalShow, which acts on it. A test may call this again to
    // move the same presenter to another mode.
    void Show(TModo AModo) {
        Presenter->SetModo(AModo);
        Presenter->InternalShow();
    }
    // The log without the two focus moves, for tests that care about the transaction and its
    // hooks. Tests that expect a focus move compare View.Log itself.
    std::vector<std::string> Steps() const {
        std::vector<std::string> steps;
        for (const auto& s : View.Log)
            if (s != "FocarPrimeiroInvalido" && s != "AvancarCampo")
                steps.push_back(s);
        return steps;
    }

    // Members are destroyed in reverse order, so the presenter and the data-access object, which
    // refer to the view and its log, go before it. Keep View first, and Manager and Grid ahead of
    // Presenter.
    THeadlessView View;
    TGridManagerBasico Manager;
    std::unique_ptr<TQueryGridData> Grid;
    std::unique_ptr<TCadastroPresenter> Presenter;
    std::shared_ptr<TRecordingDAO> DAO;
    std::shared_ptr<Vantrel::Core::THeadlessDialogForm> Dialogs;
    std::vector<std::string> Checked;
    // The key the permission check refuses; a test sets it just before the button it wants
    // blocked.
    std::string Refused;
};

// Compares five flags in the order Novo, Editar, Cancelar, Deletar, Salvar. Sair is not part of it
// and is checked separately where it matters.
bool Same(const RBotoes& A, bool ANovo, bool AEditar, bool ACancelar, bool ADeletar, bool ASalvar) {
    return A.Novo == ANovo && A.Editar == AEditar && A.Cancelar == ACancelar && A.Deletar == ADeletar &&
           A.Salvar == ASalvar;
}

} // namespace

TEST_F(PresenterTest, EmptyModeShowsTheDesignAndLoadsNothing) {
    // With a row in the table, an inactive grid can only mean that no load took place, not that
    // the load found nothing.
    UiTest::InsertRua(1, "Rua A");
    Show(TModo{});
    EXPECT_FALSE(Grid->Active());
    EXPECT_EQ(Presenter->DAO(), DAO);
}

TEST_F(PresenterTest, RegisterModeCycleOfStatesCaptionsAndButtons) {
    UiTest::InsertRua(1, "Rua A");
    UiTest::InsertRua(2, "Rua B");
    Show(ModoPadraoFormManager);
    ASSERT_TRUE(Grid->Active());
    EXPECT_EQ(Grid->RecordCount(), 2);
    // The fixture's query loses its semicolon, becomes a subselect and gets the order from
    // AddOrder. Wrapping it lets conditions and order be added without parsing the query.
    EXPECT_EQ(Grid->Statement().Text, "select * from (SELECT ID, NOME, CEP FROM TB_RUA_UI) order by ID");
    EXPECT_EQ(Presenter->State(), TState::browse);
    // Browsing with rows enables Novo, Editar and Deletar; inserting turns the mask round to
    // Cancelar and Salvar, and Sair is locked as well, so the entry has to be saved or cancelled
    // first.
    EXPECT_TRUE(Same(View.Enabled, true, true, false, true, false));
    EXPECT_TRUE(View.Enabled.Sair);
    EXPECT_EQ(View.Caption, "Logradouros");
    EXPECT_EQ(View.Icon, 1);
    EXPECT_TRUE(View.Legendas.Detalhes && View.Legendas.Agrupamento && View.Legendas.BuscaRepeticao);

    Presenter->BtNovo();
    EXPECT_EQ(Presenter->State(), TState::insert);
    EXPECT_TRUE(Same(View.Enabled, false, false, true, false, true));
    EXPECT_FALSE(View.Enabled.Sair);
    EXPECT_TRUE(View.CamposHabilitados);
    // The grid is locked during the insert, so the current row cannot change under the entry.
    EXPECT_FALSE(Grid->Enabled());
    EXPECT_EQ(View.CorObrigatorios, clRed);
    EXPECT_EQ(View.Caption, "Logradouros (Inserindo)");
    EXPECT_EQ(View.Icon, 2);
    // F3 has two meanings: in browse it toggles the filter row, in insert it toggles repetition.
    // The legend's text follows the state, and its colour tells whether repetition is on: clGray
    // for off, clMaroon for on.
    EXPECT_EQ(View.Legendas.BuscaRepeticaoTexto, "[F3] Modo Repetição");
    EXPECT_EQ(View.Legendas.BuscaRepeticaoCor, clGray);
    // Called on the class, not on an object, so the flag is shared between presenters. BtNovo sets
    // it and BtEditar clears it.
    EXPECT_TRUE(TCadastroPresenter::IniciouComNovo());

    Dialogs->PushAnswer(true);
    Presenter->BtCancelar();
    EXPECT_EQ(Dialogs->Shown().back().Message, "Cancelar inserção de dados?");
    // The default button is No, so a hasty Enter does not throw the entry away.
    EXPECT_EQ(Dialogs->Shown().back().Default, Vantrel::Core::TDialogButton::bNo);
    EXPECT_EQ(Presenter->State(), TState::browse);
    EXPECT_TRUE(Same(View.Enabled, true, true, false, true, false));
    EXPECT_EQ(View.CorObrigatorios, clBtnShadow);

    // Rows count from zero: with the order by ID, row 1 is the second record, "Rua B".
    Grid->SetCurrentRow(1);
    Presenter->BtEditar();
    EXPECT_EQ(Presenter->State(), TState::edit);
    EXPECT_EQ(View.CampoNome, "Rua B");
    EXPECT_EQ(View.Caption, "Logradouros (Editando)");
    EXPECT_EQ(View.Icon, 3);
    EXPECT_FALSE(TCadastroPresenter::IniciouComNovo());
    EXPECT_FALSE(View.Legendas.BuscaRepeticao);

    // No keeps the edit.
    Dialogs->PushAnswer(false);
    Presenter->BtCancelar();
    EXPECT_EQ(Presenter->State(), TState::edit);
    // Each question uses up one answer, so FormClose needs its own. A No makes it return false,
    // and the form stays open in the edit state.
    Dialogs->PushAnswer(false);
    EXPECT_FALSE(Presenter->FormClose());
    EXPECT_EQ(Dialogs->Shown().back().Message, "Cancelar a edição de dados?");
}

TEST_F(PresenterTest, ButtonMaskFollowsTheModes) {
    UiTest::InsertRua(1, "Rua A");
    struct RCase {
        const char* Name;
        TModo Modo;
        bool Novo, Editar, Deletar;
    };
    // The third case lists the buttons as visible but not as enabled, and they stay disabled: the
    // two kinds of member are independent. One row is in the table, so a disabled Editar or
    // Deletar comes from the mode and not from an empty grid.
    const RCase cases[] = {
        {"all buttons", ModoPadraoFormManager, true, true, true},
        {"lookup dialog: Editar and Deletar never enabled", ModoPadraoLookup, true, false, false},
        {"only visible members", TModo{E::modoCadastro, E::btnNovoVisible, E::btnEditarVisible}, false, false,
         false},
        {"only Novo", TModo{E::modoCadastro, E::btnNovoVisible, E::btnNovoEnabled}, true, false, false},
    };
    // The cases share one presenter, so each also shows that a mode replaces the previous one. For
    // example, Editar is true after the first case and must be false after the second.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Show(c.Modo);
        EXPECT_EQ(View.Enabled.Novo, c.Novo);
        EXPECT_EQ(View.Enabled.Editar, c.Editar);
        EXPECT_EQ(View.Enabled.Deletar, c.Deletar);
        EXPECT_FALSE(View.Enabled.Cancelar);
        EXPECT_FALSE(View.Enabled.Salvar);
    }
}

TEST_F(PresenterTest, SaveOfANewEntityRunsTheHooksInsideOneTransaction) {
    Show(ModoPadraoFormManager);
    Presenter->BtNovo();
    View.CampoId = 10;
    View.CampoNome = "Rua Nova";
    // Cleared after BtNovo and before the save, so the log starts with the save's own steps.
    View.Log.clear();
    Dialogs->PushAnswer(true);
    Presenter->BtSalvar();
    // A new entity needs Save to attach it and Flush to write it. DepoisDeSalvar runs after the
    // row is written but before the commit, so an exception there can still undo the row.
    EXPECT_EQ(Steps(), (std::vector<std::string>{"StartTransaction", "AntesDeSalvar", "Save", "Flush",
                                                 "DepoisDeSalvar", "Commit"}));
    EXPECT_EQ(UiTest::NomeDaRua(10), "Rua Nova");
    EXPECT_EQ(Presenter->State(), TState::browse);
    // The grid was loaded again after the commit and stands on the saved row. A register screen
    // stays open, but Escolheu is already true.
    EXPECT_EQ(Grid->RecordCount(), 1);
    EXPECT_EQ(Grid->FieldValue("ID").AsInteger(), 10);
    EXPECT_TRUE(Presenter->Escolheu);
    EXPECT_FALSE(View.Fechou);
    EXPECT_EQ(Dialogs->Shown().front().Message, "Salvar os Dados?");
}

TEST_F(PresenterTest, AnAttachedEntityIsWrittenByTheFlushAlone) {
    UiTest::InsertRua(3, "Rua Velha");
    Show(ModoPadraoFormManager);
    Presenter->BtEditar();
    ASSERT_EQ(View.CampoNome, "Rua Velha");
    View.CampoNome = "Rua Renomeada";
    View.Log.clear();
    Dialogs->PushAnswer(true);
    Presenter->BtSalvar();
    // No "Save" step: BtEditar gave an entity the data-access object already tracks, so the flush
    // finds the changed name by itself and writes it.
    EXPECT_EQ(Steps(), (std::vector<std::string>{"StartTransaction", "AntesDeSalvar", "Flush",
                                                 "DepoisDeSalvar", "Commit"}));
    EXPECT_EQ(UiTest::NomeDaRua(3), "Rua Renomeada");
}

TEST_F(PresenterTest, AFailedSaveRollsBackAndKeepsTheScreen) {
    Show(ModoPadraoFormManager);
    Presenter->BtNovo();
    // A copy of the reference, kept to prove later that the failure left the very same instance on
    // the screen.
    const TObjectRef entity = Presenter->Objeto();
    View.CampoId = 11;
    View.CampoNome = "Rua Falha";
    // Throws after the flush, when the row is already written inside the transaction. Only a
    // rollback can then bring CountRuas to 0.
    View.OnDepoisDeSalvar = [] { throw std::runtime_error("falhou depois de salvar"); };
    View.Log.clear();
    Dialogs->PushAnswer(true);
    // The exception must leave BtSalvar after the rollback; if it were swallowed, the caller would
    // take the save for done.
    EXPECT_THROW(Presenter->BtSalvar(), std::runtime_error);
    EXPECT_EQ(Steps(), (std::vector<std::string>{"StartTransaction", "AntesDeSalvar", "Save", "Flush",
                                                 "DepoisDeSalvar", "Rollback"}));
    EXPECT_EQ(UiTest::CountRuas(), 0);
    // State, entity and buttons are those from before the save, so the clerk can correct the data
    // without typing it again.
    EXPECT_EQ(Presenter->State(), TState::insert);
    EXPECT_EQ(Presenter->Objeto().Instance, entity.Instance);
    EXPECT_TRUE(Same(View.Enabled, false, false, true, false, true));

    // Corrected, the same entity saves.
    View.OnDepoisDeSalvar = nullptr;
    Dialogs->PushAnswer(true);
    Presenter->BtSalvar();
    EXPECT_EQ(UiTest::NomeDaRua(11), "Rua Falha");
}

TEST_F(PresenterTest, ANewEntityWithAnExistingKeyIsNotSaved) {
    UiTest::InsertRua(5, "Rua Existente");
    Show(ModoPadraoFormManager);
    Presenter->BtNovo();
    View.CampoId = 5;
    View.CampoNome = "Outra";
    View.Log.clear();
    Dialogs->PushAnswer(true);
    Presenter->BtSalvar();
    // Two dialogs are expected in order, the save question and then the warning, so the warning is
    // the last one.
    const auto shown = Dialogs->Shown();
    EXPECT_EQ(shown.back().Message,
              "Não foi possível salvar, pois o registro com Id (5)\rjá existe no banco de dados.");
    EXPECT_EQ(shown.back().Icon, Vantrel::Core::TDialogIcon::Warning);
    // The full log is compared here. Its single entry is the focus move, so the duplicate key was
    // found before StartTransaction, and neither AntesDeSalvar nor the database error for a
    // duplicate key came into play.
    EXPECT_EQ(View.Log, (std::vector<std::string>{"AvancarCampo"}));
    EXPECT_EQ(UiTest::NomeDaRua(5), "Rua Existente");
    EXPECT_EQ(Presenter->State(), TState::insert);
}

TEST_F(PresenterTest, MissingRequiredFieldsStopTheSave) {
    Show(ModoPadraoFormManager);
    Presenter->BtNovo();
    View.CamposValidos = false;
    View.Log.clear();
    Dialogs->PushAnswer(true);
    Presenter->BtSalvar();
    EXPECT_EQ(Dialogs->Shown().back().Message, "Preencha todos os campos obrigatórios!");
    // The focus goes to the invalid field and nothing else is logged: the check comes before the
    // transaction.
    EXPECT_EQ(View.Log, (std::vector<std::string>{"FocarPrimeiroInvalido"}));
    EXPECT_EQ(UiTest::CountRuas(), 0);
}

TEST_F(PresenterTest, DeletingTheLastRowClosesTheGrid) {
    UiTest::InsertRua(7, "Única");
    Show(ModoPadraoFormManager);
    Dialogs->PushAnswer(true);
    Presenter->BtDeletar();
    EXPECT_EQ(Dialogs->Shown().back().Message, "Deletar o registro atual?");
    EXPECT_EQ(UiTest::CountRuas(), 0);
    EXPECT_FALSE(Grid->Active());
    // Without rows there is nothing to edit or delete, so Novo alone remains. The presenter still
    // holds an entity, a fresh one with id 0, and code that reads Objeto does not meet a null.
    EXPECT_TRUE(Same(View.Enabled, true, false, false, false, false));
    ASSERT_TRUE(Presenter->Objeto().Assigned());
    EXPECT_EQ(Presenter->Objeto().As<TRuaTeste>()->FId, 0);

    // Nothing left to delete.
    Presenter->BtDeletar();
    EXPECT_EQ(Dialogs->Shown().back().Message, "Nenhum registro encontrado!");
}

TEST_F(PresenterTest, DeletingOneOfSeveralRowsReloadsTheGrid) {
    UiTest::InsertRua(1, "A");
    UiTest::InsertRua(2, "B");
    Show(ModoPadraoFormManager);
    Dialogs->PushAnswer(true);
    Presenter->BtDeletar();
    // One row is left of the two, so the grid stays open and the mask is again the one for
    // browsing with rows. Compare DeletingTheLastRowClosesTheGrid.
    EXPECT_EQ(Grid->RecordCount(), 1);
    EXPECT_TRUE(Same(View.Enabled, true, true, false, true, false));
}

TEST_F(PresenterTest, PermissionKeysGuardNovoEditarDeletar) {
    UiTest::InsertRua(1, "A");
    Show(ModoPadraoFormManager);
    Presenter->BtNovo();
    EXPECT_TRUE(Checked.empty()) << "no prefix, no check";

    Dialogs->PushAnswer(true);
    Presenter->BtCancelar();
    // The prefix is joined to a suffix for each action: "TAB_RUA" gives TAB_RUA_INS for Novo,
    // TAB_RUA_EDI for Editar and TAB_RUA_DEL for Deletar.
    Presenter->SetPermissaoRadical("TAB_RUA");
    Refused = "TAB_RUA_INS";
    // The check comes before the change of state, so a refusal leaves the screen browsing.
    EXPECT_THROW(Presenter->BtNovo(), std::runtime_error);
    EXPECT_EQ(Presenter->State(), TState::browse);
    Presenter->BtEditar();
    EXPECT_EQ(Presenter->State(), TState::edit);
    Dialogs->PushAnswer(true);
    Presenter->BtCancelar();
    Refused = "TAB_RUA_DEL";
    View.Log.clear();
    EXPECT_THROW(Presenter->BtDeletar(), std::runtime_error);
    EXPECT_EQ(UiTest::CountRuas(), 1);
    // The permission first: the screen's own check of the row is not asked of a clerk who may not delete.
    EXPECT_TRUE(View.Log.empty());
    // Refused keys are listed too, since the fixture's check records before it throws. The first
    // BtNovo, made without a prefix, left no entry.
    EXPECT_EQ(Checked, (std::vector<std::string>{"TAB_RUA_INS", "TAB_RUA_EDI", "TAB_RUA_DEL"}));
}

TEST_F(PresenterTest, RepetitionModeStartsANewEntityAfterTheSave) {
    Show(ModoPadraoFormManager);
    Presenter->BtNovo();
    // The return value is false although the key switched repetition on. It tells whether the key
    // was taken away from the control, not whether something happened.
    EXPECT_FALSE(Presenter->FormKeyDown(TKey::F3, {}));
    EXPECT_TRUE(Presenter->ModoRepeticao());
    EXPECT_EQ(View.Legendas.BuscaRepeticaoCor, clMaroon);
    View.CampoId = 1;
    View.CampoNome = "Primeira";
    Dialogs->PushAnswer(true);
    Presenter->BtSalvar();
    // After the commit the presenter goes straight to the next insert instead of to browse. Id 0
    // shows that the entity is a new one and not the row just saved.
    EXPECT_EQ(Presenter->State(), TState::insert);
    EXPECT_EQ(Presenter->Objeto().As<TRuaTeste>()->FId, 0);
    EXPECT_EQ(UiTest::CountRuas(), 1);
}

TEST_F(PresenterTest, SaveInInsertOnlyModeClosesWithOk) {
    Show(TModo{E::modoInsercao, E::pnlBotoes, E::pnlCadastro} + TodosOsBotoes);
    EXPECT_EQ(Presenter->State(), TState::insert);
    // The mode names no grid panel, so the edit page is told to take the whole form.
    EXPECT_TRUE(View.Fills);
    View.CampoId = 2;
    View.CampoNome = "Inserida";
    Dialogs->PushAnswer(true);
    Presenter->BtSalvar();
    // A screen opened just to insert has finished its work after one save and closes with ok. In
    // register mode the same save leaves the form open.
    EXPECT_TRUE(View.Fechou);
    EXPECT_TRUE(View.FechouOk);
}

// The opener of a screen to insert keeps the entity it gave, to read the saved row's key once the screen
// closed.
TEST_F(PresenterTest, InsertOnlyModeSavesTheGivenNewEntity) {
    auto rua = std::make_shared<TRuaTeste>();
    // The entity is given before Show, because showing in this mode enters the insert state at
    // once and would otherwise start with an entity of its own.
    Presenter->SetObjeto(Platform::Orm::TObjectRef::Of(rua));
    Show(TModo{E::modoInsercao, E::pnlBotoes, E::pnlCadastro} + TodosOsBotoes);
    ASSERT_EQ(Presenter->State(), TState::insert);
    EXPECT_EQ(Presenter->Objeto().Instance, rua);
    View.CampoId = 7;
    View.CampoNome = "Dada pela lista";
    Dialogs->PushAnswer(true);
    Presenter->BtSalvar();
    EXPECT_TRUE(View.FechouOk);
    // Read through the test's own pointer: the save filled the given object and did not work on a
    // copy.
    EXPECT_EQ(rua->FId, 7);
    EXPECT_EQ(UiTest::CountRuas(), 1);
    // The button's "Novo" of a register screen still starts a row of its own.
    Show(ModoPadraoFormManager);
    Presenter->BtNovo();
    EXPECT_NE(Presenter->Objeto().Instance, rua);
}

TEST_F(PresenterTest, EditOnlyModeKeepsTheGivenEntity) {
    // The table holds row 1 while the given entity has id 9, so the name and key below tell which
    // of the two the screen took.
    UiTest::InsertRua(1, "Na grade");
    auto rua = std::make_shared<TRuaTeste>();
    rua->FId = 9;
    rua->FNome = "Dada";
    Presenter->SetObjeto(Platform::Orm::TObjectRef::Of(rua));
    Show(TModo{E::modoEdicao, E::pnlBotoes, E::pnlCadastro} + TodosOsBotoes);
    EXPECT_EQ(Presenter->State(), TState::edit);
    EXPECT_EQ(View.CampoNome, "Dada");
    // The pair is the table of the entity class and the key as text; the key is the given entity's
    // 9, not the grid's 1.
    EXPECT_EQ(Presenter->AuditoriaArgs(), std::make_pair(std::string("TB_RUA_UI"), std::string("9")));
    Dialogs->PushAnswer(true);
    Presenter->BtCancelar();
    EXPECT_TRUE(View.Fechou);
    EXPECT_FALSE(View.FechouOk);
}

TEST_F(PresenterTest, AuditLinkTakesTheCurrentRowOrOnlyTheTable) {
    Show(ModoPadraoFormManager);
    Presenter->StatusLogClick();
    EXPECT_EQ(View.AuditTabela, "TB_RUA_UI");
    // The table is still empty, so there is no current row and the key stays empty.
    EXPECT_EQ(View.AuditChave, "");
    UiTest::InsertRua(4, "Com log");
    // The row was inserted after the load, and the grid does not see it until the data is loaded
    // again.
    Presenter->CarregarDados();
    Presenter->StatusLogClick();
    EXPECT_EQ(View.AuditChave, "4");
}

TEST_F(PresenterTest, SearchModeChoosesARowAndClosesWithOk) {
    UiTest::InsertRua(1, "A");
    Show(ModoPadraoLookup);
    Presenter->GridDblClick();
    EXPECT_TRUE(Presenter->Escolheu);
    EXPECT_TRUE(View.FechouOk);
    EXPECT_EQ(Presenter->Objeto().As<TRuaTeste>()->FNome, "A");

    // The grid still holds the old row after the tables are reset; the reload is what leaves it
    // without one.
    UiTest::ResetTables();
    Presenter->CarregarDados();
    // The first double click left the flag set, so it is cleared to make the check at the end mean
    // something.
    View.Fechou = false;
    Presenter->GridDblClick();
    EXPECT_EQ(Dialogs->Shown().back().Message, "Selecione um registro!");
    EXPECT_FALSE(View.Fechou);
}

TEST_F(PresenterTest, PopupNeverClosesAndReportsTheChoice) {
    UiTest::InsertRua(1, "A");
    std::vector<TFormPopupCloseActionSet> calls;
    TObjectRef chosen;
    // The popup reports through this callback instead of closing. FormClose returns false each
    // time and passes the actions taken since the form was last closed, with the chosen entity.
    Presenter->SetOnFormPopupCloseEvent(
        [&](const TObjectRef& AObjeto, TFormPopupCloseActionSet AActions,
            const std::shared_ptr<RParametrosButtonEdit>&) {
            calls.push_back(AActions);
            chosen = AObjeto;
        },
        nullptr);
    Presenter->SetPopupFocusedColumn("NOME");
    Show(ModoPopupLookup);
    EXPECT_EQ(Grid->FocusedColumn(), "NOME");
    EXPECT_FALSE(Presenter->FormClose());
    ASSERT_EQ(calls.size(), 1u);
    // Closing without a choice still calls back, with an empty set, so the owner learns that the
    // popup was left.
    EXPECT_TRUE(calls[0].Empty());
    Presenter->GridDblClick();
    EXPECT_FALSE(Presenter->FormClose());
    EXPECT_TRUE(calls.back().RegistroSelecionado);
    EXPECT_EQ(chosen.As<TRuaTeste>()->FNome, "A");
    Presenter->BtModoCadastro();
    EXPECT_FALSE(Presenter->FormClose());
    EXPECT_TRUE(calls.back().ModoCadastroSelecionado);
    // The earlier choice is not carried over: each close reports its own actions, so a row chosen
    // once is not reported twice.
    EXPECT_FALSE(calls.back().RegistroSelecionado);
}

TEST_F(PresenterTest, FixedConditionAndLocateApplyToTheLoad) {
    UiTest::InsertRua(1, "Alfa");
    UiTest::InsertRua(2, "beta");
    UiTest::InsertRua(3, "Gama");
    // The condition wraps the fixture's query first, and the order wraps the result. Here it drops
    // row 1 and keeps rows 2 and 3, hence the count of 2.
    Presenter->SENTENCA_WHERE = "(ID > 1)";
    Presenter->SetLocateField("NOME");
    Presenter->SetLocateValue(std::string("BETA"));
    Show(ModoPadraoFormManager);
    EXPECT_EQ(
        Grid->Statement().Text,
        "select * from (SELECT * FROM (SELECT ID, NOME, CEP FROM TB_RUA_UI) WHERE (ID > 1)) order by ID");
    EXPECT_EQ(Grid->RecordCount(), 2);
    EXPECT_EQ(Grid->FieldValue("ID").AsInteger(), 2);
}

TEST_F(PresenterTest, KeyTableWithoutADisplay) {
    UiTest::InsertRua(1, "A");
    Show(ModoPadraoFormManager);
    // Ctrl alone does nothing; Shift+Delete acts like Delete.
    EXPECT_FALSE(Presenter->FormKeyDown(TKey::Delete, TShiftState{false, false, true}));
    // Shift+Delete reaches the delete question; the No keeps the row, which the later steps of the
    // test still need.
    Dialogs->PushAnswer(false);
    EXPECT_TRUE(Presenter->FormKeyDown(TKey::Delete, TShiftState{true, false, false}));
    EXPECT_EQ(Dialogs->Shown().back().Message, "Deletar o registro atual?");
    // Alt+Right on the last page shows the first.
    View.Pages = 3;
    View.Page = 2;
    // The pages wrap round at both ends: with three pages, Right from 2 goes to 0, and Left from 0
    // goes back to 2.
    EXPECT_TRUE(Presenter->FormKeyDown(TKey::Right, TShiftState{false, true, false}));
    EXPECT_EQ(View.Page, 0);
    EXPECT_TRUE(Presenter->FormKeyDown(TKey::Left, TShiftState{false, true, false}));
    EXPECT_EQ(View.Page, 2);
    // F3 in browse toggles the filter row; F7 cycles the layouts.
    Presenter->FormKeyDown(TKey::F3, {});
    EXPECT_TRUE(Grid->FilterRowVisible());
    // Starts from the grid alone. F7 then goes through grid with details, details alone and grid
    // alone again, so at least one of the two stays on screen. The legend names what the next
    // press does to the details.
    View.Edit = false;
    Presenter->FormKeyDown(TKey::F7, {});
    EXPECT_TRUE(View.Grid && View.Edit);
    EXPECT_EQ(View.Legendas.DetalhesTexto, "[F7] Ocultar Detalhes");
    Presenter->FormKeyDown(TKey::F7, {});
    EXPECT_TRUE(!View.Grid && View.Edit);
    Presenter->FormKeyDown(TKey::F7, {});
    EXPECT_TRUE(View.Grid && !View.Edit);
    EXPECT_EQ(View.Legendas.DetalhesTexto, "[F7] Exibir Detalhes");
    // Insert starts a new entity; F3 while editing an existing one does nothing.
    EXPECT_TRUE(Presenter->FormKeyDown(TKey::Insert, {}));
    EXPECT_EQ(Presenter->State(), TState::insert);
    // Escape acts as Cancelar and asks the same question, so it needs a queued Yes.
    Dialogs->PushAnswer(true);
    EXPECT_TRUE(Presenter->FormKeyDown(TKey::Escape, {}));
    EXPECT_EQ(Presenter->State(), TState::browse);
    EXPECT_TRUE(Presenter->FormKeyDown(TKey::F2, {}));
    EXPECT_EQ(Presenter->State(), TState::edit);
    // The filter row was switched on earlier in this test, so the check compares with the present
    // value instead of expecting false.
    const bool filterRow = Grid->FilterRowVisible();
    Presenter->FormKeyDown(TKey::F3, {});
    EXPECT_EQ(Grid->FilterRowVisible(), filterRow);
    EXPECT_FALSE(Presenter->ModoRepeticao());
    // Enter moves between fields while editing, but not in search-only or view mode.
    EXPECT_TRUE(Presenter->FormKeyPress(TKey::Enter));
    // With the focus in the grid the key is not taken and is left to the grid.
    View.Focus = TFocusKind::Grid;
    EXPECT_FALSE(Presenter->FormKeyPress(TKey::Enter));
}

TEST_F(PresenterTest, TheTabKeysPassOverAPageTheScreenHid) {
    Show(ModoPadraoFormManager);
    const TShiftState alt{false, true, false};
    // From is the page before the key and To the page after it; Taken is the return value. Alt
    // with an arrow returns true when it changes the page, while F12 returns false even when it
    // does. Example: of four pages with 1 hidden, Right from 0 passes over 1 and ends at 2; with 3
    // hidden, Down from 2 wraps to 0.
    struct TCase {
        int Pages;
        std::set<int> Hidden;
        int From;
        TKey Key;
        TShiftState Shift;
        int To;
        bool Taken;
    } cases[] = {
        {4, {1}, 0, TKey::Right, alt, 2, true},
        {4, {1}, 2, TKey::Left, alt, 0, true},
        {4, {3}, 2, TKey::Down, alt, 0, true},
        {4, {0}, 1, TKey::Up, alt, 3, true},
        {4, {1, 2}, 3, TKey::F12, {}, 0, false},
        {4, {1, 2}, 0, TKey::F12, {}, 3, false},
        // One page shown: the tab keys have nowhere to go.
        {3, {1, 2}, 0, TKey::Right, alt, 0, false},
        {3, {1, 2}, 0, TKey::F12, {}, 0, false},
    };
    // The presenter keeps no page of its own between cases; it asks the view, so setting the three
    // view fields is enough to start each case.
    for (const auto& c : cases) {
        View.Pages = c.Pages;
        View.HiddenPages = c.Hidden;
        View.Page = c.From;
        EXPECT_EQ(Presenter->FormKeyDown(c.Key, c.Shift), c.Taken) << c.From << " -> " << c.To;
        EXPECT_EQ(View.Page, c.To) << c.From << " -> " << c.To;
    }
}

TEST_F(PresenterTest, PageChangeVeto) {
    EXPECT_TRUE(Presenter->PageControlChanging());
    Presenter->PermitirMudarAba = false;
    View.Log.clear();
    EXPECT_FALSE(Presenter->PageControlChanging());
    // A refused change also moves the focus on to the next field, through the view.
    EXPECT_EQ(View.Log, (std::vector<std::string>{"AvancarCampo"}));
}

TEST_F(PresenterTest, LoadWithoutAnEntityClassFails) {
    TQueryGridData grid("X.view", "SELECT ID FROM TB_RUA_UI", [] { return UiTest::Connection(); });
    THeadlessView view;
    // No SetClazz on this presenter, and the view's Presenter pointer stays null, so the load has
    // to fail before it asks the view to fill its controls.
    TCadastroPresenter presenter(view, grid, &Manager);
    presenter.FormCreate();
    try {
        presenter.CarregarDados();
        // FAIL returns from the test instead of throwing, so the handler below does not hide it.
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "FClazz nulo em TFCadRuaHeadless");
    }
}

TEST_F(PresenterTest, AFailedSaveOfAnEditedEntityWritesItOnTheNextSave) {
    UiTest::InsertRua(6, "Antes");
    Show(ModoPadraoFormManager);
    Presenter->BtEditar();
    View.CampoNome = "Depois";
    View.OnDepoisDeSalvar = [] { throw std::runtime_error("falhou depois de salvar"); };
    Dialogs->PushAnswer(true);
    EXPECT_THROW(Presenter->BtSalvar(), std::runtime_error);
    // The flush had written the new name, and the rollback took it back, while the entity in
    // memory still carries "Depois".
    EXPECT_EQ(UiTest::NomeDaRua(6), "Antes");
    EXPECT_EQ(Presenter->State(), TState::edit);
    View.OnDepoisDeSalvar = nullptr;
    Dialogs->PushAnswer(true);
    // Nothing is typed between the two saves, so the entity has the same values as at the failed
    // flush. It must still count as changed, or this flush would write nothing and the edit would
    // be lost without a message.
    Presenter->BtSalvar();
    EXPECT_EQ(UiTest::NomeDaRua(6), "Depois");
}

// Another station saves the row while this one edits it: the save is refused in Portuguese and writes
// nothing, again at a second try, and once the clerk cancels and opens the row again (reading the other
// station's name) the edit saves.
TEST_F(PresenterTest, ASaveOfARowAnotherStationChangedIsRefusedUntilTheRowIsOpenedAgain) {
    UiTest::InsertRua(6, "Antes");
    Show(ModoPadraoFormManager);
    Presenter->BtEditar();
    // Runs after BtEditar has read the row, so the entity on the screen now holds outdated values.
    UiTest::Execute("update TB_RUA_UI set NOME = 'Outra estação' where ID = 6");
    View.CampoNome = "Depois";
    // The second round proves that a refusal does not make the entity pass for current; otherwise
    // pressing Salvar again would overwrite the other station's name.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Dialogs->PushAnswer(true);
        try {
            Presenter->BtSalvar();
            // Unlike FAIL this does not leave the test, so the checks of the row and the state
            // below still run.
            ADD_FAILURE() << "the save went through";
        } catch (const Vantrel::Core::EBusinessException& e) {
            EXPECT_EQ(std::string(e.what()), Zuv::App::TTratamentoExcecoes::MensagemRegistroAlterado);
        }
        EXPECT_EQ(UiTest::NomeDaRua(6), "Outra estação");
        EXPECT_EQ(Presenter->State(), TState::edit);
    }
    Dialogs->PushAnswer(true);
    Presenter->BtCancelar();
    // Opening the row again must read it from the database and not hand back the entity kept from
    // the first edit. The name in the next check tells the two apart.
    Presenter->BtEditar();
    EXPECT_EQ(View.CampoNome, "Outra estação");
    View.CampoNome = "Depois";
    Dialogs->PushAnswer(true);
    Presenter->BtSalvar();
    EXPECT_EQ(UiTest::NomeDaRua(6), "Depois");
}

// The connection is cut between the flush and the commit: the commit fails, the clerk reads the Portuguese
// notice of the lost connection (not a crash report about the transaction stack), nothing is stored, the
// screen stays in its edit state, and the next save, on the connection made anew, writes the edit.
TEST_F(PresenterTest, ACommitThatFailsShowsTheLostConnectionAndTheNextSaveWritesTheEdit) {
    UiTest::InsertRua(6, "Antes");
    // The statement in the hook below spares the attachment that runs it, so the data-access
    // object needs a connection of its own to be cut off.
    auto own = UiTest::Connection()->Clone();
    own->Connect();
    DAO = std::make_shared<TRecordingDAO>(View.Log, own);
    Presenter->SetDAO(DAO);
    Show(ModoPadraoFormManager);
    Presenter->BtEditar();
    View.CampoNome = "Depois";
    // Deleting from MON$ATTACHMENTS makes Firebird end those connections. The hook runs after the
    // flush, so the next thing to use the dead connection is the commit.
    View.OnDepoisDeSalvar = [] {
        UiTest::Execute("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
    };
    Dialogs->PushAnswer(true);
    View.Log.clear();
    // Kept outside the handler so that a save that wrongly succeeds is reported by the assertion,
    // and the error can be handed to Classify as it was thrown, whatever its type.
    std::exception_ptr erro;
    try {
        Presenter->BtSalvar();
    } catch (...) {
        erro = std::current_exception();
    }
    ASSERT_TRUE(erro) << "the save went through";
    const auto decision = Zuv::App::TTratamentoExcecoes::Classify(erro);
    EXPECT_EQ(decision.Message, Zuv::App::TTratamentoExcecoes::MensagemConexaoPerdida);
    EXPECT_NE(decision.Action, Zuv::App::TExceptionAction::CrashReport);
    // "Commit" is logged although it failed, since the entry comes before the call. The rollback
    // that follows runs on a lost connection, and must not replace the commit's error with one of
    // its own.
    EXPECT_EQ(Steps(), (std::vector<std::string>{"StartTransaction", "AntesDeSalvar", "Flush",
                                                 "DepoisDeSalvar", "Commit", "Rollback"}));
    EXPECT_EQ(UiTest::NomeDaRua(6), "Antes");
    EXPECT_EQ(Presenter->State(), TState::edit);

    View.OnDepoisDeSalvar = nullptr;
    Dialogs->PushAnswer(true);
    // The same data-access object is used again, so this save depends on its connection being made
    // anew and on the entity still counting as changed after the lost commit.
    Presenter->BtSalvar();
    EXPECT_EQ(UiTest::NomeDaRua(6), "Depois");
    EXPECT_EQ(Presenter->State(), TState::browse);
}
