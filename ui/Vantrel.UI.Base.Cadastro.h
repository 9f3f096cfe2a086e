// The base window of every register screen: a grid page listing the rows of one entity class and an edit page
// bound to one entity, with the button bar of the edit cycle. The logic lives in TCadastroPresenter; this
// form builds the widgets, implements ICadastroView and forwards its events. A screen derives, puts its
// controls on TabSheet1 (tag 1: required, tag -1: never enabled), gives the grid's design SQL and the entity
// class, and overrides PreencherObjeto and PreencherCampos (and where needed AntesDeSalvar and
// DepoisDeSalvar).
#pragma once
#include <memory>
#include <string>
#include <typeindex>
#include <QDialog>
#include <QPointer>
#include "Vantrel.UI.Base.Cadastro.Presenter.h"
#include "Vantrel.UI.Grid.Server.h"

class QLabel;
class QPushButton;
class QKeyEvent;

namespace Platform::Widgets {
class TButtonBar;
class TPageControl;
} // namespace Platform::Widgets

namespace Zuv::Ui {

class TFVantrelUIBaseCadastro : public QDialog, public ICadastroView {
    Q_OBJECT
public:
    // ADesignSQL: the text of the grid's query; AConnection: null for the calling thread's connection.
    TFVantrelUIBaseCadastro(
        const QString& AName, std::string ADesignSQL, QWidget* AParent = nullptr,
        std::function<std::shared_ptr<Platform::Db::IDBConnection>()> AConnection = nullptr,
        IGridManager* AGridManager = nullptr);
    ~TFVantrelUIBaseCadastro() override;

    TCadastroPresenter& Presenter() { return *FPresenter; }
    // The properties that the form manager and the lookups set before showing.
    void SetDAO(std::shared_ptr<Vantrel::Persistence::IDAO<>> ADAO) { FPresenter->SetDAO(std::move(ADAO)); }
    void SetObjeto(TObjectRef AObjeto) { FPresenter->SetObjeto(std::move(AObjeto)); }
    const TObjectRef& Objeto() const { return FPresenter->Objeto(); }
    template <class T> std::shared_ptr<T> ObjetoAs() const { return FPresenter->Objeto().template As<T>(); }
    void SetClazz(std::type_index AClazz) { FPresenter->SetClazz(AClazz); }
    void SetModo(TModo AModo) { FPresenter->SetModo(AModo); }
    void SetTitulo(const std::string& ATitulo) { FPresenter->SetTitulo(ATitulo); }
    void SetPermissaoRadical(std::string A) { FPresenter->SetPermissaoRadical(std::move(A)); }

    // The design: the edit pages, the grid, the buttons.
    Platform::Widgets::TPageControl* PageControlCadastro() const { return FPageControl; }
    QWidget* TabSheet1() const { return FTabSheet1; }
    QWidget* AddPage(const QString& ACaption);
    // The grid page: the server-mode grid (rows read as it scrolls; sorting, filters, grouping and totals by
    // SQL).
    TServerGridView* Grid() const { return FGrid; }
    QWidget* PanelCadastro() const { return FPanelCadastro; }
    QPushButton* btNovo() const { return FBtNovo; }
    QPushButton* btEditar() const { return FBtEditar; }
    QPushButton* btCancelar() const { return FBtCancelar; }
    QPushButton* btSalvar() const { return FBtSalvar; }
    QPushButton* btSair() const { return FBtSair; }
    QPushButton* btDeletar() const { return FBtDeletar; }
    QPushButton* btImprimir() const { return FBtImprimir; }
    QPushButton* btModoCadastro() const { return FBtModoCadastro; }
    QLabel* StatusLog() const { return FStatusLog; }
    QLabel* Legenda(int AIndex) const { return FLegendas[AIndex]; }
    // The first failing control of the last validation.
    QWidget* PrimeiroInvalido() const { return FPrimeiroInvalido; }
    // Whether the last close ended with the OK result.
    bool ResultadoOk() const { return FResultadoOk; }

    // Moves the focus to the control, through its edit page (see PermitirMudarAba) and the screen's own tabs
    // around it.
    void setarFoco(QWidget* AComponente);
    // The focus to the field a refusal names, on its page and the tabs around it, even while page changes are
    // blocked: the clerk is taken to what must be corrected.
    void FocarCampoRecusado(QWidget* ACampo);
    // Shows every page the field lies on, the edit page's own only while page changes are allowed unless
    // AForcar; false when that page could not change.
    bool MostrarPaginasDoCampo(QWidget* ACampo, bool AForcar);
    // Runs a handler of the form: an error goes to the global exception handler, never into the event loop.
    void Guarded(const std::function<void()>& AWork);

