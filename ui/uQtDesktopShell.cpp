// The desktop shell's windowing layer on Qt: what the application controller asks of the user interface.
#include "uQtDesktopShell.h"
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QWidget>
#include "UFPrincipal.Presenter.h"
#include "UExcecoesManager.h"
#include "UFAguarde.h"
#include "app/UFuncoes.h"
#include "Platform.Widgets.Dialogs.h"
#include "Vantrel.UI.Grid.Manager.h"
#include "Vantrel.UI.Arquivos.h"
#include "Vantrel.UI.Comportamentos.h"
#include "uInstalacaoLocal.h"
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

bool RunGuarded(const std::function<void()>& AAction) {
    try {
        AAction();
        return true;
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
}

void ForcarMaiusculas(QLineEdit* AEdit) {
    QObject::connect(AEdit, &QLineEdit::textEdited, AEdit, [AEdit](const QString& AText) {
        const QString upper = AText.toUpper();
        if (upper != AText) {
            const int cursor = AEdit->cursorPosition();
            AEdit->setText(upper);
            AEdit->setCursorPosition(cursor);
        }
    });
}

namespace {

// Debian's translations of Qt name the kinds of file (a folder, a drive) under the file dialog, where this
// Qt asks its icon provider: the provider's texts are looked up there too, so that the file dialogs' lists do
// not say "Folder".
class TTraducaoQt : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char* AContexto, const char* ATexto, const char* ADesambiguacao,
                      int AN) const override {
        QString texto = QTranslator::translate(AContexto, ATexto, ADesambiguacao, AN);
        if (texto.isEmpty() && qstrcmp(AContexto, "QAbstractFileIconProvider") == 0)
            for (const char* outro : {"QFileDialog", "QFileSystemModel"})
                if (texto = QTranslator::translate(outro, ATexto, ADesambiguacao, AN); !texto.isEmpty())
                    break;
        return texto;
    }
};

} // namespace

bool InstalarTraducoesQt() {
    static QTranslator* traducao = nullptr;
    if (traducao)
        return true;
    // Dates and numbers that Qt writes by itself (the file dialogs' dates, for one) in Brazilian Portuguese.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    auto* t = new TTraducaoQt(QCoreApplication::instance());
    for (const QString& pasta :
         {QLibraryInfo::path(QLibraryInfo::TranslationsPath), QStringLiteral("/usr/share/qt6/translations")})
        if (t->load(QStringLiteral("qtbase_pt_BR"), pasta)) {
            QCoreApplication::installTranslator(t);
            traducao = t;
            return true;
        }
    delete t;
    return false;
}

namespace {

std::optional<std::string> Ambiente(const char* ANome) {
    const char* valor = std::getenv(ANome);
    return valor ? std::optional<std::string>(valor) : std::nullopt;
}

void PorAmbiente(const char* ANome, const std::optional<std::string>& AValor) {
    if (AValor)
        ::setenv(ANome, AValor->c_str(), 1);
    else
        ::unsetenv(ANome);
}

// Qt writes the dates of its own dialogs (the file dialogs' modification dates) in the language of the time
// category it reads from the environment once, at its first use of the system locale, not in the default
// locale: the program's is Brazilian Portuguese whatever the machine's. Qt reads it before the application
// and its threads exist, and the environment is put back before the application sets the C library's
// categories from it, so nothing else in the process changes.
std::unique_ptr<QApplication> CriarAplicacao(int& argc, char** argv) {
    const auto todas = Ambiente("LC_ALL");
    const auto hora = Ambiente("LC_TIME");
    const auto idioma = Ambiente("LANG");
    if (todas) {
        // LC_ALL overrides every category: for the moment the other categories take it from LANG.
        ::unsetenv("LC_ALL");
        ::setenv("LANG", todas->c_str(), 1);
    }
    ::setenv("LC_TIME", "pt_BR.UTF-8", 1);
    QLocale::system().dateTimeFormat(QLocale::ShortFormat);
    PorAmbiente("LC_ALL", todas);
    PorAmbiente("LC_TIME", hora);
    PorAmbiente("LANG", idioma);
    return std::make_unique<QApplication>(argc, argv);
}

} // namespace

TQtDesktopShell::TQtDesktopShell(int& argc, char** argv) {
    if (!QApplication::instance())
        FOwnApplication = CriarAplicacao(argc, argv);
    InstalarTraducoesQt();
    // The screens' lists are server-mode grids, and the general routines' work shows under the wait window.
    InstalarGridManager();
    InstalarComportamentosComuns();
    // The file dialogs open where the clerk chose the last file of their kind, also in a later run.
    try {
        GuardarPastasEm(Zuv::App::TInstalacaoLocal::PastaDados() + "pastas.ini");
    } catch (const std::exception&) {
        // Without a data folder of the user's the folders are kept for this run only.
    }
    Zuv::App::TFuncoes::SetExibidorProcesso(
        [](Zuv::App::TFuncoes::TProcAguarde AProc) { TFAguarde::ShowProcess(std::move(AProc)); });
}

