// The main window: the tabbed MDI host, the menu and toolbar of the presenter, status bars and keys.
#include "UFPrincipal.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include "Platform.Widgets.Pages.h"
#include "Platform.Report.Preview.h"
#include "UAtualizacao.h"
#include "UDialogUtils.h"
#include "UFAtualizacao.h"
#include "UFBackupRestore.h"
#include "UFEscolherPeriodo.h"
#include "UFLogin.h"
#include "UFCadTabelasShell.h"
#include "UFImportaCNAE.h"
#include "Entidades.Zuv.h"
#include "Vantrel.Audit.UI.LogEventos.h"
#include "Vantrel.UI.Texto.h"
#include "uQtDesktopShell.h"
#include "Vantrel.UI.FormManager.h"
#include "Vantrel.UI.MainMenuController.h"

namespace Zuv::Ui {

using Zuv::App::TPainel;

namespace {

// Hosts the screens as tabs and gives the presenter a view to drive. Toolbar and menu clicks, the
// first show, the close and the Esc key go to the presenter through Run; the presenter acts
// through the view methods, which set panels, open screens or close the window. The form manager's
// events tell the menu controller which screens are open, and download progress comes in through
// TObserver. These partners may outlive the window, so the destructor cuts its ties with them
// before the presenter goes. RegistrarTelasShell separately adds some of the screens that
// AbrirTela can open.
QPixmap Circulo(int AIndice) {
    // The five circles: 0 connected (green), 1 yellow, 2 disconnected (red), 3 blue, 4 grey (design).
    static const QColor colors[] = {QColor(40, 170, 60), QColor(230, 190, 30), QColor(210, 50, 40),
                                    QColor(40, 110, 210), QColor(150, 150, 150)};
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // An index outside 0 to 4 falls to grey, so 7 and -1 draw the same circle as 4.
    painter.setBrush(colors[AIndice >= 0 && AIndice < 5 ? AIndice : 4]);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(1, 1, 12, 12);
    return pixmap;
}

// The index picks one of the 15 pictures below, and one out of range gives the first. The toolbar
// passes each button's Glyph here, so the order of the table must stay in step with those numbers.
QIcon Glifo(int AIndice) {
    static const QStyle::StandardPixmap pixmaps[] = {QStyle::SP_FileDialogDetailedView,
                                                     QStyle::SP_FileIcon,
                                                     QStyle::SP_DirHomeIcon,
                                                     QStyle::SP_FileDialogContentsView,
                                                     QStyle::SP_BrowserReload,
                                                     QStyle::SP_ArrowDown,
                                                     QStyle::SP_DialogApplyButton,
                                                     QStyle::SP_DriveFDIcon,
                                                     QStyle::SP_DriveHDIcon,
                                                     QStyle::SP_DialogCloseButton,
                                                     QStyle::SP_FileDialogNewFolder,
                                                     QStyle::SP_ComputerIcon,
                                                     QStyle::SP_DirIcon,
                                                     QStyle::SP_FileDialogListView,
                                                     QStyle::SP_DirOpenIcon};
    const QIcon icon =
        QApplication::style()->standardIcon(pixmaps[AIndice >= 0 && AIndice < 15 ? AIndice : 0]);
    // Some of the style's pictures come only in 16 pixels and would stand half as tall as their neighbours on
    // the toolbar: they are drawn at the toolbar's size.
    QSize largest;
    // A default QSize is -1 wide, so the first size listed is taken; an icon that lists none
    // leaves largest invalid and is returned unscaled.
    for (const QSize& size : icon.availableSizes())
        if (size.width() > largest.width())
            largest = size;
    // A 16 by 16 picture is drawn at 32 by 32; one 32 or more pixels wide is returned as it is.
    if (largest.isValid() && largest.width() < 32)
        return QIcon(icon.pixmap(largest).scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return icon;
}

} // namespace

// Receives the update's notices on behalf of the window. It is handed out as a shared pointer and
// so may live on after the window; Window is then null and the notices are dropped.
struct TFPrincipal::TObserver : Zuv::App::IAtualizadorObserver {
    TFPrincipal* Window;
    explicit TObserver(TFPrincipal* AWindow) : Window(AWindow) {}
    void Notificar(Zuv::App::AMessage AKind, int APercentual, const std::string& ATexto,
                   double AVelocidade) override {
        if (Window)
            Window->FPresenter->Notificar(AKind, APercentual, ATexto, AVelocidade);
    }
};

// The order counts: the host and the bars are built before the presenter's Criar, because view
// calls made from it would use their pointers, and the menu is filled after it.
TFPrincipal::TFPrincipal(QWidget* AParent)
    : QMainWindow(AParent), FPresenter(std::make_unique<Zuv::App::TPrincipalPresenter>(*this)),
      FObserver(std::make_shared<TObserver>(this)) {
    setObjectName("FPrincipal");
    setWindowTitle(TituloPrincipal());
    setMinimumSize(800, 600);
    FHost = new Platform::Widgets::TMdiHost(this);
    FHost->setObjectName("PainelTelaPrincipal");
    // The caption follows the active tab: "[MainFormCaption] - [[ChildFormCaption]]".
    connect(FHost, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* ASub) {
        // The active screen may rename itself, so its title is followed as well. UniqueConnection
        // keeps repeated activations of one tab from piling up connections; it needs a member
        // function as the slot, since Qt cannot recognise a repeated lambda.
        if (ASub && ASub->widget())
            connect(ASub->widget(), &QWidget::windowTitleChanged, this, &TFPrincipal::AtualizarTitulo,
                    Qt::UniqueConnection);
        AtualizarTitulo();
    });
    // The background picture lies behind the child windows.
    FHost->setBackground(QBrush(QColor(0xE9, 0xF1, 0xF8)));
    setCentralWidget(FHost);
    MontarToolbar();
    MontarStatus();
    auto& manager = FormManager();
    manager.SetMdiHost(FHost);
    // The report previews open as tabs beside the screens.
    Platform::Report::SetPreviewHost(FHost);
    auto& controller = Zuv::App::MainMenuController();
    // The destructor detaches by position, so the three tokens must go in as before show, after
    // close, activate.
    FTokens.push_back(manager.Eventos().OnBeforeShow().Attach([&controller](const TBeforeShowArgs& AArgs) {
        controller.AdicionarJanela(AArgs.Form(), AArgs.Form()->windowTitle().toStdString());
    }));
    FTokens.push_back(manager.Eventos().OnAfterClose().Attach(
        [&controller](const TAfterCloseArgs& AArgs) { controller.RemoverJanela(AArgs.Form()); }));
    FTokens.push_back(manager.Eventos().OnActivate().Attach(
        [&controller](const TActivateArgs& AArgs) { controller.JanelaAtivada(AArgs.Form()); }));
    // The form comes as a bare address used for comparison alone; one that is not among the tabs
    // activates nothing.
    controller.OnTrazer = [this](const void* AForm) {
        for (QMdiSubWindow* sub : FHost->subWindowList())
            if (sub->widget() == AForm)
                FHost->setActiveSubWindow(sub);
    };
    FPresenter->Criar();
    AtualizarMenu();
    // Installed on the application, the filter sees keys meant for the child screens before they
    // do.
    qApp->installEventFilter(this);
    Zuv::App::TAtualizacao::Instance().AddObserver(FObserver);
}

TFPrincipal::~TFPrincipal() {
    // The tab area and the screens outlive this body (QWidget deletes its children later): closing them
    // announces the next active tab and titles, which must no longer reach this window's handlers.
    FHost->disconnect(this);
    for (QMdiSubWindow* sub : FHost->subWindowList())
        if (sub->widget())
            sub->widget()->disconnect(this);
    qApp->removeEventFilter(this);
    // Cleared before the presenter is reset, since TObserver reaches the presenter through this
    // pointer.
    FObserver->Window = nullptr;
    auto& manager = FormManager();
    manager.Eventos().OnBeforeShow().Detach(FTokens[0]);
    manager.Eventos().OnAfterClose().Detach(FTokens[1]);
    manager.Eventos().OnActivate().Detach(FTokens[2]);
    auto& controller = Zuv::App::MainMenuController();
    // The controller is shared and OnTrazer holds this window's address; left set, it could be
    // called on a destroyed window.
    controller.OnTrazer = nullptr;
    controller.OnChanged = nullptr;
    controller.RegisterMenuJanela(nullptr);
    manager.SetMdiHost(nullptr);
    Platform::Report::SetPreviewHost(nullptr);
    // The presenter ends while this object is still a complete view, so a view call made from
    // Destruir finds live widgets.
    FPresenter->Destruir();
    FPresenter.reset();
}

void TFPrincipal::Run(const std::function<void()>& AAction) {
    RunGuarded(AAction);
}

QString TFPrincipal::TituloPrincipal() {
    return QStringLiteral("ZUV12D - Fenadral");
}

// An empty title adds nothing; a screen titled "Clientes" gives the main title followed by " -
// [Clientes]".
QString TFPrincipal::TituloComTela(const QString& ATituloTela) {
    return ATituloTela.isEmpty()
               ? TituloPrincipal()
               : TituloPrincipal() + QStringLiteral(" - [") + ATituloTela + QStringLiteral("]");
}

void TFPrincipal::AtualizarTitulo() {
    // The current tab stays current while the program is in the background; a tab on its way out counts no
    // more.
    QMdiSubWindow* atual = FHost->currentSubWindow();
    // The hidden attribute is read instead of isVisible(), which would also be false for an open
    // tab whenever the main window itself is hidden.
    const bool aberta = atual && atual->widget() && FHost->subWindowList().contains(atual) &&
                        !atual->testAttribute(Qt::WA_WState_Hidden);
    setWindowTitle(TituloComTela(aberta ? atual->widget()->windowTitle() : QString()));
}

void TFPrincipal::MontarToolbar() {
    FToolbar = addToolBar("RzToolbar2");
    FToolbar->setObjectName("RzToolbar2");
    FToolbar->setMovable(false);
    FToolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    FToolbar->setIconSize(QSize(32, 32));
    for (const auto& button : Zuv::App::BotoesToolbar()) {
        if (button.Name.empty()) {
            FToolbar->addSeparator();
            continue;
        }
        QAction* action = FToolbar->addAction(Glifo(button.Glyph), Q(button.Caption));
        action->setObjectName(Q(button.Name));
        action->setToolTip(QString());
        if (auto* tool = qobject_cast<QToolButton*>(FToolbar->widgetForAction(action))) {
            tool->setObjectName(Q(button.Name));
            tool->setMinimumSize(55, 55);
        }
        // Copied into the handler by value, since the click comes long after the loop's button is
        // out of scope.
        const std::string target = button.Action;
        connect(action, &QAction::triggered, this,
                [this, target] { Run([this, target] { FPresenter->Botao(target); }); });
    }
}

void TFPrincipal::MontarStatus() {
    // Makes a panel's label and enters it in FPaineis, where SetPainel and SetPainelVisivel look
    // it up. The window is its parent just until addWidget moves it to the row's widget.
    auto label = [this](TPainel APainel, const char* AName) {
        auto* l = new QLabel(this);
        l->setObjectName(AName);
        FPaineis[APainel] = l;
        return l;
    };
    // StatusBarBackupAutomatico, StatusBar2 and StatusBarPrincipal, top to bottom.
    auto* bottom = new QWidget(this);
    auto* rows = new QVBoxLayout(bottom);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    FBarraBackup = new QWidget(bottom);
    FBarraBackup->setObjectName("StatusBarBackupAutomatico");
    auto* backup = new QHBoxLayout(FBarraBackup);
    backup->addWidget(new QLabel("Backup Automático:", FBarraBackup));
    auto* glyph = new QLabel(FBarraBackup);
    glyph->setPixmap(Glifo(8).pixmap(16, 16));
    backup->addWidget(glyph);
    backup->addWidget(label(TPainel::spBackupAutomaticoMensagem, "spBackupAutomaticoMensagem"), 1);
    // A hidden row takes no space in the layout; SetBarraBackupVisivel brings it back.
    FBarraBackup->hide();
    rows->addWidget(FBarraBackup);

    auto* bar2 = new QWidget(bottom);
    bar2->setObjectName("StatusBar2");
    auto* second = new QHBoxLayout(bar2);
    second->setContentsMargins(6, 2, 6, 2);
    FImagemInternet = new QLabel(bar2);
    FImagemInternet->setPixmap(Circulo(4));
    second->addWidget(FImagemInternet);
    second->addWidget(label(TPainel::spStatusInternet, "spStatusInternet"));
    FPaineis[TPainel::spStatusInternet]->setText("Internet");
    second->addStretch();
    for (auto [painel, name] : {std::pair{TPainel::spIpExterno, "spIpExterno"},
                                {TPainel::spIpLocal, "spIpLocal"},
                                {TPainel::spDataUltimoBackup, "spDataUltimoBackup"},
                                {TPainel::spVersaoBanco, "spVersaoBanco"}})
        second->addWidget(label(painel, name));
    rows->addWidget(bar2);

    auto* principal = new QWidget(bottom);
    principal->setObjectName("StatusBarPrincipal");
    auto* first = new QHBoxLayout(principal);
    first->setContentsMargins(6, 2, 6, 2);
    first->addWidget(label(TPainel::spUsuario, "spUsuario"));
    // Picture, text, bar and speed share one container, so that SetDownloadVisivel shows or hides
    // them together.
    FDownload = new QWidget(principal);
    auto* download = new QHBoxLayout(FDownload);
    download->setContentsMargins(0, 0, 0, 0);
    auto* downloadGlyph = new QLabel(FDownload);
    downloadGlyph->setPixmap(Glifo(5).pixmap(16, 16));
    download->addWidget(downloadGlyph);
    auto* texto = new QLabel(FDownload);
    texto->setObjectName("spAtualizacaoTexto");
    // Entered in the map directly instead of through label(), yet SetPainel finds it the same way.
    FPaineis[TPainel::spAtualizacaoTexto] = texto;
    download->addWidget(texto);
    FProgresso = new QProgressBar(FDownload);
    FProgresso->setObjectName("spAtualizacaoBarra");
    // The scale is percent. QProgressBar ignores a value outside its range, so
    // SetProgressoDownload(120) would leave the bar where it was.
    FProgresso->setRange(0, 100);
    FProgresso->setMaximumWidth(160);
    download->addWidget(FProgresso);
    auto* velocidade = new QLabel(FDownload);
    velocidade->setObjectName("spAtualizacaoVelocidade");
    FPaineis[TPainel::spAtualizacaoVelocidade] = velocidade;
    download->addWidget(velocidade);
    FDownload->hide();
    first->addWidget(FDownload);
    first->addStretch();
    for (auto [painel, name] : {std::pair{TPainel::spDataExtenso, "spDataExtenso"},
                                {TPainel::spResolucao, "spResolucao"},
                                {TPainel::spVersao, "spVersao"}})
        first->addWidget(label(painel, name));
    rows->addWidget(principal);
    // The three rows go in as one stretched widget, because QStatusBar lays out its own items in a
    // single line.
    statusBar()->addWidget(bottom, 1);
    statusBar()->setSizeGripEnabled(false);
}

// Null for a panel that has no label here; the setters then do nothing.
QLabel* TFPrincipal::Painel(TPainel APainel) const {
    const auto it = FPaineis.find(APainel);
    return it == FPaineis.end() ? nullptr : it->second;
}

void TFPrincipal::AtualizarMenu() {
    // The menus of the previous build go with it: clear() only takes their entries off the bar, and the menus
    // themselves (children of the bar, each with its items and sub-menus) would stay, one whole menu tree for
    // every screen opened or closed. They go once the event that rebuilt the menu is over, since a click on
    // one of their items may be what is running.
    const QList<QMenu*> anteriores = menuBar()->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
    menuBar()->clear();
    for (QMenu* menu : anteriores)
        menu->deleteLater();
    // A std::function, because the lambda calls itself for sub-menus and needs a name to do so.
    // Its captures by reference hold for this call alone; the click handlers made inside it copy
    // the name they keep.
    std::function<void(QMenu*, const Zuv::App::TMenuItem&)> fill = [&](QMenu* AMenu,
                                                                       const Zuv::App::TMenuItem& AItem) {
        for (const auto& child : AItem.Children()) {
            if (!child->Visible)
                continue;
            // Tested first, since a separator without children would otherwise end as a plain
            // action.
            if (child->IsSeparator()) {
                AMenu->addSeparator();
            } else if (child->Count() > 0) {
                QMenu* sub = AMenu->addMenu(Q(child->Caption));
                sub->setObjectName(Q(child->Name));
                fill(sub, *child);
            } else {
                QAction* action = AMenu->addAction(Q(child->Caption));
                action->setObjectName(Q(child->Name));
                // Entries with a Janela can be ticked. Qt flips the tick by itself on a click; the
                // next rebuild sets it again from Checked.
                action->setCheckable(child->Janela != nullptr);
                action->setChecked(child->Checked);
                // The handler keeps a copy of the name rather than a pointer to the item, so it
                // does not depend on how long the presenter's menu item lives.
                const std::string name = child->Name;
                connect(action, &QAction::triggered, this,
                        [this, name] { Run([this, name] { FPresenter->Clicar(name); }); });
            }
        }
    };
    // A visible top entry becomes a menu even when it has no children.
    for (const auto& top : FPresenter->Menu().Root().Children()) {
        if (!top->Visible)
            continue;
        QMenu* menu = menuBar()->addMenu(Q(top->Caption));
        menu->setObjectName(Q(top->Name));
        fill(menu, *top);
    }
}

void TFPrincipal::SetPainel(TPainel APainel, const std::string& ATexto) {
    if (QLabel* l = Painel(APainel))
        l->setText(Q(ATexto));
}

void TFPrincipal::SetPainelVisivel(TPainel APainel, bool AVisivel) {
    if (QLabel* l = Painel(APainel))
        l->setVisible(AVisivel);
}

void TFPrincipal::SetImagemInternet(int AIndice) {
    FImagemInternet->setPixmap(Circulo(AIndice));
}
void TFPrincipal::SetDownloadVisivel(bool AVisivel) {
    FDownload->setVisible(AVisivel);
}
void TFPrincipal::SetProgressoDownload(int APercentual) {
    FProgresso->setValue(APercentual);
}
void TFPrincipal::SetBarraBackupVisivel(bool AVisivel) {
    FBarraBackup->setVisible(AVisivel);
}
int TFPrincipal::QtdJanelas() const {
    return static_cast<int>(FHost->subWindowList().size());
}

void TFPrincipal::FecharJanelas() {
    // The loop walks its own copy of the list, so tabs that leave the host do not disturb it. With
    // three tabs it closes indexes 2, 1 and 0. A screen may refuse to close, and QtdJanelas then
    // still counts it.
    const auto windows = FHost->subWindowList();
    for (auto i = windows.size(); i-- > 0;)
        windows[i]->close();
}

void TFPrincipal::Maximizar() {
    // Without a window manager (a bare X server) nobody maximises; the window takes the screen itself.
    if (const QScreen* s = screen())
        setGeometry(s->availableGeometry());
    // The maximised flag is added to the present states rather than replacing them.
    setWindowState(windowState() | Qt::WindowMaximized);
}

std::pair<int, int> TFPrincipal::Resolucao() const {
    // The window's own screen comes first, then the primary one; with neither the answer is 0 by
    // 0.
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? std::pair{s->geometry().width(), s->geometry().height()} : std::pair{0, 0};
}

void TFPrincipal::Fechar() {
    close();
}

// Translates the presenter's request into the form manager's entry. Padrao leaves entry.Modo as
// constructed, while the other cases replace it whole: SomenteBusca gives the grid without the
// edit buttons, and insertion and edition share one set of panels and buttons and differ in a
// single state.
void TFPrincipal::AbrirTela(const Zuv::App::RAberturaTela& ATela) {
    using E = TStateOfVisualComponents;
    TFormCadastroEntry entry;
    entry.PermissaoRadical = ATela.PermissaoRadical;
    const TModo botoes{E::pnlBotoes,          E::pnlCadastro,        E::btnNovoVisible,
                       E::btnNovoEnabled,     E::btnEditarVisible,   E::btnEditarEnabled,
                       E::btnCancelarVisible, E::btnCancelarEnabled, E::btnDeletarVisible,
                       E::btnDeletarEnabled,  E::btnSalvarVisible,   E::btnSalvarEnabled,
                       E::btnImprimirVisible, E::btnImprimirEnabled};
    switch (ATela.Modo) {
    case Zuv::App::TModoAbertura::Padrao:
        break;
    case Zuv::App::TModoAbertura::SomenteBusca:
        entry.Modo = TModo{E::modoSomenteBusca, E::pnlGrid};
        break;
    case Zuv::App::TModoAbertura::InsercaoParametro:
        entry.Modo = botoes + TModo{E::modoInsercao};
        break;
    case Zuv::App::TModoAbertura::EdicaoParametro:
        entry.Modo = botoes + TModo{E::modoEdicao};
        break;
    }
    // A form class that nobody registered ends in a message instead of a call to the manager.
    if (FormManager().TelaRegistrada(ATela.FormClass))
        FormManager().AbrirTela(ATela.FormClass, entry);
    else
        Zuv::App::TDialogUtils::ShowMessage(Zuv::App::TPrincipalPresenter::TelaIndisponivel,
                                            Vantrel::Core::TMsgDlgType::mtInformation);
}

bool TFPrincipal::Escolher(Zuv::App::TDialogoEscolha ADialogo, Zuv::App::RValoresDialogo& AValores) {
    return EscolherValores(ADialogo, AValores, this);
}

bool TFPrincipal::AssistenteBackup(bool AIsBackup) {
    return ExecutarAssistenteBackup(AIsBackup, this);
}

// The flag has to be set before exec(), which does not come back until the dialog closes. The
// outcome is then read from the dialog's own presenter, so login must still exist at the return.
bool TFPrincipal::TrocarUsuario() {
    TFLogin login(nullptr);
    login.SetTrocarUsuario(true);
    login.exec();
    return login.Logou();
}

void TFPrincipal::AbrirAtualizacao(bool AIniciarComNovaVersao) {
    // The full name is needed: a plain AbrirAtualizacao here would find the method of that name
    // and hide the free function.
    Zuv::Ui::AbrirAtualizacao(AIniciarComNovaVersao, FObserver);
}

void TFPrincipal::AbrirURL(const std::string& AUrl) {
    QDesktopServices::openUrl(QUrl(Q(AUrl)));
}

void TFPrincipal::Terminar(bool AReiniciar) {
    // The new process is started detached, so it keeps running when this one quits; for a short
    // time both exist.
    if (AReiniciar)
        QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
    QCoreApplication::quit();
}

void TFPrincipal::showEvent(QShowEvent* AEvent) {
    QMainWindow::showEvent(AEvent);
    if (FMostrado)
        return;
    // Set before the presenter runs, so that a further show event, even one raised while Mostrar
    // works, does not start it again.
    FMostrado = true;
    Run([this] { FPresenter->Mostrar(FMonitorar); });
}

void TFPrincipal::closeEvent(QCloseEvent* AEvent) {
    // Starts false, so the window stays open unless the presenter's Fechar returned true. The
    // view's own Fechar is asked the same question, since close() sends this event.
    bool fechar = false;
    Run([&] { fechar = FPresenter->Fechar(); });
    if (fechar)
        AEvent->accept();
    else
        AEvent->ignore();
}

bool TFPrincipal::eventFilter(QObject* AWatched, QEvent* AEvent) {
    // The filter runs for events of the entire application, so the rest leaves at once. Both types
    // let through carry a QKeyEvent, which the cast below relies on.
    if (AEvent->type() != QEvent::KeyPress && AEvent->type() != QEvent::ShortcutOverride)
        return QMainWindow::eventFilter(AWatched, AEvent);
    auto* key = static_cast<QKeyEvent*>(AEvent);
    const bool control = key->modifiers() & Qt::ControlModifier;
    // Ctrl+Tab never reaches the child windows.
    if (Zuv::App::TPrincipalPresenter::CtrlTabEngolido(key->key() == Qt::Key_Tab ? 9 : 0, control))
        return true;
    // Esc goes to the presenter just on the key press, with this window active and no modal dialog
    // open, so a dialog keeps its own Esc. The answer decides whether the key travels on to its
    // receiver.
    if (AEvent->type() == QEvent::KeyPress && key->key() == Qt::Key_Escape && isActiveWindow() &&
        !QApplication::activeModalWidget()) {
        bool taken = false;
        Run([&] { taken = FPresenter->TeclaEsc(); });
        return taken;
    }
    return QMainWindow::eventFilter(AWatched, AEvent);
}

} // namespace Zuv::Ui

