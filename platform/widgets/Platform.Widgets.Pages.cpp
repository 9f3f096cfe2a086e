// Page controls, button bars and the tabbed MDI host of the main window.
#include "Platform.Widgets.Pages.h"
#include <QBoxLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QSet>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QToolButton>
#include <QToolTip>
#include "Platform.Widgets.TabStrip.h"

namespace Platform::Widgets {

TPageControl::TPageControl(QWidget* AParent) : QTabWidget(AParent) {
    tabBar()->installEventFilter(this);
}

bool TPageControl::SetActivePage(int AIndex) {
    if (AIndex < 0 || AIndex >= count() || AIndex == currentIndex())
        return AIndex == currentIndex();
    if (FOnChanging && !FOnChanging(AIndex))
        return false;
    setCurrentIndex(AIndex);
    return true;
}

void TPageControl::ForceActivePage(int AIndex) {
    setCurrentIndex(AIndex);
}

bool TPageControl::eventFilter(QObject* AWatched, QEvent* AEvent) {
    // A click on another tab asks the veto first; the tab bar never changes the page on its own.
    if (AWatched == tabBar() && AEvent->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(AEvent);
        const int index = tabBar()->tabAt(mouse->position().toPoint());
        if (index >= 0 && index != currentIndex()) {
            SetActivePage(index);
            return true;
        }
    }
    if (AWatched == tabBar() && AEvent->type() == QEvent::Wheel)
        return true;
    return QTabWidget::eventFilter(AWatched, AEvent);
}

TButtonBar::TButtonBar(QWidget* AParent)
    : QWidget(AParent), FLayout(new QBoxLayout(QBoxLayout::LeftToRight, this)), FLeft(new QHBoxLayout),
      FRight(new QHBoxLayout) {
    FLayout->setContentsMargins(4, 4, 4, 4);
    FLeft->setContentsMargins(0, 0, 0, 0);
    FRight->setContentsMargins(0, 0, 0, 0);
    FLeft->addStretch(1);
    FRight->addStretch(1);
    FLayout->addLayout(FLeft, 1);
    FLayout->addLayout(FRight, 1);
}

QPushButton* TButtonBar::AddButton(const QString& AName, const QString& ACaption) {
    auto* button = new QPushButton(ACaption, this);
    button->setObjectName(AName);
    button->setAutoDefault(false);
    FRight->addWidget(button);
    return button;
}

void TButtonBar::AddLeft(QWidget* AWidget) {
    AWidget->setParent(this);
    FLeft->insertWidget(FLeftCount++, AWidget);
}

bool TButtonBar::TwoRows() const {
    return FLayout->direction() == QBoxLayout::TopToBottom;
}

bool TButtonBar::event(QEvent* AEvent) {
    const bool result = QWidget::event(AEvent);
    if (AEvent->type() == QEvent::Resize || AEvent->type() == QEvent::LayoutRequest ||
        AEvent->type() == QEvent::Show)
        Reflow();
    return result;
}

void TButtonBar::Reflow() {
    if (FReflowing)
        return;
    FReflowing = true;
    // One row when the hints and the buttons fit side by side at their natural widths (the hints shown change
    // with the screen's state); else the hints above the buttons.
    const QMargins m = FLayout->contentsMargins();
    const int oneRow =
        m.left() + m.right() + FLeft->sizeHint().width() + FLayout->spacing() + FRight->sizeHint().width();
    const auto direction = oneRow <= width() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (FLayout->direction() != direction) {
        FLayout->setDirection(direction);
        updateGeometry();
    }
    FReflowing = false;
}

namespace {

// How many average characters of a title stay readable in the narrowest tab.
constexpr int LeastTitleCharacters = 16;

// Caps the width of the bar's tabs; the bar measures their whole titles with the cap lifted.
class TTabCapStyle : public QProxyStyle {
public:
    explicit TTabCapStyle(QTabBar* ABar, std::function<void()> ANoticed)
        : QProxyStyle(), FBar(ABar), FNoticed(std::move(ANoticed)) {
        setParent(ABar);
    }

    QSize sizeFromContents(ContentsType AType, const QStyleOption* AOption, const QSize& ASize,
                           const QWidget* AWidget) const override {
        QSize size = QProxyStyle::sizeFromContents(AType, AOption, ASize, AWidget);
        if (AType == CT_TabBarTab && FBar && AWidget == FBar && !Measuring) {
            size.setWidth(qMin(size.width(), Cap));
            if (FNoticed)
                FNoticed();
        }
        return size;
    }

    // The bar destroys its owner of the layout before this style: from then on nothing is told.
    void Forget() { FNoticed = nullptr; }

