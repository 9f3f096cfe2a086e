// The form manager: opens the desktop's screens (plain screens as MDI children of the main window, register
// screens as MDI children or modally, after handing them their data-access object, entity, title, modes and
// permission prefix), keeps track of them and publishes three notifications: before show, after close,
// activate. A form that refuses to close stays registered; a modal form is released when its run ends, also
// by an error.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <typeindex>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include "Platform.Di.Types.h"
#include "Platform.Rtl.Exceptions.h"
#include "Vantrel.Persistence.Interfaces.h"
#include "Vantrel.UI.Base.Cadastro.h"
#include "Vantrel.UI.Base.Types.h"

class QMdiSubWindow;

namespace Platform::Widgets {
class TMdiHost;
}

namespace Zuv::Ui {

class TFormArgs {
public:
    explicit TFormArgs(QWidget* AForm) : FForm(AForm) {}
    QWidget* Form() const { return FForm; }

private:
    QWidget* FForm;
};
class TBeforeShowArgs : public TFormArgs {
    using TFormArgs::TFormArgs;
};
class TAfterCloseArgs : public TFormArgs {
    using TFormArgs::TFormArgs;
};
class TActivateArgs : public TFormArgs {
    using TFormArgs::TFormArgs;
};

// An observable over callbacks taking the notification's argument; the argument lives only for the call.
template <class TArgs> class TFormEvent {
public:
    using TCallback = std::function<void(const TArgs&)>;
    // A token for Detach.
    int Attach(TCallback ACallback) {
        std::unique_lock lock(FLock);
        FCallbacks.emplace(++FNext, std::move(ACallback));
        return FNext;
    }
    void Detach(int AToken) {
        std::unique_lock lock(FLock);
        FCallbacks.erase(AToken);
    }
    void Notify(const TArgs& AArgs) {
        std::vector<TCallback> callbacks;
        {
            std::shared_lock lock(FLock);
            for (const auto& [token, callback] : FCallbacks)
                callbacks.push_back(callback);
        }
        for (const auto& callback : callbacks)
            callback(AArgs);
    }

private:
    std::shared_mutex FLock;
    std::map<int, TCallback> FCallbacks;
    int FNext = 0;
};
using TFormBeforeShowEvent = TFormEvent<TBeforeShowArgs>;
using TFormAfterCloseEvent = TFormEvent<TAfterCloseArgs>;
using TFormActivateEvent = TFormEvent<TActivateArgs>;

class TFormEvents {
public:
    TFormBeforeShowEvent& OnBeforeShow() { return FOnBeforeShow; }
    TFormAfterCloseEvent& OnAfterClose() { return FOnAfterClose; }
    TFormActivateEvent& OnActivate() { return FOnActivate; }

private:
    TFormBeforeShowEvent FOnBeforeShow;
    TFormAfterCloseEvent FOnAfterClose;
    TFormActivateEvent FOnActivate;
};

struct TFormEntry {
    std::string Titulo;
    std::function<void(const TBeforeShowArgs&)> BeforeShowProc;
    std::function<void(const TAfterCloseArgs&)> AfterCloseProc;
};

struct TFormCadastroEntry : TFormEntry {
    std::shared_ptr<Vantrel::Persistence::IDAO<>> DAO;
    TObjectRef Entity;
    TModo Modo;
    std::string PermissaoRadical;
};

using TFormCadastroRegistryProc = std::function<void(TFormCadastroEntry&)>;

class TFormManager : public QObject {
    Q_OBJECT
public:
    TFormManager();
    ~TFormManager() override;

    TFormEvents& Eventos() { return FEventos; }
    // The main window's MDI host; without one, children open as windows of their own. Every tab the host
    // shows is the manager's: a window it did not open (a report's preview) is registered as it comes, and a
    // tab's window without an icon of its own gets the icon of its kind (register, report preview, other).
    void SetMdiHost(Platform::Widgets::TMdiHost* AHost);
    // A tab added to the host (the main window's page-added step).
    void PaginaAdicionada(QMdiSubWindow* ASub);
    // Registers a form that is already shown (its caption is the entry's title).
    void RegisterForm(QWidget* AForm);
    bool IsAttached(QWidget* AForm) const;
    // A new hidden form without border, 0 by 0 pixels, owned by the caller.
    QWidget* GetFormInvisivel();
    // The main window that holds the MDI host (null without one): the owner of the screens opened.
    QWidget* MdiHostWindow() const { return MainForm(); }

