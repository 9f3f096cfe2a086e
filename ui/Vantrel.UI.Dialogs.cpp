// The Qt windows behind the shell's boxes and crash report, shown on the user interface's thread.
#include "Vantrel.UI.Dialogs.h"
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include "Platform.Db.Watchdog.h"
#include "Platform.Rtl.Threads.h"
#include "Platform.Widgets.Dialogs.h"
#include "Vantrel.UI.Texto.h"

namespace Zuv::Ui {

namespace {

// Runs the work on the user interface's thread and waits for it.
template <class F> auto OnGuiThread(F&& AWork) {
    using R = decltype(AWork());
    // A void call has no result to hold, so it gets its own branch; a result of any other type is
    // carried out of the lambda in a local variable.
    if constexpr (std::is_void_v<R>) {
        Platform::Rtl::TThread::Synchronize([&] { AWork(); });
    } else {
        // The result type must be default-constructible and assignable. The lambda writes to this
        // local by reference, so the return below is right only because Synchronize comes back
        // after the work has run.
        R result{};
        Platform::Rtl::TThread::Synchronize([&] { result = AWork(); });
        return result;
    }
}

} // namespace

void TQtDialogForm::MessageBox(const std::string& ATitle, const std::string& AMessage,
                               Vantrel::Core::TDialogIcon AIcon) {
    // The whole body runs inside the lambda, because Qt widgets, including the lookup of the
    // active window, belong to the user interface's thread.
    OnGuiThread([&] {
        using Platform::Widgets::TMessageIcon;
        // Starting from Information means an icon value outside the four cases still shows a box.
        TMessageIcon icon = TMessageIcon::Information;
        switch (AIcon) {
        case Vantrel::Core::TDialogIcon::Warning:
            icon = TMessageIcon::Warning;
            break;
        case Vantrel::Core::TDialogIcon::Error:
            icon = TMessageIcon::Error;
            break;
        case Vantrel::Core::TDialogIcon::Information:
            icon = TMessageIcon::Information;
            break;
        case Vantrel::Core::TDialogIcon::Question:
            icon = TMessageIcon::Question;
            break;
        }
        Platform::Widgets::MessageBox(QApplication::activeWindow(), Q(ATitle), Q(AMessage), icon);
    });
}

// The answer is handed back through OnGuiThread, so the calling thread waits until the user has
// chosen. Any default other than bYes is passed on as "not yes".
bool TQtDialogForm::YesNoBox(const std::string& ATitle, const std::string& AMessage,
                             Vantrel::Core::TDialogButton ADefault) {
    return OnGuiThread([&] {
        return Platform::Widgets::YesNoBox(QApplication::activeWindow(), Q(ATitle), Q(AMessage),
                                           ADefault == Vantrel::Core::TDialogButton::bYes);
    });
}

std::string TQtDialogForm::InputBox(const std::string& ACaption, const std::string& APrompt,
                                    const std::string& ADefault) {
    return OnGuiThread([&] {
        bool ok = false;
        const QString text = QInputDialog::getText(QApplication::activeWindow(), Q(ACaption), Q(APrompt),
                                                   QLineEdit::Normal, Q(ADefault), &ok);
        // Cancelling gives back the default, while accepting an emptied box gives an empty string:
        // with the default "10", Cancel returns "10" and OK on a cleared field returns "". A
        // caller cannot tell Cancel from accepting the default as it stands.
        return ok ? text.toStdString() : ADefault;
    });
}

void TQtCrashReportDialog::ApplySettings(const Zuv::App::RCrashReportSettings& ASettings) {
    // Kept as a copy and read again each time ShowCrashReport builds its window, so settings must
    // be applied before the report they are meant for.
    FSettings = ASettings;
}

void TQtCrashReportDialog::ShowCrashReport(const std::string& AMessage, const std::string& AReport) {
    OnGuiThread([&] {
        // The dialog lives on the stack and owns its child widgets, so they all go when the lambda
        // ends; the button handlers may hold plain pointers because exec() below does not return
        // before the window closes.
        QDialog dialog(QApplication::activeWindow());
        dialog.setWindowTitle(Q(FSettings.TitleBar));
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(new QLabel(Q(FSettings.ExceptionMessage + "\n" + AMessage), &dialog));
        auto* report = new QPlainTextEdit(Q(AReport), &dialog);
        report->setReadOnly(true);
        // The report starts hidden and only the show button reveals it; with ShowButtonVisible
        // off, the user sees just the message.
        report->setVisible(false);
        layout->addWidget(report, 1);
        auto* buttons = new QHBoxLayout;
        // Qt reads "&" in a button's text as a shortcut mark, so each one is removed: "&Fechar" is
        // shown as "Fechar".
        auto strip = [](std::string A) {
            std::erase(A, '&');
            return QString::fromStdString(A);
        };
        if (FSettings.ShowButtonVisible) {
            auto* show = new QPushButton(strip(FSettings.ShowButton), &dialog);
            QObject::connect(show, &QPushButton::clicked, report, [report] { report->setVisible(true); });
            buttons->addWidget(show);
        }
        if (FSettings.ContinueButtonVisible) {
            auto* cont = new QPushButton(strip(FSettings.ContinueButton), &dialog);
            // Accepting ends exec(), so ShowCrashReport returns and the program goes on. Closing
            // the window by its frame does the same, as the dialog's result is not read.
            QObject::connect(cont, &QPushButton::clicked, &dialog, &QDialog::accept);
            buttons->addWidget(cont);
        }
        if (FSettings.CloseButtonVisible) {
            auto* closeButton = new QPushButton(strip(FSettings.CloseButton), &dialog);
            // Leaves the application's event loops with exit code 1, which ends this dialog's own
            // loop too.
            QObject::connect(closeButton, &QPushButton::clicked, &dialog, [] { QApplication::exit(1); });
            buttons->addWidget(closeButton);
        }
        layout->addLayout(buttons);
        dialog.resize(560, 300);
        dialog.exec();
    });
}

namespace {

// Touched on the user interface's thread only (the hook is called for its statements alone).
bool GEsperandoBanco = false;

// Qt stacks override cursors, so each one set needs its own restore. With three statements in one
// action, the first sets the cursor and the flag, the other two return at once, and the single
// timer restores once.
void MostrarEsperaBanco() {
    // Without an application object there is neither a cursor to set nor an event loop to run the
    // timer that would restore it.
    if (GEsperandoBanco || !QCoreApplication::instance())
        return;
    GEsperandoBanco = true;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Run once the event loop takes up its work again: the action that ran the statements has ended.
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        QGuiApplication::restoreOverrideCursor();
        GEsperandoBanco = false;
    });
}

} // namespace

void InstallDatabaseWaitCursor() {
    Platform::Db::SetStatementWaitHook(&MostrarEsperaBanco);
}

void InstallQtDialogs() {
    // Comes first because both dialogs registered below send their work through Synchronize.
    Platform::Widgets::InstallMainThreadDispatcher();
    InstallDatabaseWaitCursor();
    Vantrel::Core::TDialogUtils::SetDialogForm(std::make_shared<TQtDialogForm>());
    Zuv::App::TTratamentoExcecoes::SetCrashReportDialog(std::make_shared<TQtCrashReportDialog>());
}

} // namespace Zuv::Ui
