#include "uQtDesktopShell.h"
#include <mutex>
#include <QApplication>
#include <QWidget>
#include "UExcecoesManager.h"
#include "UFAguarde.h"
#include "UFuncoes.h"
#include "Vantrel.UI.Grid.Manager.h"
#include "Vantrel.UI.Dialogs.h"
#include "Vantrel.UI.FormManager.h"

namespace Zuv::Ui {

namespace {

std::mutex GHandlerLock;
std::function<void(std::exception_ptr)> GHandler;

} // namespace

void HandleException(std::exception_ptr AException) {
    std::function<void(std::exception_ptr)> handler;
    {
        std::lock_guard lock(GHandlerLock);
        handler = GHandler;
    }
    // Called from the user interface's handlers: nothing may leave here into the Qt event loop.
    try {
        if (handler)
            handler(AException);
        else
            Zuv::App::TTratamentoExcecoes::OnException(AException);
    } catch (...) {
    }
}

TQtDesktopShell::TQtDesktopShell(int& argc, char** argv) {
    if (!QApplication::instance())
        FOwnApplication = std::make_unique<QApplication>(argc, argv);
    // The screens' lists are server-mode grids, and the general routines' work shows under the wait window.
    InstalarGridManager();
    Zuv::App::TFuncoes::SetExibidorProcesso([](Zuv::App::TFuncoes::TProcAguarde AProc) {
        TFAguarde::ShowProcess(std::move(AProc));
    });
}

TQtDesktopShell::~TQtDesktopShell() {
    Zuv::App::TFuncoes::SetExibidorProcesso(nullptr);
    delete FHost;
    std::lock_guard lock(GHandlerLock);
    GHandler = nullptr;
}

void TQtDesktopShell::SetTitle(const std::string& ATitle) {
    QApplication::setApplicationName(QString::fromStdString(ATitle));
    QApplication::setApplicationDisplayName(QString::fromStdString(ATitle));
}

void TQtDesktopShell::InstallExceptionHandler(std::function<void(std::exception_ptr)> AHandler) {
    {
        std::lock_guard lock(GHandlerLock);
        GHandler = std::move(AHandler);
    }
    // Boxes and crash reports of the handler show on the Qt thread, posted there from any other.
    InstallQtDialogs();
}

// A Linux desktop keeps no taskbar button for a hidden host window; nothing to do.
void TQtDesktopShell::KeepMainFormOffTaskbar() {}

// The main window installs its own shortcuts.
void TQtDesktopShell::InstallShortcutHandler() {}

void TQtDesktopShell::SetHintPauses(int APauseMs, int AHidePauseMs) {
    FHintPause = APauseMs;
    FHintHidePause = AHidePauseMs;
}

void TQtDesktopShell::ShowFormManagerHost() {
    if (!FHost)
        FHost = FormManager().GetFormInvisivel();
}

bool TQtDesktopShell::ShowLogin() { return FLogin ? FLogin() : false; }

void TQtDesktopShell::RunMainWindow() {
    if (FMainWindow)
        FMainWindow();
    QApplication::exec();
}

void TQtDesktopShell::TerminateApplication() { QApplication::quit(); }

} // namespace Zuv::Ui
