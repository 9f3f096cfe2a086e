// The base window of every register screen: its grid and edit pages and the edit cycle's button bar.
#include "Vantrel.UI.Base.Cadastro.h"
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include "Platform.Widgets.ButtonEdit.h"
#include "Platform.Widgets.Controls.h"
#include "Platform.Widgets.Pages.h"
#include "Vantrel.Audit.UI.LogEventos.h"
#include "Vantrel.UI.Base.h"
#include "Vantrel.UI.Comportamentos.h"
#include "Vantrel.UI.Grid.Server.h"
#include "Vantrel.UI.Janelas.h"
#include "Vantrel.UI.Texto.h"
#include "Vantrel.Utils.Dialog.h"
#include "UFuncoes.Cores.h"
#include "uDMControles.h"
#include "uQtDesktopShell.h"

namespace Zuv::Ui {

using Platform::Widgets::Rgb;
using Platform::Widgets::SetColors;
using Platform::Widgets::Tag;

namespace {

// Decides what CamposDoCadastro returns. Push buttons and group boxes count, so that they are
// enabled and disabled with the page, but the methods that clear or colour fields have to skip
// them.
bool IsEditKind(const QWidget* AWidget) {
    return qobject_cast<const QLineEdit*>(AWidget) || qobject_cast<const QComboBox*>(AWidget) ||
           qobject_cast<const QCheckBox*>(AWidget) || qobject_cast<const QGroupBox*>(AWidget) ||
           qobject_cast<const QRadioButton*>(AWidget) || qobject_cast<const QPlainTextEdit*>(AWidget) ||
           qobject_cast<const QTextEdit*>(AWidget) || qobject_cast<const QAbstractSpinBox*>(AWidget) ||
           qobject_cast<const QPushButton*>(AWidget) || qobject_cast<const QListWidget*>(AWidget);
}

// A line edit inside a combo box belongs to the combo.
bool IsInnerPart(const QWidget* AWidget) {
    return qobject_cast<const QLineEdit*>(AWidget) && qobject_cast<const QComboBox*>(AWidget->parentWidget());
}

// Tells an untouched mask editor from a filled one, whose text may hold separators even when
// nothing was typed: "  /  /    " has no digit and counts as empty, "1 /  /    " does not.
bool HasDigit(const QString& AText) {
    for (QChar c : AText)
        if (c.isDigit())
            return true;
    return false;
}

} // namespace

// Builds the grid and button bar above the edit page, then the presenter, then the connections
// that forward events to it. A derived screen's controls and overrides do not exist yet at this
// point, so the work that needs them waits for FormCreate and the first showEvent.
TFVantrelUIBaseCadastro::TFVantrelUIBaseCadastro(
    const QString& AName, std::string ADesignSQL, QWidget* AParent,
    std::function<std::shared_ptr<Platform::Db::IDBConnection>()> AConnection, IGridManager* AGridManager)
    : QDialog(AParent) {
    setObjectName(AName);
    setWindowTitle(AName);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    FContainer = new QWidget(this);
    FContainer->setObjectName(QStringLiteral("PanelContainer_Grid_Botoes"));
    auto* container = new QVBoxLayout(FContainer);
    container->setContentsMargins(0, 0, 0, 0);
    container->setSpacing(0);
    FPanelGrid = new QWidget(FContainer);
    FPanelGrid->setObjectName(QStringLiteral("PanelGrid"));
    FPanelGrid->setStyleSheet(QStringLiteral("#PanelGrid { background-color: rgb(243, 243, 243); }"));
    auto* gridLayout = new QVBoxLayout(FPanelGrid);
    gridLayout->setContentsMargins(2, 2, 2, 2);
    // The grid manager the form registers with serves the grid's events when it is the server grids' manager.
    auto* serverManager = dynamic_cast<TcxGridManager*>(AGridManager ? AGridManager : &GridManager());
    FGrid = new TServerGridView(QStringLiteral("view"), std::move(ADesignSQL), std::move(AConnection),
                                serverManager, FPanelGrid);
    // A form named "X" gets the key "X.view".
    FGrid->SetViewKey(AName.toStdString() + ".view");
    gridLayout->addWidget(FGrid, 1);
    FPanelPopup = new QWidget(FPanelGrid);
    FPanelPopup->setObjectName(QStringLiteral("PanelPopup"));
    auto* popupLayout = new QHBoxLayout(FPanelPopup);
    popupLayout->setContentsMargins(0, 0, 0, 0);
    FBtModoCadastro = new QPushButton(QStringLiteral("Modo Cadastro [F8]"), FPanelPopup);
    FBtModoCadastro->setObjectName(QStringLiteral("btModoCadastro"));
    popupLayout->addStretch(1);
    popupLayout->addWidget(FBtModoCadastro);
    gridLayout->addWidget(FPanelPopup);
    container->addWidget(FPanelGrid, 1);

    FPanelBotoes = new Platform::Widgets::TButtonBar(FContainer);
    FPanelBotoes->setObjectName(QStringLiteral("PanelBotoes"));
    // The order of these names and texts fixes the indexes that SetLegendas uses: 0 tabs, 1
    // grouping, 2 details, 3 filter bar.
    const char* legendNames[4] = {"lb_navegar_abas", "lb_agrupamento", "lb_detalhes", "lb_busca_repeticao"};
    const char* legendTexts[4] = {"[Alt + setas] Navegar pelas abas", "[F6] Agrupamento",
                                  "[F7] Exibir Detalhes", "[F3] Barra de Filtro"};
    for (int i = 0; i < 4; ++i) {
        FLegendas[i] = new QLabel(QString::fromUtf8(legendTexts[i]));
        FLegendas[i]->setObjectName(QString::fromLatin1(legendNames[i]));
        FPanelBotoes->AddLeft(FLegendas[i]);
    }
    FBtNovo = FPanelBotoes->AddButton(QStringLiteral("btNovo"), QStringLiteral("Novo [INS]"));
    FBtEditar = FPanelBotoes->AddButton(QStringLiteral("btEditar"), QStringLiteral("Editar [F2]"));
    FBtCancelar = FPanelBotoes->AddButton(QStringLiteral("btCancelar"), QStringLiteral("Cancelar [ESC]"));
    FBtSalvar = FPanelBotoes->AddButton(QStringLiteral("btSalvar"), QStringLiteral("Salvar [F4]"));
    FBtSair = FPanelBotoes->AddButton(QStringLiteral("btSair"), QStringLiteral("Sair [ESC]"));
    FBtDeletar = FPanelBotoes->AddButton(QStringLiteral("btDeletar"), QStringLiteral("Deletar [DEL]"));
    FBtImprimir = FPanelBotoes->AddButton(QStringLiteral("btImprimir"), QStringLiteral("Imprimir"));
    // Stays hidden until SetBotoesVisiveis is told to show it.
    FBtImprimir->hide();
    container->addWidget(FPanelBotoes);
    root->addWidget(FContainer, 1);

    FPanelCadastro = new QWidget(this);
    FPanelCadastro->setObjectName(QStringLiteral("PanelCadastro"));
    auto* cadastro = new QVBoxLayout(FPanelCadastro);
    cadastro->setContentsMargins(0, 0, 0, 0);
    cadastro->setSpacing(0);
    FPageControl = new Platform::Widgets::TPageControl(FPanelCadastro);
    FPageControl->setObjectName(QStringLiteral("PageControlCadastro"));
    // Created without a parent because addTab hands the page over to the tab control.
    FTabSheet1 = new QWidget;
    FTabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    FPageControl->addTab(FTabSheet1, QStringLiteral("Cadastro"));
    // Pages taller than the screen scroll; the status bar below them stays in sight.
    cadastro->addWidget(AreaRolavel(FPageControl, FPanelCadastro), 1);
    auto* status = new QWidget(FPanelCadastro);
    status->setObjectName(QStringLiteral("StatusBar"));
    status->setStyleSheet(QStringLiteral("#StatusBar { background-color: rgb(243, 243, 243); }"));
    auto* statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(4, 2, 4, 2);
    FStatusHint = new QLabel(status);
    FStatusHint->setObjectName(QStringLiteral("statusbar_hint"));
    // A long hint of the focused field takes the room the bar has; it never widens the window past the
    // screen.
    FStatusHint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    FStatusLog = new QLabel(QStringLiteral("Auditoria"), status);
    FStatusLog->setObjectName(QStringLiteral("status_log"));
    FStatusLog->setStyleSheet(QStringLiteral("QLabel { color: purple; font-weight: bold; }"
                                             "QLabel:hover { color: red; text-decoration: underline; }"));
    FStatusLog->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so the click on the link is caught in eventFilter.
    FStatusLog->installEventFilter(this);
    statusLayout->addWidget(FStatusHint, 1);
    statusLayout->addWidget(FStatusLog);
    cadastro->addWidget(status);
    // With stretch 0 the edit page keeps its natural height and the grid takes the spare room;
    // SetEditPageFills swaps the two.
    root->addWidget(FPanelCadastro, 0);

    // The presenter keeps references to this form and to the grid, so the grid must exist first.
    FPresenter = std::make_unique<TCadastroPresenter>(*this, *FGrid, AGridManager);
    FPresenter->SetDesignCaption(AName.toStdString());

    // The button, grid and page handlers run through Guarded, so that an exception thrown by the
    // presenter does not escape into Qt's event loop.
    connect(FBtNovo, &QPushButton::clicked, this, [this] { Guarded([this] { FPresenter->BtNovo(); }); });
    connect(FBtEditar, &QPushButton::clicked, this, [this] { Guarded([this] { FPresenter->BtEditar(); }); });
    connect(FBtCancelar, &QPushButton::clicked, this,
            [this] { Guarded([this] { FPresenter->BtCancelar(); }); });
    connect(FBtSalvar, &QPushButton::clicked, this, [this] { Guarded([this] { FPresenter->BtSalvar(); }); });
    connect(FBtSair, &QPushButton::clicked, this, [this] { Guarded([this] { FPresenter->BtSair(); }); });
    connect(FBtDeletar, &QPushButton::clicked, this,
            [this] { Guarded([this] { FPresenter->BtDeletar(); }); });
    connect(FBtImprimir, &QPushButton::clicked, this,
            [this] { Guarded([this] { FPresenter->BtImprimir(); }); });
    connect(FBtModoCadastro, &QPushButton::clicked, this,
            [this] { Guarded([this] { FPresenter->BtModoCadastro(); }); });
    FGrid->OnDblClick = [this] { Guarded([this] { FPresenter->GridDblClick(); }); };
    FGrid->OnCellClick = [this] { Guarded([this] { FPresenter->GridCellClick(); }); };
    FPageControl->SetOnChanging([this](int) {
        // Starts as false so that a check that throws refuses the page change.
        bool allowed = false;
        Guarded([&] { allowed = FPresenter->PageControlChanging(); });
        return allowed;
    });
    // The signal belongs to the application and fires for focus moves in other windows too, hence
    // the tests on both widgets. The connection is kept so that the destructor can cut it.
    FFocusConnection = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* AOld, QWidget* ANow) {
        // The hint pane shows the hint of the focused edit control.
        if (ANow && FPanelCadastro->isAncestorOf(ANow))
            FStatusHint->setText(ANow->toolTip());
        else
            FStatusHint->clear();
        // Leaving an editor whose value lies outside its limits (a money or date editor) tells so, and the
        // editor keeps the focus.
        if (FAvisandoLimites || !AOld || !ANow || !FPanelCadastro->isAncestorOf(AOld) ||
            ANow->window() != this)
            return;
        const QString erro = Platform::Widgets::LimitsError(AOld);
        if (erro.isEmpty())
            return;
        // The message box and the setFocus call move the focus themselves and bring this handler
        // back. The flag makes those nested calls return before the limits are checked, or the
        // warning could repeat.
        FAvisandoLimites = true;
        Vantrel::Core::TDialogUtils::ShowMessage(erro.toStdString(), Vantrel::Core::TMsgDlgType::mtWarning);
        AOld->setFocus();
        FAvisandoLimites = false;
    });
    new TKeyPreview(this, [this](QKeyEvent* AEvent) { return HandleKey(AEvent); });
    InstalarComportamentosComuns();
}