    int Cap = RTabStripLayout::NoCap;
    bool Measuring = false;

private:
    QPointer<QTabBar> FBar;
    std::function<void()> FNoticed;
};

// The size a tab asks with its whole title is the bar's protected business; the host's bar is Qt's own class,
// so it is reached through a pointer to that member, named where it is accessible.
struct TTabBarSizes : QTabBar {
    using QTabBar::tabSizeHint;
};
constexpr QSize (QTabBar::*TabSizeHint)(int) const = &TTabBarSizes::tabSizeHint;

} // namespace

// The bar of open screens: applies the strip's layout to the host's tab bar (which tabs are in sight, how
// wide) and keeps the button that lists every screen at the bar's end. It lays the bar out again whenever the
// count of tabs, a title, the current tab or the width changes.
class TOpenScreensBar : public QObject {
public:
    TOpenScreensBar(QMdiArea* AHost, QTabBar* ABar) : QObject(ABar), FHost(AHost), FBar(ABar) {
        FBar->setElideMode(Qt::ElideRight);
        FBar->setExpanding(false);
        // The bar never scrolls: tabs that do not fit are left out of sight whole, never shown cut at an
        // edge.
        FBar->setUsesScrollButtons(false);
        FStyle = new TTabCapStyle(FBar, [this] { Noticed(); });
        FBar->setStyle(FStyle);
        FBar->installEventFilter(this);

        FButton = new QToolButton(FBar);
        FButton->setObjectName(QStringLiteral("BotaoTelasAbertas"));
        FButton->setArrowType(Qt::DownArrow);
        FButton->setAutoRaise(true);
        FButton->setFocusPolicy(Qt::NoFocus);
        FButton->setToolTip(QStringLiteral("Todas as telas abertas"));
        FButton->setAccessibleName(QStringLiteral("Todas as telas abertas"));
        FButton->hide();
        FMenu = new QMenu(FButton);
        FMenu->setObjectName(QStringLiteral("MenuTelasAbertas"));
        QObject::connect(FButton, &QToolButton::clicked, this, [this] { ShowMenu(); });

        QObject::connect(FBar, &QTabBar::currentChanged, this, [this](int) { Refresh(); });
        QObject::connect(FBar, &QTabBar::tabMoved, this, [this](int, int) { Schedule(); });
        QObject::connect(FHost, &QMdiArea::subWindowActivated, this,
                         [this](QMdiSubWindow* ASub) { Bring(ASub); });
    }

    ~TOpenScreensBar() override {
        if (FStyle)
            FStyle->Forget();
    }

    int Least() const { return FLeast; }

    // Brings the tab of a screen in sight and makes it the current one (a screen chosen from the menu).
    void Activate(int AIndex) {
        if (!FBar || AIndex < 0 || AIndex >= FBar->count())
            return;
        FBar->setTabVisible(AIndex, true);
        FBar->setCurrentIndex(AIndex);
        Refresh();
    }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
        if (AWatched == FBar) {
            switch (AEvent->type()) {
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::FontChange:
                Refresh();
                break;
            case QEvent::ToolTip:
                // A tab's tip is its whole title, which the tab may show elided.
                if (ShowTitleTip(static_cast<QHelpEvent*>(AEvent)))
                    return true;
                break;
            default:
                break;
            }
        } else if (AEvent->type() == QEvent::WindowTitleChange) {
            Schedule();
        }
        return QObject::eventFilter(AWatched, AEvent);
    }

private:
    bool ShowTitleTip(QHelpEvent* AHelp) {
        const int index = FBar->tabAt(AHelp->pos());
        if (index < 0 || !FBar->tabToolTip(index).isEmpty())
            return false;
        QToolTip::showText(AHelp->globalPos(), FBar->tabText(index), FBar, FBar->tabRect(index));
        return true;
    }

    // The style saw the bar lay its tabs out: a tab came or went, or the width changed, without a signal of
    // its own.
    void Noticed() {
        if (!FRefreshing && FBar && (FBar->count() != FCount || FBar->width() != FWidth))
            Schedule();
    }

    void Schedule() {
        if (FPending)
            return;
        FPending = true;
        QMetaObject::invokeMethod(
            this, [this] { Refresh(); }, Qt::QueuedConnection);
    }

    // A screen activated by other means (the window menu, the one before a closed screen) shows its tab.
    void Bring(QMdiSubWindow* ASub) {
        if (!ASub || !FBar || !FHost)
            return;
        const int index = FHost->subWindowList(QMdiArea::CreationOrder).indexOf(ASub);
        if (index >= 0 && index < FBar->count() && !FBar->isTabVisible(index)) {
            FBar->setTabVisible(index, true);
            FBar->setCurrentIndex(index);
        }
        Refresh();
    }

    void Watch() {
        if (!FHost)
            return;
        for (QMdiSubWindow* sub : FHost->subWindowList())
            if (!FWatched.contains(sub)) {
                FWatched.insert(sub);
                sub->installEventFilter(this);
                QObject::connect(sub, &QObject::destroyed, this, [this, sub] { FWatched.remove(sub); });
            }
    }

