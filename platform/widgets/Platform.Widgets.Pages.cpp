#include "Platform.Widgets.Pages.h"
#include <QEvent>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionTab>
#include <QToolTip>
#include <QTabBar>

namespace Platform::Widgets {

TPageControl::TPageControl(QWidget* AParent) : QTabWidget(AParent) { tabBar()->installEventFilter(this); }

bool TPageControl::SetActivePage(int AIndex) {
    if (AIndex < 0 || AIndex >= count() || AIndex == currentIndex())
        return AIndex == currentIndex();
    if (FOnChanging && !FOnChanging(AIndex))
        return false;
    setCurrentIndex(AIndex);
    return true;
}

void TPageControl::ForceActivePage(int AIndex) { setCurrentIndex(AIndex); }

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

TButtonBar::TButtonBar(QWidget* AParent) : QWidget(AParent), FLayout(new QHBoxLayout(this)) {
    FLayout->setContentsMargins(4, 4, 4, 4);
    FLayout->addStretch(1);
}

QPushButton* TButtonBar::AddButton(const QString& AName, const QString& ACaption) {
    auto* button = new QPushButton(ACaption, this);
    button->setObjectName(AName);
    button->setAutoDefault(false);
    FLayout->addWidget(button);
    return button;
}

void TButtonBar::AddLeft(QWidget* AWidget) {
    AWidget->setParent(this);
    FLayout->insertWidget(FLeftCount++, AWidget);
}

namespace {

// The tabs of the open screens share the bar's width: none is wider than its share, its title elided to fit, so
// that the bar never has to scroll and never shows a tab cut at its edge, however many screens are open.
class TTabShareStyle : public QProxyStyle {
public:
    explicit TTabShareStyle(QTabBar* ABar) : QProxyStyle(), FBar(ABar) {
        setParent(ABar);
        ABar->installEventFilter(this);
    }

    // A tab whose title is elided shows it whole as its tip.
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
        if (AWatched == FBar && AEvent->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(AEvent);
            const int index = FBar->tabAt(help->pos());
            if (index >= 0 && FBar->tabToolTip(index).isEmpty()) {
                QToolTip::showText(help->globalPos(), FBar->tabText(index), FBar, FBar->tabRect(index));
                return true;
            }
        }
        return QProxyStyle::eventFilter(AWatched, AEvent);
    }

    QSize sizeFromContents(ContentsType AType, const QStyleOption* AOption, const QSize& ASize,
                           const QWidget* AWidget) const override {
        QSize size = QProxyStyle::sizeFromContents(AType, AOption, ASize, AWidget);
        if (AType == CT_TabBarTab && FBar && AWidget == FBar && FBar->count() > 0 && FBar->width() > 0)
            size.setWidth(qMin(size.width(), FBar->width() / FBar->count()));
        return size;
    }

private:
    QPointer<QTabBar> FBar;
};

} // namespace

TMdiHost::TMdiHost(QWidget* AParent) : QMdiArea(AParent) {
    setViewMode(QMdiArea::TabbedView);
    setTabsClosable(true);
    setTabsMovable(true);
    setDocumentMode(true);
    if (auto* bar = findChild<QTabBar*>()) {
        bar->setElideMode(Qt::ElideRight);
        bar->setStyle(new TTabShareStyle(bar));
    }
    // A tab's screen fills the host, whichever way it became the active one (a new screen, a tab clicked, the
    // screen before it closed); a closed screen gives way to the one active before it, the list it was opened from.
    setActivationOrder(QMdiArea::ActivationHistoryOrder);
    connect(this, &QMdiArea::subWindowActivated, this, [](QMdiSubWindow* ASub) {
        if (ASub && !ASub->isMaximized())
            ASub->showMaximized();
    });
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