    // ICadastroView: the screen's own part.
    void PreencherObjeto() override {}
    void PreencherCampos() override {}
    void LimparCampos() override;
    void HabilitarCampos(bool AEnabled) override;
    void MudarCorCamposObrigatorios(unsigned ACor) override;
    bool ValidarCamposObrigatorios(unsigned ACor) override;
    void FocarPrimeiroInvalido() override;
    std::string RotuloPrimeiroInvalido() const override;
    bool ExplicarRecusaDoBanco(const std::exception& AErro) override;
    bool ExplicarObrigatorioVazio() override;
    // The caption a message names a field by: the label that is its buddy, else the label just left of it (or
    // above it) on its page, without the trailing colon and dots.
    virtual std::string RotuloDoCampo(const QWidget* ACampo) const;
    void FocarProximoControle() override;
    void AvancarCampo() override;
    bool FocarBotaoSalvar() override;
    bool UltimoControleDaAba() const override;
    void LimparFoco() override;
    int PageCount() const override;
    int ActivePage() const override;
    void SetActivePage(int AIndex) override;
    bool PageVisible(int AIndex) const override;
    void ShowGridPanel(bool AShow) override;
    bool GridPanelShown() const override;
    void ShowButtonBar(bool AShow) override;
    bool ButtonBarShown() const override;
    void ShowEditPage(bool AShow) override;
    bool EditPageShown() const override;
    void ShowPopupBar(bool AShow) override;
    bool PopupBarShown() const override;
    void ShowContainer(bool AShow) override;
    bool ContainerShown() const override;
    void SetEditPageFills(bool AFills) override;
    void SetBotoesVisiveis(const RBotoes& AVisible, bool AImprimir) override;
    void SetBotoes(const RBotoes& AEnabled) override;
    RBotoes Botoes() const override;
    void SetCaption(const std::string& ACaption) override;
    void SetIconIndex(int AIndex) override;
    void SetLegendas(const RLegendas& ALegendas) override;
    void Fechar(bool AOk) override;
    std::string NomeClasse() const override;
    TFocusKind FocusKind() const override;
    bool FocusedButtonEditHasHandler() const override;
    void ClearFocusedButtonEdit() override;
    void PressFocusedButtonEdit() override;
    void DropDownFocusedCombo() override;
    bool HasMaximize() const override { return true; }
    void ToggleMaximized() override;
    void AbrirAuditoria(const std::string& ATabela, const std::string& AChave) override;

    // FormCreate of the design: a screen calls it at the end of its constructor, else the first show does.
    void FormCreate();
    // The edit controls' styling: the colours they take while they have the focus.
    void ConfigurarCampos();
    // The key table of the form (the key preview's handler); true takes the key.
    bool HandleKey(QKeyEvent* AEvent);
    // The focusable controls of the active page in tab order.
    std::vector<QWidget*> ControlesDaAba(int APage) const;
    // The first page after APage whose tab is shown; -1 when none follows.
    int ProximaPaginaVisivel(int APage) const;

protected:
    void showEvent(QShowEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;
    // The edit controls inside the edit page.
    std::vector<QWidget*> CamposDoCadastro() const;
    // Whether the control is shown on its edit page (the page itself may be an inactive one).
    bool VisivelNoCadastro(const QWidget* AControl) const;
    // Marks as required (tag 1) every field whose column the database requires.
    void MarcarColunasObrigatorias();

    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    std::unique_ptr<TCadastroPresenter> FPresenter;
    QWidget* FContainer;
    QWidget* FPanelGrid;
    QWidget* FPanelPopup;
    Platform::Widgets::TButtonBar* FPanelBotoes;
    QWidget* FPanelCadastro;
    Platform::Widgets::TPageControl* FPageControl;
    QWidget* FTabSheet1;
    QLabel* FStatusHint;
    QMetaObject::Connection FFocusConnection;
    // A value outside its editor's limits is being told: the focus that the message moves checks nothing.
    bool FAvisandoLimites = false;
    QLabel* FStatusLog;
    TServerGridView* FGrid;
    QPushButton *FBtNovo, *FBtEditar, *FBtCancelar, *FBtSalvar, *FBtSair, *FBtDeletar, *FBtImprimir,
        *FBtModoCadastro;
    QLabel* FLegendas[4];
    QPointer<QWidget> FPrimeiroInvalido;
    bool FResultadoOk = false;
    bool FCloseOk = false;
    bool FShown = false;
    bool FCreated = false;
};

} // namespace Zuv::Ui
