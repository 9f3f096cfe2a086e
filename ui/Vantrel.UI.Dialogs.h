// The Qt windows behind the shell's box and crash-report contracts: the dialog form of TDialogUtils and the
// crash-report dialog. Both may be called from any thread; they show on the user interface's thread.
#pragma once
#include <memory>
#include <string>
#include "UExcecoesManager.h"
#include "Vantrel.Utils.Dialog.h"

namespace Zuv::Ui {

class TQtDialogForm : public Vantrel::Core::IDialogForm {
public:
    void MessageBox(const std::string& ATitle, const std::string& AMessage,
                    Vantrel::Core::TDialogIcon AIcon) override;
    bool YesNoBox(const std::string& ATitle, const std::string& AMessage,
                  Vantrel::Core::TDialogButton ADefault) override;
    std::string InputBox(const std::string& ACaption, const std::string& APrompt,
                         const std::string& ADefault) override;
};

class TQtCrashReportDialog : public Zuv::App::ICrashReportDialog {
public:
    void ApplySettings(const Zuv::App::RCrashReportSettings& ASettings) override;
    void ShowCrashReport(const std::string& AMessage, const std::string& AReport) override;

private:
    Zuv::App::RCrashReportSettings FSettings;
};

// Installs both (and the main-thread dispatcher and the database wait cursor) for the process; a QApplication
// must exist.
void InstallQtDialogs();

// Shows the wait cursor from the moment a statement of the user interface's thread goes to the database
// server until the event loop is idle again: the display draws it even while the thread is held in a call to
// a server that does not answer, and a burst of statements of one action shows it once instead of blinking.
void InstallDatabaseWaitCursor();

} // namespace Zuv::Ui
