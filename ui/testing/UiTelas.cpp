// Whether the program's windows fit a clerk's screen.
#include "UiTelas.h"
#include <sstream>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include "Platform.Widgets.Pages.h"
#include "Vantrel.UI.FormManager.h"

namespace Zuv::Ui::Testing {

namespace {

// Settling one layout can post a new request for its parent or its children, so one pass may leave
// nested layouts unfinished. The number of rounds is fixed, so a widget that keeps asking for
// layout cannot hang the test.
void AssentarTelas() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// The path is built from the widget upwards, with the class name where a widget has no object
// name, as in "FPrincipal/RzToolbar2/QToolButton". When AJanela is not among the parents, the path
// starts at the topmost one.
QString CaminhoDoBotao(const QWidget& AWidget, const QWidget& AJanela) {
    QStringList nomes;
    for (const QWidget* w = &AWidget; w; w = w->parentWidget()) {
        nomes.prepend(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                : w->objectName());
        if (w == &AJanela)
            break;
    }
    return nomes.join(QLatin1Char('/'));
}

// The parts of other widgets that are buttons only inside them: a tab bar's arrows and close buttons, an item
// view's corner button, a scroll bar's.
bool ParteDeOutroWidget(const QWidget& ABotao) {
    for (const QWidget* w = ABotao.parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<const QTabBar*>(w) || qobject_cast<const QAbstractItemView*>(w))
            return true;
    return false;
}

// What of the widget must show, in screen coordinates, and what of it shows, cut by each parent on the way to
// its window. A scroll area's viewport does not cut (the clerk scrolls): the area itself is then what must
// show.
struct RBotaoVisto {
    QRect Inteiro, Visivel;
};
// Both rectangles start as the whole widget and each parent then cuts Visivel only, so any
// difference at the end means something is hidden. A button 55 high at y 700 in a parent that ends
// at y 740 keeps 40 of its 55 pixels.
RBotaoVisto VistoNaTela(const QWidget& AWidget) {
    RBotaoVisto visto;
    visto.Inteiro = QRect(AWidget.mapToGlobal(QPoint(0, 0)), AWidget.size());
    visto.Visivel = visto.Inteiro;
    for (const QWidget* pai = AWidget.parentWidget(); pai; pai = pai->parentWidget()) {
        // A scroll area's viewport is its direct child, so the area is looked for one level above.
        // From here on the area's rectangle stands for the button, and the parents above the area
        // go on cutting that.
        if (auto* area = qobject_cast<const QScrollArea*>(pai->parentWidget());
            area && area->viewport() == pai) {
            visto.Inteiro = visto.Visivel = QRect(area->mapToGlobal(QPoint(0, 0)), area->size());
            continue;
        }
        visto.Visivel &= QRect(pai->mapToGlobal(QPoint(0, 0)), pai->size());
        // The window cuts too before the walk stops. A screen embedded in the tabbed host is no
        // window of its own, so its buttons are also checked against the host and the main window.
        if (pai->isWindow())
            break;
    }
    return visto;
}

} // namespace

std::vector<RBotaoFora> BotoesForaDaTela(QWidget& AJanela, const QRect& ATela) {
    AssentarTelas();
    std::vector<RBotaoFora> fora;
    for (QAbstractButton* botao : AJanela.findChildren<QAbstractButton*>()) {
        // isVisibleTo asks whether the button would show if the window did, so the window itself
        // may still be hidden. Buttons on a tab page that is not the current one are hidden and
        // left out: a caller that wants them checked must change the page and call again.
        if (!botao->isVisibleTo(&AJanela) || ParteDeOutroWidget(*botao))
            continue;
        const RBotaoVisto visto = VistoNaTela(*botao);
        // The first test finds what a parent cuts, the second what lies beyond the screen: on a
        // screen 768 high, a button 25 high at y 750 ends at 775 and is listed. For a button in a
        // scroll area the position reported is the area's.
        if (visto.Visivel != visto.Inteiro || !ATela.contains(visto.Inteiro))
            fora.push_back({CaminhoDoBotao(*botao, AJanela), botao->text(), visto.Inteiro});
    }
    return fora;
}

// A line reads like: FPrincipal/RzToolbar2/QToolButton "Sair" at 300,24 55x55. An empty list gives
// an empty text.
std::string Describe(const std::vector<RBotaoFora>& ABotoes) {
    std::ostringstream out;
    for (const auto& b : ABotoes)
        out << b.Onde.toStdString() << " \"" << b.Texto.toStdString() << "\" at " << b.Global.x() << ","
            << b.Global.y() << " " << b.Global.width() << "x" << b.Global.height() << "\n";
    return out.str();
}

// The bars are built before the window is shown, since their heights decide how much room is left
// for the host. The layouts are settled last, so that positions can be read as soon as the
// constructor returns.
TPrincipalDeTeste::TPrincipalDeTeste(QSize ATela)
    : FJanela(std::make_unique<QMainWindow>()), FTela(QPoint(0, 0), ATela) {
    FJanela->setObjectName(QStringLiteral("FPrincipal"));
    // The menus of the program's bar, the toolbar with its tall buttons, the status bar's two rows.
    for (const char* menu :
         {"Arquivo", "Tabelas", "Lançamentos", "Relatórios", "Controle de Acesso", "Ajuda"})
        FJanela->menuBar()->addMenu(QString::fromUtf8(menu))->addAction(QStringLiteral("-"));
    QToolBar* barra = FJanela->addToolBar(QStringLiteral("RzToolbar2"));
    barra->setMovable(false);
    barra->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    barra->setIconSize(QSize(32, 32));
    for (const char* botao : {"Parâmetros", "Imóveis", "IPTU", "Notas Fiscais", "Backup", "Sair"}) {
        QAction* acao = barra->addAction(QString::fromUtf8(botao));
        // The toolbar makes the button for an action itself, so it has to be asked for. The
        // minimum height of 55 is what makes the bar as tall as it is.
        if (auto* tool = qobject_cast<QToolButton*>(barra->widgetForAction(acao)))
            tool->setMinimumSize(55, 55);
    }
    auto* status = new QWidget(FJanela.get());
    auto* linhas = new QVBoxLayout(status);
    linhas->setContentsMargins(0, 0, 0, 0);
    linhas->setSpacing(0);
    for (const char* texto : {"Internet", "Usuário"}) {
        auto* linha = new QWidget(status);
        auto* l = new QHBoxLayout(linha);
        l->setContentsMargins(6, 2, 6, 2);
        l->addWidget(new QLabel(QString::fromUtf8(texto), linha));
        l->addStretch();
        linhas->addWidget(linha);
    }
    FJanela->statusBar()->addWidget(status, 1);
    FJanela->statusBar()->setSizeGripEnabled(false);
    // The window owns the host as its child, and FHost is only a pointer to it, valid as long as
    // FJanela is.
    FHost = new Platform::Widgets::TMdiHost(FJanela.get());
    FHost->setObjectName(QStringLiteral("PainelTelaPrincipal"));
    FJanela->setCentralWidget(FHost);
    FJanela->setGeometry(FTela);
    FJanela->show();
    FormManager().SetMdiHost(FHost);
    AssentarTelas();
}

// The form manager outlives this object, so it must let go of the host before the host is deleted
// with the window.
TPrincipalDeTeste::~TPrincipalDeTeste() {
    FormManager().SetMdiHost(nullptr);
    // Screens still open are deleted as children of the window. Without the attribute, one that is
    // closed on the way down does not ask for a deletion of its own as well.
    for (QMdiSubWindow* sub : FHost->subWindowList())
        if (QWidget* tela = sub->widget())
            tela->setAttribute(Qt::WA_DeleteOnClose, false);
    FJanela.reset();
}

QMainWindow& TPrincipalDeTeste::Janela() const {
    return *FJanela;
}
// The origin is read from the window as placed, but the size stays the one asked for: if the bars
// force the window to grow beyond 768 pixels, what lies past that height still counts as outside
// the screen.
QRect TPrincipalDeTeste::Tela() const {
    return QRect(FJanela->mapToGlobal(QPoint(0, 0)), FTela.size());
}
Platform::Widgets::TMdiHost& TPrincipalDeTeste::Host() const {
    return *FHost;
}

} // namespace Zuv::Ui::Testing