// The focus moves while the window closes and its children go, after this form's own members are gone:
// neither the hint handler nor a control's handler may see it.
TFVantrelUIBaseCadastro::~TFVantrelUIBaseCadastro() {
    disconnect(FFocusConnection);
    DisconnectFormHandlers(this);
}

// Runs the work and hands whatever it throws to HandleException. A variable that the work was to
// set keeps its earlier value after an exception, so callers start it with the answer that fits a
// failure, which is false throughout this form.
void TFVantrelUIBaseCadastro::Guarded(const std::function<void()>& AWork) {
    try {
        AWork();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

QWidget* TFVantrelUIBaseCadastro::AddPage(const QString& ACaption) {
    auto* page = new QWidget;
    // The name is taken from the count before the page is added: with only TabSheet1 present, the
    // new page is TabSheet2.
    page->setObjectName(QStringLiteral("TabSheet%1").arg(FPageControl->count() + 1));
    FPageControl->addTab(page, ACaption);
    return page;
}

// The search goes through all descendants of the edit panel, on pages that are not current too.
// The list is built anew on each call, so controls that a screen adds later are found without
// being registered.
std::vector<QWidget*> TFVantrelUIBaseCadastro::CamposDoCadastro() const {
    std::vector<QWidget*> fields;
    for (QWidget* w : FPanelCadastro->findChildren<QWidget*>())
        if (IsEditKind(w) && !IsInnerPart(w))
            fields.push_back(w);
    return fields;
}

// Also puts the border back to its resting colour, which removes the marks left by a failed
// validation or a refusal.
void TFVantrelUIBaseCadastro::LimparCampos() {
    for (QWidget* w : CamposDoCadastro()) {
        if (qobject_cast<QPushButton*>(w) || qobject_cast<QGroupBox*>(w))
            continue;
        SetColors(w, Rgb(CorBordaPadrao), Rgb(CorPreenchimento));
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->clear();
        else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
            m->clear();
        else if (auto* t = qobject_cast<QTextEdit*>(w))
            t->clear();
        else if (auto* c = qobject_cast<QComboBox*>(w)) {
            // An editable combo can hold typed text that belongs to no item, so the text is
            // cleared apart from the selection.
            c->setCurrentIndex(-1);
            if (c->isEditable())
                c->clearEditText();
        } else if (auto* k = qobject_cast<QCheckBox*>(w))
            k->setChecked(false);
        else if (auto* r = qobject_cast<QRadioButton*>(w)) {
            // Qt does not let the checked button of an exclusive group be unchecked, so
            // exclusivity is lifted for the change and then put back.
            r->setAutoExclusive(false);
            r->setChecked(false);
            r->setAutoExclusive(true);
        } else if (auto* list = qobject_cast<QListWidget*>(w)) {
            // A check list keeps its items, every one unchecked.
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->flags() & Qt::ItemIsUserCheckable)
                    list->item(i)->setCheckState(Qt::Unchecked);
        }
    }
}

void TFVantrelUIBaseCadastro::HabilitarCampos(bool AEnabled) {
    for (QWidget* w : CamposDoCadastro()) {
        if (!qobject_cast<QPushButton*>(w) && !qobject_cast<QGroupBox*>(w))
            SetColors(w, Rgb(AEnabled ? CorBordaPadrao : CorBordaDesabilitada), Rgb(CorPreenchimento));
        // Tag -1 marks a control that stays disabled whatever is asked, such as a field the user
        // may read but not change.
        w->setEnabled(Tag(w) == -1 ? false : AEnabled);
    }
}

// Colours the fields with tag 1, hidden ones included, whether or not they hold a value.
void TFVantrelUIBaseCadastro::MudarCorCamposObrigatorios(unsigned ACor) {
    for (QWidget* w : CamposDoCadastro())
        if (Tag(w) == 1)
            SetColors(w, Rgb(ACor), Rgb(CorPreenchimento));
}

// Tells whether a required field counts for validation. isVisible would not do, as it is false for
// each control on a page that is not current.
bool TFVantrelUIBaseCadastro::VisivelNoCadastro(const QWidget* AControl) const {
    // The control's own visibility: a page that is not the current one (of the edit pages, or of a screen's
    // own tabs inside them) hides its controls without making them hidden fields.
    for (const QWidget* w = AControl; w && w != this; w = w->parentWidget()) {
        // The climb ends at the edit panel, so hiding the whole panel does not turn its fields
        // into hidden ones.
        if (w == FPanelCadastro)
            return true;
        if (!w->isHidden())
            continue;
        // A tab page sits in the stack inside its QTabWidget, so the tab control is the page's
        // grandparent. A hidden widget that is a page with a visible tab is merely not current,
        // and the climb goes on; any other hidden widget makes the field hidden.
        const QWidget* pilha = w->parentWidget();
        const auto* abas = pilha ? qobject_cast<const QTabWidget*>(pilha->parentWidget()) : nullptr;
        const int index = abas ? abas->indexOf(const_cast<QWidget*>(w)) : -1;
        if (index < 0 || !abas->isTabVisible(index))
            return false;
    }
    return true;
}

// Clears the marks and the remembered field of the previous run, then checks all visible required
// fields without stopping at the first failure, so that the user sees the failing ones together.
bool TFVantrelUIBaseCadastro::ValidarCamposObrigatorios(unsigned ACor) {
    MudarCorCamposObrigatorios(CorBordaPadrao);
    FPrimeiroInvalido = nullptr;
    bool ok = true;
    for (QWidget* w : CamposDoCadastro()) {
        if (Tag(w) != 1 || !VisivelNoCadastro(w))
            continue;
        // An incomplete or impossible date in a mask editor fails with mark false: it blocks the
        // save and can take the focus, but its border is not coloured.
        bool failed = false, mark = true;
        // The mask editor is tested ahead of the plain line edit, because its separators would
        // make an empty one pass the trimmed text test.
        if (auto* mask = qobject_cast<Platform::Widgets::TMaskEdit*>(w)) {
            if (!HasDigit(mask->text()))
                failed = true;
            else if (mask->IsDateMask() && !mask->IsValidDate())
                failed = true, mark = false;
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            failed = e->text().trimmed().isEmpty();
        } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
            failed = m->toPlainText().trimmed().isEmpty();
        } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
            failed = t->toPlainText().trimmed().isEmpty();
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            // Judged by the selected item, not by the text.
            failed = c->currentIndex() < 0;
        } else if (auto* list = qobject_cast<QListWidget*>(w)) {
            // A required list needs at least one item; whether items are checked is not looked at.
            failed = list->count() == 0;
        }
        if (!failed)
            continue;
        if (mark)
            SetColors(w, Rgb(ACor), Rgb(CorPreenchimento));
        // The first failure in the order of CamposDoCadastro is the one that gets the focus and
        // names the message.
        if (!FPrimeiroInvalido)
            FPrimeiroInvalido = w;
        ok = false;
    }
    return ok;
}

