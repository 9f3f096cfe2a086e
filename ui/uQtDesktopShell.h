// The desktop shell's windowing layer on Qt: what the application controller asks of the user interface
// during start-up (title, exception hook, form host, login, main window). The login and main windows are
// handed in by the program; without a login window the start-up ends as a refused login.
#pragma once
#include <exception>
#include <functional>
#include <memory>
#include "uApplicationController.h"

class QApplication;
class QLineEdit;
class QObject;
class QWidget;

namespace Zuv::Ui {

// The process's exception hook for the user interface's handlers: the one the shell installed, else the
// desktop's global exception handler.
void HandleException(std::exception_ptr AException);
// Runs a window's handler; an error goes to HandleException, never into the event loop. False when it raised.
bool RunGuarded(const std::function<void()>& AAction);
// The edit shows what is typed in upper case.
void ForcarMaiusculas(QLineEdit* AEdit);

// Qt's own dialogs (files, printing, the standard buttons) in Portuguese: Debian's translations of Qt loaded
// into the application, once; false when they are not installed.
bool InstalarTraducoesQt();

class TQtDesktopShell : public Zuv::App::IDesktopShell {
public:
    // Makes the QApplication when none exists yet (argc and argv must outlive the shell).
    TQtDesktopShell(int& argc, char** argv);
    ~TQtDesktopShell() override;

    // Shows the login window modally; true when the user logged in.
    void SetLoginWindow(std::function<bool()> ALogin) { FLogin = std::move(ALogin); }
    // Builds and shows the main window after the login.
    void SetMainWindow(std::function<void()> AMainWindow) { FMainWindow = std::move(AMainWindow); }
    int HintPause() const { return FHintPause; }
    int HintHidePause() const { return FHintHidePause; }
    QWidget* FormManagerHost() const { return FHost; }

    void SetTitle(const std::string& ATitle) override;
    void InstallExceptionHandler(std::function<void(std::exception_ptr)> AHandler) override;
    void KeepMainFormOffTaskbar() override;
    void InstallShortcutHandler() override;
    void SetHintPauses(int APauseMs, int AHidePauseMs) override;
    void ShowFormManagerHost() override;
    bool ShowLogin() override;
    void RunMainWindow() override;
    void TerminateApplication() override;

private:
    std::unique_ptr<QApplication> FOwnApplication;
    std::function<bool()> FLogin;
    std::function<void()> FMainWindow;
    QWidget* FHost = nullptr;
    QObject* FAtalhos = nullptr;
    QObject* FDicas = nullptr;
    int FHintPause = 0, FHintHidePause = 0;
};

} // namespace Zuv::Ui
