// The form manager: opens the desktop's screens, keeps track of them and publishes their notifications.
#include "Vantrel.UI.FormManager.h"
#include <mutex>
#include <QApplication>
#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QTimer>
#include "Platform.Di.Container.h"
#include "Platform.Report.Preview.h"
#include "Platform.Widgets.Pages.h"
#include "uDMControles.h"
#include "Vantrel.Utils.h"

namespace Zuv::Ui {

// Opens screens and keeps an entry in FFormEntry for each one until it closes or is destroyed.
// Opening checks the form, fills an entry, hooks the form, announces it, stores the entry and only
// then shows it. From there eventFilter carries control: an accepted close goes to AfterClose and
// an activation to Activated. Tabs that the host shows by itself enter through PaginaAdicionada
// and RegisterForm. The map is keyed by the widget's address, so an entry must not outlive its
// form.
TFormManager::TFormManager() = default;
TFormManager::~TFormManager() = default;

std::string TFormManager::ClassName(const std::type_info& AType) {
    std::string name = Platform::Di::DemangledName(AType);
    // Cuts after the last "::": in "Zuv::Ui::TFoo" it is found at 7, so the name starts at 9 and
    // "TFoo" remains.
    const auto pos = name.rfind("::");
    return pos == std::string::npos ? name : name.substr(pos + 2);
}

void TFormManager::SetMdiHost(Platform::Widgets::TMdiHost* AHost) {
    // The former host is let go first, or its signals and child events would still reach the
    // manager. A host that was destroyed already reads as null here.
    if (FMdiHost) {
        FMdiHost->disconnect(this);
        FMdiHost->viewport()->removeEventFilter(this);
    }
    FMdiHost = AHost;
    if (!AHost)
        return;
    connect(AHost, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* ASub) {
        if (ASub && ASub->widget()) {
            // Registration comes before the notification because Activated ignores a form without
            // an entry; a foreign tab's first activation would be lost the other way round.
            PaginaAdicionada(ASub);
            Activated(ASub->widget());
        }
    });
    // A tab that the host shows without the manager (a report's preview) is registered with it as well.
    AHost->viewport()->installEventFilter(this);
}

void TFormManager::PaginaAdicionada(QMdiSubWindow* ASub) {
    QWidget* form = ASub ? ASub->widget() : nullptr;
    if (!form)
        return;
    if (!IsAttached(form))
        RegisterForm(form);
    // A tab's icon says what kind of window it holds, unless the window has an icon of its own.
    if (!form->testAttribute(Qt::WA_SetWindowIcon)) {
        // The register test comes first, then the report preview, and whatever is neither gets 7.
        const int icone = dynamic_cast<TFVantrelUIBaseCadastro*>(form)            ? 1
                          : dynamic_cast<Platform::Report::TReportPreview*>(form) ? 4
                                                                                  : 7;
        // Setting an icon also sets WA_SetWindowIcon, so later activations of the same tab skip
        // this block.
        form->setWindowIcon(dmControles().FormIcon(icone));
        ASub->setWindowIcon(form->windowIcon());
    }
}

QWidget* TFormManager::MainForm() const {
    return FMdiHost ? FMdiHost->window() : nullptr;
}

void TFormManager::Clean() {
    Vantrel::Core::TMemoryUtils::Clean();
    // Pending events are handled here, so other handlers may run, and other screens may close,
    // before the caller goes on.
    QCoreApplication::processEvents();
}

QWidget* TFormManager::GetFormInvisivel() {
    auto* form = new QWidget(nullptr, Qt::FramelessWindowHint);
    form->setFixedSize(0, 0);
    form->hide();
    return form;
}

bool TFormManager::IsAttached(QWidget* AForm) const {
    return FFormEntry.count(AForm) > 0;
}

void TFormManager::CheckDesign(QWidget* AForm, const std::string& AName) {
    // Both checks come before the form is hooked or entered, so a refused form leaves no trace in
    // the manager.
    if (qobject_cast<QMdiSubWindow*>(AForm->parentWidget()))
        throw Platform::Rtl::Exception("Formulário " + AName + " é fsMDIChild. Mude para fsNormal.");
    if (AForm->isVisible())
        throw Platform::Rtl::Exception("Formulário " + AName +
                                       " está com a propriedade Visible = True. Mude para False.");
}