void TFVantrelUIBaseCadastro::FocarPrimeiroInvalido() {
    if (!FPrimeiroInvalido)
        return;
    FocarCampoRecusado(FPrimeiroInvalido);
}

// Forces the field's page open before setarFoco runs. By then the page is already current, so the
// unforced call inside setarFoco finds nothing to change and PermitirMudarAba cannot stop it.
void TFVantrelUIBaseCadastro::FocarCampoRecusado(QWidget* ACampo) {
    if (!ACampo)
        return;
    // The page of the field a refusal names is shown, whatever the page-change block says.
    MostrarPaginasDoCampo(ACampo, true);
    setarFoco(ACampo);
}

// Makes the pages around a field current and scrolls to it. False means that the edit page's own
// change was blocked; tabs further in may already have been switched by then, as the climb starts
// at the field.
bool TFVantrelUIBaseCadastro::MostrarPaginasDoCampo(QWidget* ACampo, bool AForcar) {
    // From the field outwards: a page of a tab control inside the edit page (a screen's own tabs) and the
    // edit page's own page, which changes only while page changes are allowed (unless forced).
    for (QWidget* w = ACampo; w && w != this; w = w->parentWidget()) {
        QWidget* pilha = w->parentWidget();
        auto* abas = pilha ? qobject_cast<QTabWidget*>(pilha->parentWidget()) : nullptr;
        if (!abas)
            continue;
        const int index = abas->indexOf(w);
        // A widget that is no page, a page already current and a page whose tab is hidden need no
        // change.
        if (index < 0 || index == abas->currentIndex() || !abas->isTabVisible(index))
            continue;
        if (abas == FPageControl) {
            if (!AForcar && !FPresenter->PermitirMudarAba)
                return false;
            FPageControl->ForceActivePage(index);
        } else {
            abas->setCurrentIndex(index);
        }
    }
    // A page taller than the window scrolls to the field.
    for (QWidget* w = ACampo->parentWidget(); w && w != this; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w))
            area->ensureWidgetVisible(ACampo);
    return true;
}

