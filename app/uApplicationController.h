// The application controller and the program's start-up order, up to the login window and on to the main
// loop.
#pragma once
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include "Platform.Di.Types.h"
#include "Vantrel.Core.Interfaces.h"

namespace Platform::Orm {
class TMappingExplorer;
}

namespace Zuv::App {

// What the user interface does for the start-up. The desktop's windowing layer implements it; a test drives
// the start-up with one that records the calls.
class IDesktopShell {
public:
    virtual ~IDesktopShell() = default;
    virtual void SetTitle(const std::string& ATitle) = 0;
    // Every exception that no screen handles goes to the handler, on whichever thread it arises.
    virtual void InstallExceptionHandler(std::function<void(std::exception_ptr)> AHandler) = 0;
    virtual void KeepMainFormOffTaskbar() = 0;
    virtual void InstallShortcutHandler() = 0;
    virtual void SetHintPauses(int APauseMs, int AHidePauseMs) = 0;
    virtual void ShowFormManagerHost() = 0;
    // Shows the login window modally and frees it, also when it raises; true when the user logged in.
    virtual bool ShowLogin() = 0;
    // After a successful login: the data modules, the main window and the factor form, then the message loop.
    virtual void RunMainWindow() = 0;
    // After a failed login.
    virtual void TerminateApplication() = 0;
};

class TApplicationController : public Vantrel::Core::IApplicationController {
public:
    // The windowing layer the controller drives; installed before Initialize.
    static void SetShell(std::shared_ptr<IDesktopShell> AShell);
    static std::shared_ptr<IDesktopShell> Shell();

    // The whole preparation and the login; true when the user logged in.
    bool Initialize() override;
    Vantrel::Core::TApplicationType GetApplicationType() override {
        return Vantrel::Core::TApplicationType::atDesktopApplication;
    }
    // Disconnects every connection the connection manager handed out.
    void Terminate() override;

    // The desktop's mapping ("Zuv", "Security", the taxation log classes, "Migration", and the two classes
    // without a model), made once and installed as the mapper's default.
    void CreateDefaultExplorer();
    const std::shared_ptr<Platform::Orm::TMappingExplorer>& Explorer() const { return FExplorer; }
    // The shell's registrations with their lifetimes, in their fixed order.
    void RegisterTypes();
    // Every registered class implementing a data-service or typed data-access contract, bound under its
    // interfaces (a new object per resolve).
    void RegisterDataServices();

private:
    std::shared_ptr<Platform::Orm::TMappingExplorer> FExplorer;
};

// The process's class registrations in dependency order (model, shell, migration steps, registers, per-entity
// instances), and the key source of the protected secrets; calling again does nothing.
void RegisterProgramClasses();
// The unit initialisation: the controller as the container's single IApplicationController.
void RegisterApplicationController();
// The entry block: registers the controller, resolves it, runs Initialize and then either the main window or
// Terminate and the application's end. Returns the process's exit code.
int RunDesktop(std::shared_ptr<IDesktopShell> AShell);

} // namespace Zuv::App

ZUV_DI_CLASS(Zuv::App::TApplicationController, "uApplicationController.TApplicationController")