void TFormManager::Hook(QWidget* AForm) {
    // The filter is how the manager learns of closes and activations. In the destroyed handler the
    // pointer serves only as the map's key, since the widget is already being torn down.
    AForm->installEventFilter(this);
    // A form destroyed without a close (its owner went, or a caller deleted it) leaves no entry behind.
    connect(AForm, &QObject::destroyed, this, [this, AForm] { FFormEntry.erase(AForm); });
}

void TFormManager::BeforeShow(QWidget* AForm, const TFormEntry& AEntry) {
    const TBeforeShowArgs args(AForm);
    // The opener's own procedure runs before the general subscribers. When a screen is being
    // opened it has no entry yet, so IsAttached is still false for both.
    if (AEntry.BeforeShowProc)
        AEntry.BeforeShowProc(args);
    FEventos.OnBeforeShow().Notify(args);
}

void TFormManager::ShowChild(QWidget* AForm) {
    AForm->setAttribute(Qt::WA_DeleteOnClose);
    // The flags are added to the form's own. Changing them hides a visible window, so this has to
    // come before the form is shown.
    AForm->setWindowFlags(AForm->windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint);
    if (FMdiHost)
        FMdiHost->AddChild(AForm);
    else
        AForm->show();
}

void TFormManager::OpenPlain(QWidget* AForm, const std::string& AName, const TFormEntry& AEntry) {
    CheckDesign(AForm, AName);
    TFormInternalEntry entry;
    // Only the shared part (title and the two procedures) is copied; the fields of the internal
    // entry are set one by one.
    static_cast<TFormEntry&>(entry) = AEntry;
    entry.Form = AForm;
    entry.FormClass = AName;
    Hook(AForm);
    BeforeShow(AForm, AEntry);
    // Done after the before-show step, so a title in the entry wins over one a callback set; an
    // empty one keeps the form's caption.
    if (!AEntry.Titulo.empty())
        AForm->setWindowTitle(QString::fromStdString(AEntry.Titulo));
    // The entry must be in place before the form is shown: adding it to the host can activate the
    // tab, and PaginaAdicionada would otherwise take it for a foreign window, hook it again and
    // announce it twice.
    FFormEntry[AForm] = std::move(entry);
    ShowChild(AForm);
}

void TFormManager::OpenCadastro(TFVantrelUIBaseCadastro* AForm, const std::string& AName,
                                std::type_index AEntityClass, const TFormCadastroEntry& AEntry, bool AModal) {
    CheckDesign(AForm, AName);
    TFormInternalEntry entry;
    static_cast<TFormEntry&>(entry) = AEntry;
    entry.Form = AForm;
    entry.FormClass = AName;
    entry.ShowModal = AModal;
    entry.EntityClass = AEntityClass;
    AForm->SetDAO(AEntry.DAO);
    AForm->SetObjeto(AEntry.Entity);
    AForm->SetModo(AEntry.Modo);
    AForm->SetPermissaoRadical(AEntry.PermissaoRadical);
    AForm->SetClazz(AEntityClass);
    AForm->SetTitulo(AEntry.Titulo);
    Hook(AForm);
    // A request without a mode gets the default one, before the before-show step so that callbacks
    // see the final mode.
    if (AEntry.Modo.Empty())
        AForm->SetModo(ModoPadraoFormManager);
    BeforeShow(AForm, AEntry);
    FFormEntry[AForm] = std::move(entry);
    if (!AModal) {
        ShowChild(AForm);
        return;
    }
    // The modal run; the form is released however it ends.
    struct TRelease {
        TFormManager* Manager;
        QPointer<QWidget> Form;
        ~TRelease() {
            // The form may have been destroyed during the run, which leaves the pointer null and
            // only the clean-up to do. After a normal close AfterClose has already removed the
            // entry, and erasing a missing key does nothing.
            if (Form) {
                Manager->FFormEntry.erase(Form.data());
                delete Form.data();
            }
            Manager->Clean();
        }
    } release{this, AForm};
    AForm->exec();
}