void TFVantrelUIBaseCadastro::setarFoco(QWidget* AComponente) {
    if (!AComponente)
        return;
    // The result is not used: the focus is requested even when the page change was blocked.
    MostrarPaginasDoCampo(AComponente, false);
    AComponente->setFocus(Qt::OtherFocusReason);
}

// Lists the controls that Tab can reach on one page, in tab order. FocarProximoControle,
// AvancarCampo and UltimoControleDaAba rely on this order. An unknown page index gives an empty
// list.
std::vector<QWidget*> TFVantrelUIBaseCadastro::ControlesDaAba(int APage) const {
    std::vector<QWidget*> result;
    QWidget* page = FPageControl->widget(APage);
    if (!page)
        return result;
    // Tab order: the form's focus chain, the controls that lie on the page.
    auto* self = const_cast<TFVantrelUIBaseCadastro*>(this);
    // The focus chain is a ring through the whole window, so the walk ends when it is back at the
    // form.
    for (QWidget* w = self->nextInFocusChain(); w && w != self; w = w->nextInFocusChain()) {
        if (!page->isAncestorOf(w))
            continue;
        // Visibility is asked relative to the page, so the list can also be built for a page that
        // is not on the screen. A combo's inner editor is left out, since the combo stands for it.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(page) && !IsInnerPart(w))
            result.push_back(w);
    }
    return result;
}