    void Refresh() {
        FPending = false;
        if (!FBar || FRefreshing)
            return;
        FRefreshing = true;
        Watch();
        const int count = FBar->count();
        RTabStripInput input;
        // A tab's size hint asks for its rectangle, which lays out a bar waiting to be laid out: that is done
        // here, at the cap in force, and not while the cap is lifted to measure.
        if (count > 0)
            FBar->tabRect(qMax(FBar->currentIndex(), 0));
        FStyle->Measuring = true;
        for (int i = 0; i < count; ++i)
            input.Natural.push_back((FBar->*TabSizeHint)(i).width());
        FStyle->Measuring = false;
        const QFontMetrics metrics = FBar->fontMetrics();
        int chrome = 0;
        for (int i = 0; i < count; ++i)
            chrome =
                qMax(chrome, input.Natural[i] - metrics.size(Qt::TextShowMnemonic, FBar->tabText(i)).width());
        // The characters kept are besides the ellipsis that ends an elided title.
        FLeast = chrome + LeastTitleCharacters * metrics.averageCharWidth() +
                 metrics.horizontalAdvance(QChar(0x2026));
        input.Least = FLeast;
        input.Width = FBar->width();
        input.Button = FButton->sizeHint().width();
        input.Current = FBar->currentIndex();
        input.First = FFirst;
        const RTabStripLayout layout = LayoutTabStrip(input);
        FFirst = layout.First;

        const bool capChanged = FStyle->Cap != layout.Cap;
        FStyle->Cap = layout.Cap;
        // In sight first, out of sight after, never the current tab: the bar would pick another current one.
        for (int i = 0; i < count; ++i)
            if (layout.Shown(i) && !FBar->isTabVisible(i))
                FBar->setTabVisible(i, true);
        for (int i = 0; i < count; ++i)
            if (!layout.Shown(i) && FBar->isTabVisible(i) && i != FBar->currentIndex())
                FBar->setTabVisible(i, false);
        if (capChanged)
            FBar->setElideMode(Qt::ElideRight); // lays the tabs out again at the new cap

        const int button = input.Button;
        FButton->setGeometry(FBar->width() - button, 0, button, FBar->height());
        FButton->setVisible(layout.Overflow);
        FButton->raise();
        FCount = count;
        FWidth = FBar->width();
        FRefreshing = false;
    }

    void ShowMenu() {
        FMenu->clear();
        for (int i = 0; i < FBar->count(); ++i) {
            QAction* action =
                FMenu->addAction(FBar->tabIcon(i), QString(FBar->tabText(i)).replace('&', "&&"));
            action->setCheckable(true);
            action->setChecked(i == FBar->currentIndex());
            QObject::connect(action, &QAction::triggered, this, [this, i] { Activate(i); });
        }
        const QSize size = FMenu->sizeHint();
        FMenu->popup(FButton->mapToGlobal(QPoint(FButton->width() - size.width(), FButton->height())));
    }

    QPointer<QMdiArea> FHost;
    QPointer<QTabBar> FBar;
    QPointer<TTabCapStyle> FStyle;
    QToolButton* FButton = nullptr;
    QMenu* FMenu = nullptr;
    QSet<QObject*> FWatched;
    int FFirst = 0;
    int FLeast = 0;
    int FCount = -1;
    int FWidth = -1;
    bool FPending = false;
    bool FRefreshing = false;
};

TMdiHost::TMdiHost(QWidget* AParent) : QMdiArea(AParent) {
    setViewMode(QMdiArea::TabbedView);
    setTabsClosable(true);
    setTabsMovable(true);
    setDocumentMode(true);
    if (auto* bar = findChild<QTabBar*>())
        FScreens = new TOpenScreensBar(this, bar);
    // A tab's screen fills the host, whichever way it became the active one (a new screen, a tab clicked, the
    // screen before it closed); a closed screen gives way to the one active before it, the list it was opened
    // from.
    setActivationOrder(QMdiArea::ActivationHistoryOrder);
    connect(this, &QMdiArea::subWindowActivated, this, [](QMdiSubWindow* ASub) {
        if (ASub && !ASub->isMaximized())
            ASub->showMaximized();
    });
}

int TMdiHost::LeastTabWidth() const {
    return FScreens ? FScreens->Least() : 0;
}

QMdiSubWindow* TMdiHost::AddChild(QWidget* AChild) {
    QMdiSubWindow* sub = addSubWindow(AChild);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // A screen that closes itself (its exit button, Esc, the save of a screen opened from a list) is deleted
    // inside its frame, which would stay behind as an empty tab: the frame goes with it.
    connect(AChild, &QObject::destroyed, sub, [sub] { sub->deleteLater(); });
    AChild->show();
    sub->showMaximized();
    return sub;
}

} // namespace Platform::Widgets

#include "moc_Platform.Widgets.Pages.cpp"
