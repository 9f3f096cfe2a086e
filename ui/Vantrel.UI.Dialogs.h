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
    void MessageBox(const std::string& ATitle, const std::string& AMessage, Vantrel::Core::TDialogIcon AIcon) override;
    bool YesNoBox(const std::string& ATitle, const std::string& AMessage, Vantrel::Core::TDialogButton ADefault) override;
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

// Installs both (and the main-thread dispatcher) for the process; a QApplication must exist.
void InstallQtDialogs();

} // namespace Zuv::Ui