// With the focus in an editable combo, the focused widget may be its inner editor, which is not in
// the list; the combo is compared instead. A page without reachable controls gives false.
bool TFVantrelUIBaseCadastro::UltimoControleDaAba() const {
    const auto controls = ControlesDaAba(FPageControl->currentIndex());
    QWidget* active = focusWidget();
    if (active && IsInnerPart(active))
        active = active->parentWidget();
    return !controls.empty() && active == controls.back();
}

// Does not wrap round: with pages 0, 1 and 2 and page 1 hidden, page 0 leads to 2 and page 2 leads
// to -1.
int TFVantrelUIBaseCadastro::ProximaPaginaVisivel(int APage) const {
    // A page the screen hid (one that does not apply to the entity) is passed over.
    for (int i = APage + 1; i < FPageControl->count(); ++i)
        if (FPageControl->isTabVisible(i))
            return i;
    return -1;
}

void TFVantrelUIBaseCadastro::FocarProximoControle() {
    const int page = FPageControl->currentIndex();
    // From the last control the step is to the next shown page, and this method then sets no focus
    // itself; AvancarCampo does that for Enter.
    if (const int next = UltimoControleDaAba() ? ProximaPaginaVisivel(page) : -1; next >= 0) {
        FPageControl->ForceActivePage(next);
        return;
    }
    const auto controls = ControlesDaAba(page);
    QWidget* active = focusWidget();
    if (active && IsInnerPart(active))
        active = active->parentWidget();
    auto it = std::find(controls.begin(), controls.end(), active);
    // The focus is outside this page's controls, so the page is entered at its first one.
    if (it == controls.end()) {
        if (!controls.empty())
            setarFoco(controls.front());
        return;
    }
    // On the last control with no further page the focus stays where it is.
    if (++it != controls.end())
        setarFoco(*it);
}

