// The plain base window of the list and tool screens: keys seen first, Enter moving on as Tab does.
#include "Vantrel.UI.Base.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <string_view>
#include "Vantrel.UI.Comportamentos.h"

namespace Zuv::Ui {

bool TakesEnter(const QWidget* AWidget) {
    for (const QWidget* w = AWidget; w; w = w->parentWidget()) {
        if (qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
            qobject_cast<const QTextEdit*>(w))
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

void DisconnectFormHandlers(QObject* AForm) {
    const QList<QObject*> descendants = AForm->findChildren<QObject*>();
    for (QObject* child : descendants)
        QObject::disconnect(child, nullptr, AForm, nullptr);
    if (QCoreApplication* application = QCoreApplication::instance())
        QObject::disconnect(application, nullptr, AForm, nullptr);
    // A panel of ours inside the form (the taxes of a document, a parameters page) handles its own controls
    // and reaches the form through its callbacks.
    for (QObject* child : descendants)
        if (std::string_view(child->metaObject()->className()).starts_with("Zuv::"))
            for (QObject* control : child->findChildren<QObject*>())
                QObject::disconnect(control, nullptr, child, nullptr);
}

TKeyPreview::TKeyPreview(QWidget* AForm, std::function<bool(QKeyEvent*)> AHandler)
    : QObject(AForm), FForm(AForm), FHandler(std::move(AHandler)) {
    qApp->installEventFilter(this);
}

bool TKeyPreview::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (AEvent->type() != QEvent::KeyPress || !AWatched->isWidgetType())
        return false;
    auto* receiver = static_cast<QWidget*>(AWatched);
    // A key the focused control leaves travels on to its parents; only its first receiver counts: the
    // focused control, or, while the application has none (its window is not the active one), the window or
    // the control the window gives the focus to.
    QWidget* focused = QApplication::focusWidget();
    if (focused ? receiver != focused
                : !receiver->isWindow() && receiver != receiver->window()->focusWidget())
        return false;
    if (receiver != FForm && !FForm->isAncestorOf(receiver)) {
        // Nothing has the focus (the control that had it went while a dialog was open, or was hidden under
        // it): the window's keys are the form's when the form is that window's current tab.
        if (focused || !receiver->isWindow() || !receiver->isAncestorOf(FForm))
            return false;
        const auto* tab = qobject_cast<const QMdiSubWindow*>(FForm->parentWidget());
        if (!tab || !tab->mdiArea() || tab->mdiArea()->currentSubWindow() != tab)
            return false;
    }
    return FHandler(static_cast<QKeyEvent*>(AEvent));
}

TFVantrelUIBase::TFVantrelUIBase(QWidget* AParent) : QDialog(AParent) {
    setWindowTitle(QStringLiteral("FBase"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);
    new TKeyPreview(this, [this](QKeyEvent* AEvent) { return FormKeyDown(AEvent) || FormKeyPress(AEvent); });
    InstalarComportamentosComuns();
}

TFVantrelUIBase::~TFVantrelUIBase() {
    DisconnectFormHandlers(this);
}

bool TFVantrelUIBase::FormKeyDown(QKeyEvent*) {
    return false;
}

bool TFVantrelUIBase::FormKeyPress(QKeyEvent* AEvent) {
    if (AEvent->key() != Qt::Key_Return && AEvent->key() != Qt::Key_Enter)
        return false;
    QWidget* active = focusWidget();
    if (active && TakesEnter(active))
        return false;
    // The next control in tab order, forwards; with no active control, the first.
    focusNextChild();
    return true;
}

} // namespace Zuv::Ui

#include "moc_Vantrel.UI.Base.cpp"
