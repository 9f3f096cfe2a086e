#include "Platform.Widgets.Pages.h"
#include <QEvent>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QMouseEvent>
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

TMdiHost::TMdiHost(QWidget* AParent) : QMdiArea(AParent) {
    setViewMode(QMdiArea::TabbedView);
    setTabsClosable(true);
    setTabsMovable(true);
    setDocumentMode(true);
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