// Differs from FocarProximoControle at the end of a page: it also focuses the first control of the
// page it opens. Elsewhere on the page it hands over to that method.
void TFVantrelUIBaseCadastro::AvancarCampo() {
    const int page = FPageControl->currentIndex();
    if (UltimoControleDaAba()) {
        if (const int following = ProximaPaginaVisivel(page); following >= 0) {
            FPageControl->ForceActivePage(following);
            const auto next = ControlesDaAba(following);
            if (!next.empty())
                next.front()->setFocus(Qt::TabFocusReason);
        } else {
            // No page is left, so the focus follows the window's own tab chain out of the page.
            focusNextChild();
        }
        return;
    }
    FocarProximoControle();
}

// Visibility is asked relative to the form, so a hidden button or bar gives false even though the
// button is enabled, and the caller can then choose another step.
bool TFVantrelUIBaseCadastro::FocarBotaoSalvar() {
    if (!FBtSalvar->isEnabled() || !FBtSalvar->isVisibleTo(this))
        return false;
    FBtSalvar->setFocus(Qt::OtherFocusReason);
    return true;
}

int TFVantrelUIBaseCadastro::PageCount() const {
    return FPageControl->count();
}
int TFVantrelUIBaseCadastro::ActivePage() const {
    return FPageControl->currentIndex();
}
void TFVantrelUIBaseCadastro::SetActivePage(int AIndex) {
    FPageControl->ForceActivePage(AIndex);
}
bool TFVantrelUIBaseCadastro::PageVisible(int AIndex) const {
    return FPageControl->isTabVisible(AIndex);
}

void TFVantrelUIBaseCadastro::ShowGridPanel(bool AShow) {
    FPanelGrid->setVisible(AShow);
}
bool TFVantrelUIBaseCadastro::GridPanelShown() const {
    // isHidden reads the panel's own setting, so this and the similar queries below report what
    // the matching Show call set, even before the form is on the screen or while the container is
    // hidden.
    return !FPanelGrid->isHidden();
}
void TFVantrelUIBaseCadastro::ShowButtonBar(bool AShow) {
    FPanelBotoes->setVisible(AShow);
}
bool TFVantrelUIBaseCadastro::ButtonBarShown() const {
    return !FPanelBotoes->isHidden();
}
void TFVantrelUIBaseCadastro::ShowEditPage(bool AShow) {
    FPanelCadastro->setVisible(AShow);
}
bool TFVantrelUIBaseCadastro::EditPageShown() const {
    return !FPanelCadastro->isHidden();
}
void TFVantrelUIBaseCadastro::ShowPopupBar(bool AShow) {
    FPanelPopup->setVisible(AShow);
}
bool TFVantrelUIBaseCadastro::PopupBarShown() const {
    return !FPanelPopup->isHidden();
}
void TFVantrelUIBaseCadastro::ShowContainer(bool AShow) {
    // Hides or shows the grid panel and the button bar together and leaves their own settings as
    // they are.
    FContainer->setVisible(AShow);
}
bool TFVantrelUIBaseCadastro::ContainerShown() const {
    return !FContainer->isHidden();
}

// The part with stretch 1 takes the spare height. The cast relies on the QVBoxLayout that the
// constructor installs, so a screen must not replace the form's main layout.
void TFVantrelUIBaseCadastro::SetEditPageFills(bool AFills) {
    auto* root = static_cast<QVBoxLayout*>(layout());
    root->setStretchFactor(FContainer, AFills ? 0 : 1);
    root->setStretchFactor(FPanelCadastro, AFills ? 1 : 0);
}

// The print button comes as a separate argument because RBotoes has no member for it; SetBotoes
// accordingly leaves its enabled state alone.
void TFVantrelUIBaseCadastro::SetBotoesVisiveis(const RBotoes& AVisible, bool AImprimir) {
    FBtNovo->setVisible(AVisible.Novo);
    FBtEditar->setVisible(AVisible.Editar);
    FBtCancelar->setVisible(AVisible.Cancelar);
    FBtDeletar->setVisible(AVisible.Deletar);
    FBtSalvar->setVisible(AVisible.Salvar);
    FBtSair->setVisible(AVisible.Sair);
    FBtImprimir->setVisible(AImprimir);
}

void TFVantrelUIBaseCadastro::SetBotoes(const RBotoes& AEnabled) {
    FBtNovo->setEnabled(AEnabled.Novo);
    FBtEditar->setEnabled(AEnabled.Editar);
    FBtCancelar->setEnabled(AEnabled.Cancelar);
    FBtDeletar->setEnabled(AEnabled.Deletar);
    FBtSalvar->setEnabled(AEnabled.Salvar);
    FBtSair->setEnabled(AEnabled.Sair);
}