namespace Zuv::Ui {

// Ties form class names to the functions that open them. AbrirTela looks a screen up by these
// names, so they must match the FormClass it is given. The modal dialogs run to their end inside
// the function and return null, as there is no tab to hand back; the last two return what
// ShowMDIChild gives.
void RegistrarTelasShell() {
    auto& manager = FormManager();
    manager.RegistrarTela("TFAlterarSenha", [](TFormManager&, const TFormCadastroEntry&) -> QWidget* {
        MostrarAlterarSenha();
        return nullptr;
    });
    manager.RegistrarTela("TFSobre", [](TFormManager&, const TFormCadastroEntry&) -> QWidget* {
        // The parent is looked up at opening time, not at registration, so the dialog stands over
        // the window that is active then.
        TFSobre about(QApplication::activeWindow());
        about.exec();
        return nullptr;
    });
    manager.RegistrarTela("TFVantrelAuditUILogEventos",
                          [](TFormManager&, const TFormCadastroEntry&) -> QWidget* {
                              TFVantrelAuditUILogEventos log(QApplication::activeWindow());
                              log.exec();
                              return nullptr;
                          });
    manager.RegistrarTela("TFImportaCNAE", [](TFormManager&, const TFormCadastroEntry&) -> QWidget* {
        TFImportaCNAE import(QApplication::activeWindow());
        import.exec();
        return nullptr;
    });
    manager.RegistrarTela(
        "TFCadTINotaNumeracao", [](TFormManager& AManager, const TFormCadastroEntry& AEntry) -> QWidget* {
            // AEntry is passed on, so the mode and permission root that AbrirTela filled in go
            // along with the request for the tab.
            return AManager.ShowMDIChild<Zuv::Model::TNotaNumeracao, TFCadTINotaNumeracao>(AEntry);
        });
    manager.RegistrarTela(
        "TFCadModelosCertidaoNegativa",
        [](TFormManager& AManager, const TFormCadastroEntry& AEntry) -> QWidget* {
            return AManager.ShowMDIChild<Zuv::Model::TModeloCertidaoNegativa, TFCadModelosCertidaoNegativa>(
                AEntry);
        });
}

} // namespace Zuv::Ui

#include "moc_UFPrincipal.cpp"