    // A plain screen as MDI child. A register screen is refused.
    template <class F>
    F* ShowMDIChild(std::function<void(const TBeforeShowArgs&)> ABeforeShow = nullptr,
                    std::function<void(const TAfterCloseArgs&)> AAfterClose = nullptr) {
        const std::string name = ClassName(typeid(F));
        if constexpr (std::is_base_of_v<TFVantrelUIBaseCadastro, F>) {
            throw Platform::Rtl::Exception("Para o tipo " + name +
                                           " você deverá usar o FormCadastroManager.");
        } else {
            Clean();
            auto* form = new F(MainForm());
            TFormEntry entry;
            entry.BeforeShowProc = std::move(ABeforeShow);
            entry.AfterCloseProc = std::move(AAfterClose);
            OpenPlain(form, name, entry);
            return form;
        }
    }

    // A register screen of entity class O as MDI child, its request filled by the procedure.
    template <class O, class F> F* ShowMDIChild(TFormCadastroRegistryProc ARegistryProc) {
        if (!ARegistryProc)
            throw Platform::Rtl::Exception(
                "RegistryProc está nulo em TFormManager.ShowMDIChild<O, F>(RegistryProc: "
                "TFormCadastroRegistryProc): F;");
        TFormCadastroEntry entry;
        ARegistryProc(entry);
        return ShowCadastro<O, F>(entry, false);
    }
    // The value forms: the request's values given directly.
    template <class O, class F> F* ShowMDIChild(const TFormCadastroEntry& AEntry) {
        return ShowCadastro<O, F>(AEntry, false);
    }
    template <class O, class F> F* ShowMDIChild(const std::string& APermissaoRadical) {
        TFormCadastroEntry entry;
        entry.PermissaoRadical = APermissaoRadical;
        return ShowCadastro<O, F>(entry, false);
    }
    // A register screen modally; released when its modal run ends (the result is not for use afterwards).
    template <class O, class F> F* ShowModal(TFormCadastroRegistryProc ARegistryProc) {
        if (!ARegistryProc)
            throw Platform::Rtl::Exception(
                "RegistryProc está nulo em TFormManager.ShowModal<O, F>(RegistryProc: "
                "TFormCadastroRegistryProc): F;");
        TFormCadastroEntry entry;
        ARegistryProc(entry);
        return ShowCadastro<O, F>(entry, true);
    }

    // "TFoo" for Zuv::Ui::TFoo.
    static std::string ClassName(const std::type_info& AType);

    // Screens opened by class name (the main window's menus): the opener makes and shows the screen with the
    // request (a register screen as MDI child, a window modally) and gives it back (null once a modal run
    // ended).
    using TAbridorTela = std::function<QWidget*(TFormManager&, const TFormCadastroEntry&)>;
    void RegistrarTela(const std::string& AClassName, TAbridorTela AAbridor);
    bool TelaRegistrada(const std::string& AClassName) const;
    std::vector<std::string> TelasRegistradas() const;
    // "Tela %s não registrada." for an unknown class name.
    QWidget* AbrirTela(const std::string& AClassName, const TFormCadastroEntry& AEntry = {});

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    struct TFormInternalEntry : TFormEntry {
        QPointer<QWidget> Form;
        std::string FormClass;
        bool ShowModal = false;
        std::optional<std::type_index> EntityClass;
    };

    template <class O, class F> F* ShowCadastro(const TFormCadastroEntry& AEntry, bool AModal) {
        static_assert(std::is_base_of_v<TFVantrelUIBaseCadastro, F>,
                      "Somente formulários descendentes de TFVantrelUIBaseCadastro são permitidos.");
        Clean();
        auto* form = new F(MainForm());
        OpenCadastro(form, ClassName(typeid(F)), typeid(O), AEntry, AModal);
        return form;
    }

    QWidget* MainForm() const;
    void Clean();
    void CheckDesign(QWidget* AForm, const std::string& AName);
    void Hook(QWidget* AForm);
    void BeforeShow(QWidget* AForm, const TFormEntry& AEntry);
    void OpenPlain(QWidget* AForm, const std::string& AName, const TFormEntry& AEntry);
    void OpenCadastro(TFVantrelUIBaseCadastro* AForm, const std::string& AName, std::type_index AEntityClass,
                      const TFormCadastroEntry& AEntry, bool AModal);
    void ShowChild(QWidget* AForm);
    void AfterClose(QWidget* AForm);
    void Activated(QWidget* AForm);

    TFormEvents FEventos;
    std::map<QWidget*, TFormInternalEntry> FFormEntry;
    std::map<std::string, TAbridorTela> FTelas;
    QPointer<Platform::Widgets::TMdiHost> FMdiHost;
    QWidget* FClosing = nullptr;
};

// The process's single manager (a single instance of the global container, registered on first use).
TFormManager& FormManager();

} // namespace Zuv::Ui

ZUV_DI_CLASS(Zuv::Ui::TFormManager, "Vantrel.UI.FormManager.TFormManager")