// Reads the widgets instead of a stored copy. isEnabled is also false for a button whose parent is
// disabled.
RBotoes TFVantrelUIBaseCadastro::Botoes() const {
    RBotoes b;
    b.Novo = FBtNovo->isEnabled();
    b.Editar = FBtEditar->isEnabled();
    b.Cancelar = FBtCancelar->isEnabled();
    b.Deletar = FBtDeletar->isEnabled();
    b.Salvar = FBtSalvar->isEnabled();
    b.Sair = FBtSair->isEnabled();
    return b;
}

void TFVantrelUIBaseCadastro::SetCaption(const std::string& ACaption) {
    setWindowTitle(Q(ACaption));
}

void TFVantrelUIBaseCadastro::SetIconIndex(int AIndex) {
    setWindowIcon(dmControles().FormIcon(AIndex));
}

void TFVantrelUIBaseCadastro::SetLegendas(const RLegendas& L) {
    // The indexes follow the order of the labels in the constructor.
    FLegendas[0]->setVisible(L.NavegarAbas);
    FLegendas[1]->setVisible(L.Agrupamento);
    FLegendas[2]->setVisible(L.Detalhes);
    FLegendas[2]->setText(Q(L.DetalhesTexto));
    FLegendas[3]->setVisible(L.BuscaRepeticao);
    FLegendas[3]->setText(Q(L.BuscaRepeticaoTexto));
    // The colour goes into the style sheet in hexadecimal form: clMaroon, 0x800000, gives "color:
    // #800000;".
    FLegendas[3]->setStyleSheet(QStringLiteral("color: %1;").arg(Rgb(L.BuscaRepeticaoCor).name()));
}

void TFVantrelUIBaseCadastro::Fechar(bool AOk) {
    // Set before close, because closeEvent runs inside that call and reads it.
    FCloseOk = AOk;
    close();
}

std::string TFVantrelUIBaseCadastro::NomeClasse() const {
    // metaObject is virtual, so a derived screen that declares Q_OBJECT gives its own class name.
    return metaObject()->className();
}

// Sorts the focused widget for the presenter's keyboard rules. The order of the tests matters: an
// editor inside the grid counts as grid, whatever its own kind.
TFocusKind TFVantrelUIBaseCadastro::FocusKind() const {
    QWidget* w = focusWidget();
    if (!w)
        return TFocusKind::None;
    if (w == FGrid || FGrid->isAncestorOf(w))
        return TFocusKind::Grid;
    if (qobject_cast<Platform::Widgets::TButtonEdit*>(w))
        return TFocusKind::ButtonEdit;
    // The focus may be on the combo or on the line edit inside it; both count as the combo.
    if (qobject_cast<QComboBox*>(w) || qobject_cast<QComboBox*>(w->parentWidget()))
        return TFocusKind::ComboBox;
    // Whatever else needs Enter for itself is reported as a memo, so the presenter can tell it
    // from a field that Enter should leave.
    if (TakesEnter(w))
        return TFocusKind::Memo;
    return TFocusKind::Other;
}

bool TFVantrelUIBaseCadastro::FocusedButtonEditHasHandler() const {
    const auto* e = qobject_cast<const Platform::Widgets::TButtonEdit*>(focusWidget());
    // Needs an enabled editor with a click handler assigned; a button edit without one is no
    // lookup.
    return e && e->isEnabled() && e->OnButtonClick;
}

void TFVantrelUIBaseCadastro::ClearFocusedButtonEdit() {
    if (auto* e = qobject_cast<Platform::Widgets::TButtonEdit*>(focusWidget()))
        e->clear();
}

void TFVantrelUIBaseCadastro::PressFocusedButtonEdit() {
    if (auto* e = qobject_cast<Platform::Widgets::TButtonEdit*>(focusWidget()))
        e->ClickButton();
}

void TFVantrelUIBaseCadastro::DropDownFocusedCombo() {
    QWidget* w = focusWidget();
    auto* combo = qobject_cast<QComboBox*>(w);
    // In an editable combo the inner editor has the focus, so its parent is tried.
    if (!combo && w)
        combo = qobject_cast<QComboBox*>(w->parentWidget());
    if (combo)
        combo->showPopup();
}