TQtDesktopShell::~TQtDesktopShell() {
    Zuv::App::TFuncoes::SetExibidorProcesso(nullptr);
    delete FHost;
    delete FAtalhos;
    delete FDicas;
    {
        std::lock_guard lock(GHandlerLock);
        GHandler = nullptr;
    }
    // The dispatcher posts to the application object, which goes with this shell when the shell made it.
    if (FOwnApplication)
        Platform::Widgets::UninstallMainThreadDispatcher();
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

namespace {

// Alt+P does nothing anywhere in the program (Alt+Shift+P and Ctrl+Alt+P pass on).
class TAtalhos : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
        if (AEvent->type() == QEvent::KeyPress || AEvent->type() == QEvent::ShortcutOverride) {
            const auto* key = static_cast<QKeyEvent*>(AEvent);
            const auto mods = key->modifiers();
            if (Zuv::App::TPrincipalPresenter::AtalhoEngolido(
                    key->key() == Qt::Key_P ? 80 : 0, mods & Qt::AltModifier, mods & Qt::ShiftModifier,
                    mods & Qt::ControlModifier))
                return true;
        }
        return QObject::eventFilter(AWatched, AEvent);
    }
};

} // namespace

void TQtDesktopShell::InstallShortcutHandler() {
    if (!FAtalhos) {
        FAtalhos = new TAtalhos(QApplication::instance());
        QApplication::instance()->installEventFilter(FAtalhos);
    }
}

namespace {

// Qt opens a tooltip after its style's wake-up delay: the program's pause replaces the style's own, whose
// look is otherwise kept.
class TEstiloDicas : public QProxyStyle {
public:
    TEstiloDicas(QStyle* ABase, int APausa) : QProxyStyle(ABase), FPausa(APausa) {}
    void SetPausa(int APausa) { FPausa = APausa; }
    int styleHint(StyleHint AHint, const QStyleOption* AOption, const QWidget* AWidget,
                  QStyleHintReturn* ARetorno) const override {
        if (AHint == SH_ToolTip_WakeUpDelay)
            return FPausa;
        return QProxyStyle::styleHint(AHint, AOption, AWidget, ARetorno);
    }

private:
    int FPausa;
};

// A tooltip stays the program's hide pause, not a time Qt works out from the text's length; a widget that
// chose its own duration keeps it.
class TDuracaoDicas : public QObject {
public:
    TDuracaoDicas(QObject* AParent, int ADuracao) : QObject(AParent), FDuracao(ADuracao) {}
    void SetDuracao(int ADuracao) { FDuracao = ADuracao; }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
        if (AEvent->type() == QEvent::ToolTip && AWatched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(AWatched);
            if (widget->toolTipDuration() < 0 || widget->property("zuvDuracaoDica").toBool()) {
                widget->setToolTipDuration(FDuracao);
                widget->setProperty("zuvDuracaoDica", true);
            }
        }
        return QObject::eventFilter(AWatched, AEvent);
    }

private:
    int FDuracao;
};

} // namespace

void TQtDesktopShell::SetHintPauses(int APauseMs, int AHidePauseMs) {
    FHintPause = APauseMs;
    FHintHidePause = AHidePauseMs;
    if (auto* estilo = dynamic_cast<TEstiloDicas*>(QApplication::style())) {
        estilo->SetPausa(APauseMs);
    } else {
        // The application takes the new style and deletes the one it had: the proxy works on a copy of it.
        QStyle* base = QStyleFactory::create(QApplication::style()->name());
        QApplication::setStyle(new TEstiloDicas(base, APauseMs));
    }
    if (!FDicas) {
        FDicas = new TDuracaoDicas(QApplication::instance(), AHidePauseMs);
        QApplication::instance()->installEventFilter(FDicas);
    } else {
        static_cast<TDuracaoDicas*>(FDicas)->SetDuracao(AHidePauseMs);
    }
}

void TQtDesktopShell::ShowFormManagerHost() {
    if (!FHost)
        FHost = FormManager().GetFormInvisivel();
}

bool TQtDesktopShell::ShowLogin() {
    return FLogin ? FLogin() : false;
}

void TQtDesktopShell::RunMainWindow() {
    if (FMainWindow)
        FMainWindow();
    QApplication::exec();
}

void TQtDesktopShell::TerminateApplication() {
    QApplication::quit();
}

} // namespace Zuv::Ui
