// Message and question boxes in Portuguese, and the event-loop poster of the main-thread dispatcher.
#include "Platform.Widgets.Dialogs.h"
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include "Platform.Rtl.Threads.h"

namespace Platform::Widgets {

// Builds modal message and question boxes with Portuguese captions, and connects the main-thread
// dispatcher to the Qt event loop. Both box functions create a QMessageBox on the stack, apply the
// label style sheet to it before filling it, and block in exec() until the user answers. The
// dispatcher receives two callables: one queues work to the application object, the other runs
// what is already queued there.
void ContrasteProprio(QWidget& ADialog) {
    ADialog.setStyleSheet(QStringLiteral("QLabel { color: palette(window-text); background: transparent; }"));
}

void MessageBox(QWidget* AParent, const QString& ATitle, const QString& AText, TMessageIcon AIcon) {
    QMessageBox box(AParent);
    ContrasteProprio(box);
    box.setWindowTitle(ATitle);
    box.setText(AText);
    switch (AIcon) {
    case TMessageIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case TMessageIcon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case TMessageIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case TMessageIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

bool YesNoBox(QWidget* AParent, const QString& ATitle, const QString& AText, bool ADefaultYes) {
    QMessageBox box(AParent);
    ContrasteProprio(box);
    box.setWindowTitle(ATitle);
    box.setText(AText);
    box.setIcon(QMessageBox::Question);
    QPushButton* yes = box.addButton(QStringLiteral("Sim"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("Não"), QMessageBox::NoRole);
    box.setDefaultButton(ADefaultYes ? yes : no);
    // Esc and the window's close button count as "Não", so dismissing the box returns false even
    // when "Sim" is the default.
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

void InstallMainThreadDispatcher() {
    // The pointer is captured once by both callables, so the application object must exist before
    // this call and outlive the installation.
    QObject* context = QCoreApplication::instance();
    Platform::Rtl::TMainThreadDispatcher::Install(
        [context](std::function<void()> AWork) {
            // Queued to the application object, whose thread is the user interface's.
            QMetaObject::invokeMethod(
                context, [work = std::move(AWork)] { work(); }, Qt::QueuedConnection);
        },
        // Only the work queued to the application object, none of the window's other events.
        [context] { QCoreApplication::sendPostedEvents(context, QEvent::MetaCall); });
}

void UninstallMainThreadDispatcher() {
    Platform::Rtl::TMainThreadDispatcher::Uninstall();
}

} // namespace Platform::Widgets