void TFVantrelUIBaseCadastro::ToggleMaximized() {
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void TFVantrelUIBaseCadastro::AbrirAuditoria(const std::string& ATabela, const std::string& AChave) {
    TFVantrelAuditUILogEventos viewer;
    viewer.nome_tabela = ATabela;
    viewer.chave = AChave;
    viewer.exec();
}

namespace {

TKey KeyOf(const QKeyEvent* AEvent) {
    switch (AEvent->key()) {
    case Qt::Key_Return:
    // Enter on the main keyboard and on the numeric keypad are the same key to the presenter.
    case Qt::Key_Enter:
        return TKey::Enter;
    case Qt::Key_Escape:
        return TKey::Escape;
    case Qt::Key_Up:
        return TKey::Up;
    case Qt::Key_Down:
        return TKey::Down;
    case Qt::Key_Left:
        return TKey::Left;
    case Qt::Key_Right:
        return TKey::Right;
    case Qt::Key_Insert:
        return TKey::Insert;
    case Qt::Key_Delete:
        return TKey::Delete;
    case Qt::Key_F2:
        return TKey::F2;
    case Qt::Key_F3:
        return TKey::F3;
    case Qt::Key_F4:
        return TKey::F4;
    case Qt::Key_F6:
        return TKey::F6;
    case Qt::Key_F7:
        return TKey::F7;
    case Qt::Key_F8:
        return TKey::F8;
    case Qt::Key_F12:
        return TKey::F12;
    case Qt::Key_C:
        return TKey::C;
    // HandleKey leaves these keys to the focused control.
    default:
        return TKey::Other;
    }
}

} // namespace

// Translates a key for the presenter and returns whether it was taken. If the presenter throws,
// the error is reported and the key counts as not taken.
bool TFVantrelUIBaseCadastro::HandleKey(QKeyEvent* AEvent) {
    const TKey key = KeyOf(AEvent);
    if (key == TKey::Other)
        return false;
    TShiftState shift;
    shift.Shift = AEvent->modifiers() & Qt::ShiftModifier;
    shift.Alt = AEvent->modifiers() & Qt::AltModifier;
    shift.Ctrl = AEvent->modifiers() & Qt::ControlModifier;
    bool taken = false;
    Guarded([&] { taken = FPresenter->FormKeyDown(key, shift); });
    // Enter gets a second chance as a key press when the key-down step did not take it.
    // Shift+Enter passes too; Alt and Ctrl combinations do not.
    if (!taken && key == TKey::Enter && !shift.Alt && !shift.Ctrl)
        Guarded([&] { taken = FPresenter->FormKeyPress(key); });
    return taken;
}

void TFVantrelUIBaseCadastro::showEvent(QShowEvent* AEvent) {
    QDialog::showEvent(AEvent);
    // Qt sends this event each time the window is shown, while the preparation below must run
    // once.
    if (FShown)
        return;
    FShown = true;
    // A lookup's drop-down takes the size its lookup gives it.
    if (!FPresenter->Modo().Contains(TStateOfVisualComponents::modoPopup)) {
        // Takes the smaller value in each direction: a size hint of 900 by 350 gives a minimum of
        // 640 by 350.
        setMinimumSize(sizeHint().boundedTo(QSize(640, 400)));
        CaberNaTela(*this);
    }
    Guarded([this] {
        // The order counts: the fields are set up first, then the required tags, and both are in
        // place when the presenter starts the screen. An exception in one step skips the steps
        // after it.
        FormCreate();
        MarcarColunasObrigatorias();
        FPresenter->InternalShow();
    });
}

// Can be called before the window is shown; the call from showEvent then does nothing. The flag is
// set before the work, so a failed or nested call does not run it twice.
void TFVantrelUIBaseCadastro::FormCreate() {
    if (FCreated)
        return;
    FCreated = true;
    ConfigurarCampos();
    FPresenter->FormCreate();
}

void TFVantrelUIBaseCadastro::ConfigurarCampos() {
    // The focused field is highlighted: pale yellow with an orange border while it has the focus.
    for (QWidget* w : CamposDoCadastro())
        TCores::DestacarFoco(w);
}

void TFVantrelUIBaseCadastro::LimparFoco() {
    if (QWidget* w = focusWidget())
        w->clearFocus();
}

bool TFVantrelUIBaseCadastro::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (AWatched == FStatusLog && AEvent->type() == QEvent::MouseButtonRelease) {
        Guarded([this] { FPresenter->StatusLogClick(); });
        // The release is consumed, whichever mouse button it was.
        return true;
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

// Asks the presenter whether the form may close. The answer starts as false, so an error during
// the question keeps the window open.
void TFVantrelUIBaseCadastro::closeEvent(QCloseEvent* AEvent) {
    bool allowed = false;
    Guarded([&] { allowed = FPresenter->FormClose(); });
    if (!allowed) {
        AEvent->ignore();
        // A refused close drops the OK it was asked with; otherwise a later close by the window's
        // own button would report success.
        FCloseOk = false;
        return;
    }
    // The result is stored and the request cleared, so the form can be shown and closed again with
    // a fresh outcome.
    FResultadoOk = FCloseOk;
    FCloseOk = false;
    AEvent->accept();
    // A modal dialog is ended through done, which gives exec its result. A window that is not
    // modal has no such loop to end, so only the result code is set.
    if (isModal())
        done(FResultadoOk ? QDialog::Accepted : QDialog::Rejected);
    else
        setResult(FResultadoOk ? QDialog::Accepted : QDialog::Rejected);
}

} // namespace Zuv::Ui

#include "moc_Vantrel.UI.Base.Cadastro.cpp"