bool TFormManager::eventFilter(QObject* AWatched, QEvent* AEvent) {
    if (!AWatched->isWidgetType())
        return false;
    if (FMdiHost && AWatched == FMdiHost->viewport()) {
        // The tab's frame comes before the window it holds: the window is read once the host has it.
        if (AEvent->type() == QEvent::ChildAdded)
            if (auto* sub = qobject_cast<QMdiSubWindow*>(static_cast<QChildEvent*>(AEvent)->child())) {
                QPointer<QMdiSubWindow> tab = sub;
                // When the timer fires, the tab or the host may be gone or the tab taken out of
                // it, so all three are tested again.
                QTimer::singleShot(0, this, [this, tab] {
                    if (tab && FMdiHost && FMdiHost->subWindowList().contains(tab.data()))
                        PaginaAdicionada(tab);
                });
            }
        return false;
    }
    auto* form = static_cast<QWidget*>(AWatched);
    if (AEvent->type() == QEvent::Close && FClosing != form) {
        // The form's own close handling first; only a close it accepts ends the registration.
        QCloseEvent own;
        // The mark lets the nested close event pass this filter and reach the form's own handler;
        // without it the filter would send close events to itself endlessly.
        FClosing = form;
        QCoreApplication::sendEvent(form, &own);
        FClosing = nullptr;
        AEvent->setAccepted(own.isAccepted());
        if (own.isAccepted())
            AfterClose(form);
        // The original event stops here, because the form has already answered through the nested
        // one. If it refused, the event is marked ignored and the entry stays.
        return true;
    }
    // A form inside a tab is left out, since the host's subWindowActivated signal already reports
    // it and subscribers would be told twice.
    if (AEvent->type() == QEvent::WindowActivate && !qobject_cast<QMdiSubWindow*>(form->parentWidget()))
        Activated(form);
    return false;
}

void TFormManager::AfterClose(QWidget* AForm) {
    auto it = FFormEntry.find(AForm);
    if (it == FFormEntry.end())
        return;
    // A modal form is left out because its release at the end of OpenCadastro deletes it.
    if (!it->second.ShowModal)
        AForm->setAttribute(Qt::WA_DeleteOnClose);
    const TAfterCloseArgs args(AForm);
    // The procedure is copied out because the erase destroys the entry. Erasing before the
    // callbacks lets them open or close screens without disturbing an iterator, and they find the
    // form no longer attached.
    auto afterClose = it->second.AfterCloseProc;
    FFormEntry.erase(it);
    if (afterClose)
        afterClose(args);
    FEventos.OnAfterClose().Notify(args);
}

void TFormManager::Activated(QWidget* AForm) {
    if (FFormEntry.count(AForm) == 0)
        return;
    FEventos.OnActivate().Notify(TActivateArgs(AForm));
}

void TFormManager::RegisterForm(QWidget* AForm) {
    TFormInternalEntry entry;
    entry.Form = AForm;
    // Unlike ClassName, the meta-object's name keeps its namespace qualifiers.
    entry.FormClass = AForm->metaObject()->className();
    entry.Titulo = AForm->windowTitle().toStdString();
    Hook(AForm);
    FEventos.OnBeforeShow().Notify(TBeforeShowArgs(AForm));
    FFormEntry[AForm] = std::move(entry);
}

void TFormManager::RegistrarTela(const std::string& AClassName, TAbridorTela AAbridor) {
    // Registering a name again replaces its opener.
    FTelas[AClassName] = std::move(AAbridor);
}

bool TFormManager::TelaRegistrada(const std::string& AClassName) const {
    return FTelas.count(AClassName) > 0;
}

std::vector<std::string> TFormManager::TelasRegistradas() const {
    std::vector<std::string> names;
    // The map yields the names in sorted order.
    for (const auto& [name, opener] : FTelas)
        names.push_back(name);
    return names;
}

QWidget* TFormManager::AbrirTela(const std::string& AClassName, const TFormCadastroEntry& AEntry) {
    auto it = FTelas.find(AClassName);
    if (it == FTelas.end())
        throw Platform::Rtl::Exception("Tela " + AClassName + " não registrada.");
    return it->second(*this, AEntry);
}

TFormManager& FormManager() {
    static std::mutex lock;
    std::lock_guard guard(lock);
    auto& container = Platform::Di::GlobalContainer();
    if (!container.IsRegistered<TFormManager>()) {
        container.RegisterType<TFormManager, TFormManager>(Platform::Di::TLifetime::Singleton);
        container.Build();
    }
    // Resolved on the first call only; later calls reuse this pointer, which also shares ownership
    // of the manager. The lock keeps two threads from registering the type twice.
    static std::shared_ptr<TFormManager> manager = container.Resolve<TFormManager>();
    return *manager;
}

} // namespace Zuv::Ui

#include "moc_Vantrel.UI.FormManager.cpp"
